#include "sim/obd_kline_unit.h"

#include <algorithm>

#include "link/obd/obd_kline_link.h"
#include "link/port/interface_framing.h"
#include "sim/kline_unit_timing.h"

namespace hd::sim {
namespace {

using std::chrono::milliseconds;

constexpr uint8_t kObdAddress = 0x33;
constexpr uint8_t kTester = 0xF1;
// The line must have been quiet this long (W5) before the units take the address.
constexpr milliseconds kW5{300};
// The 5-baud wake-up: the sync byte W1 (60-300 ms) after the address, the key
// bytes W2 and W3 (5-20 ms) after the byte before; the tester's complement
// within W4 (25-50 ms), and the unit's complement of the address W4 after it.
constexpr milliseconds kW1{100};
constexpr milliseconds kW2{10};
constexpr milliseconds kW3{10};
constexpr milliseconds kW4{30};
constexpr milliseconds kW4Max{50};
// The tester's bytes come at most P4max apart: a longer pause ends an ISO
// 9141-2 request and cuts an ISO 14230-4 one short.
constexpr milliseconds kRequestPause{20};
// The unit's pause between the bytes of a message (P1, 0-20 ms).
constexpr milliseconds kP1{2};
// A message starts at least P2min after the one before it, whatever the
// responder asks: on ISO 9141-2 only that pause tells where a message ends.
constexpr milliseconds kP2Min{25};
// Without a request for P3max the units leave the line.
constexpr milliseconds kP3Max{5000};
// The format byte's length field; longer data takes a length byte of its own.
constexpr size_t kFormatLengthMax = 63;
// Beyond the longest message ISO 14230 can frame the bytes are no request.
constexpr size_t kLongestMessage = 260;

// The J1979 bytes of a request as it came off the line; empty when it is not a
// sound request of this protocol.
std::vector<uint8_t> requestData(ObdKLineProtocol protocol, std::span<const uint8_t> message) {
    size_t header = 3;
    bool sound = false;
    if (protocol == ObdKLineProtocol::Iso9141) {
        sound = message.size() >= 5 && message[0] == 0x68 && message[1] == 0x6A &&
                message[2] == kTester;
    } else {
        if ((message[0] & 0x3F) == 0) header = 4;
        const auto size = obd::iso14230MessageSize(message);
        sound = size && *size == message.size() && *size > 0 && message[1] == kObdAddress &&
                message[2] == kTester;
    }
    if (!sound || packetChecksum(message.first(message.size() - 1)) != message.back()) return {};
    return {message.begin() + static_cast<std::ptrdiff_t>(header), message.end() - 1};
}

}  // namespace

ObdKLineUnit::ObdKLineUnit(ObdKLineSetup setup, std::shared_ptr<RequestLog> log)
    : setup_(std::move(setup)), log_(std::move(log)), messagesSent_(setup_.units.size(), 0) {}

void ObdKLineUnit::serve(KLineEndpoint& line) {
    if (line.idleBeforeAddress() < kW5) return;
    KLineUnitTiming timing(line);
    if (!wakeUp(timing)) return;
    while (!line.closed()) {
        const auto request = receiveRequest(timing);
        if (!request) return;  // P3max without a request: the units leave the line
        if (!request->empty()) answer(timing, *request);
    }
}

bool ObdKLineUnit::wakeUp(KLineUnitTiming& line) {
    const auto [keyByte1, keyByte2] = setup_.keyBytes;
    line.pause(kW1);
    line.transmit(0x55);
    line.pause(kW2);
    line.transmit(keyByte1);
    line.pause(kW3);
    line.transmit(keyByte2);
    if (line.receiveWithin(kW4Max) != static_cast<uint8_t>(~keyByte2)) return false;
    line.pause(kW4);
    line.transmit(static_cast<uint8_t>(~kObdAddress));
    return true;
}

// The J1979 bytes of the tester's next request; empty for one that is not
// sound (the units ignore it); nothing when none came within P3max.
std::optional<std::vector<uint8_t>> ObdKLineUnit::receiveRequest(KLineUnitTiming& line) {
    const auto first = line.receiveWithin(kP3Max);
    if (!first) return std::nullopt;
    std::vector<uint8_t> message{*first};
    // An ISO 14230-4 request ends where its length says, an ISO 9141-2 one
    // with the pause after it.
    while (message.size() < kLongestMessage &&
           (setup_.protocol == ObdKLineProtocol::Iso9141 ||
            obd::iso14230MessageSize(message) != message.size())) {
        // A byte handed over late is looked for until the earliest answer.
        const auto byte = line.receiveWithin(kRequestPause, kP2Min - kRequestPause);
        if (!byte) break;
        message.push_back(*byte);
    }
    return requestData(setup_.protocol, message);
}

// Every unit hears the request; they answer one after the other, each message
// P2min or more after whatever was on the line before it. Once the line has
// been taken away the pauses end at once and nothing more goes out.
void ObdKLineUnit::answer(KLineUnitTiming& line, const std::vector<uint8_t>& request) {
    for (const ObdUnitSetup& unit : setup_.units)
        log_->add(unit.kLineAddress, request);
    for (size_t i = 0; i < setup_.units.size(); ++i) {
        if (!setup_.units[i].responder) continue;
        for (const TimedMessage& message :
             setup_.units[i].responder->answer(request, ObdLine::KLine)) {
            line.pause(std::max<ProtocolDuration>(message.delay, kP2Min));
            sendMessage(line, i, message.bytes);
        }
    }
}

void ObdKLineUnit::sendMessage(KLineUnitTiming& line, size_t unit, std::span<const uint8_t> data) {
    const uint8_t address = setup_.units[unit].kLineAddress;
    std::vector<uint8_t> message{0x48, 0x6B, address};
    if (setup_.protocol == ObdKLineProtocol::Iso14230) {
        data = data.first(std::min<size_t>(data.size(), 255));
        const auto length = static_cast<uint8_t>(data.size());
        if (data.size() <= kFormatLengthMax)
            message = {static_cast<uint8_t>(0x80 | length), kTester, address};
        else
            message = {0x80, kTester, address, length};
    }
    message.insert(message.end(), data.begin(), data.end());
    message.push_back(packetChecksum(message));
    if (setup_.units[unit].wire.badChecksums.contains(messagesSent_[unit]++))
        message.back() ^= 0x5A;
    for (size_t i = 0; i < message.size(); ++i) {
        if (i > 0) line.pause(kP1);
        line.transmit(message[i]);
    }
}

}  // namespace hd::sim
