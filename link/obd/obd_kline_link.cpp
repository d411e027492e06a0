#include "link/obd/obd_kline_link.h"

#include <algorithm>
#include <map>
#include <variant>

#include "link/port/interface_framing.h"
#include "link/port/transfer_result.h"

namespace hd::obd {
namespace {

using std::chrono::milliseconds;

// The address every OBD unit on the K-line wakes up to, and the tester's.
constexpr uint8_t kObdAddress = 0x33;
constexpr uint8_t kTester = 0xF1;
// A J1979 message on the K-line carries at most seven bytes.
constexpr size_t kMostRequestBytes = 7;
// Mode 01 PID 00, which every unit answers: the first request and the keep-alive.
constexpr uint8_t kSupportedPids[] = {0x01, 0x00};

// After its second key byte the unit confirms with the complement of 0x33
// within W4 (25-50 ms); the rest of the window allows for the interface.
constexpr int64_t kUnitComplementTimeoutMs = 300;
// P4, the tester's pause between the bytes of a request: 5 ms, as usual on
// OBD (waitMs ends a millisecond early).
constexpr int64_t kInterByteMs = 6;
constexpr int64_t kByteWriteTimeoutMs = 500;
// P2max (50 ms) for the first byte of an answer after the request, or of the
// next message after one, with a little for the interface's relay.
constexpr milliseconds kAnswerWindow{70};
// A pause longer than P1max (20 ms) but shorter than P2min (25 ms) ends an
// ISO 9141-2 message, and cuts an ISO 14230-4 message short.
constexpr milliseconds kMessagePause{22};
// After "response pending" (7F mode 78) the unit has P2* (5000 ms) for its
// answer; a unit asking again and again is heard only this many times.
constexpr milliseconds kPendingWindow{5000};
constexpr int kMostPendingAnswers = 20;
// A request leaves at least P3min after the last answer; without one for
// P3max (5 s) the units leave the line, so the keep-alive goes out a second
// before.
constexpr milliseconds kP3Min{55};
constexpr milliseconds kP3Max{5000};
constexpr milliseconds kKeepAliveAfter{4000};

// The longest message ISO 14230 can frame (header with the length byte, 255
// data bytes, checksum), and how much a line that never falls quiet may send
// before the exchange gives up on it.
constexpr size_t kLongestMessage = 260;
constexpr size_t kMostAnswerBytes = 4096;

constexpr uint8_t kNegativeResponse = 0x7F;
constexpr uint8_t kResponsePending = 0x78;

bool isResponsePending(const UnitMessage& message) {
    return message.bytes.size() >= 3 && message.bytes[0] == kNegativeResponse &&
           message.bytes[2] == kResponsePending;
}

// The J1979 bytes of a message read off the line, or what is wrong with it.
std::variant<UnitMessage, TransportProblem> checkMessage(ObdProtocol protocol,
                                                         std::span<const uint8_t> bytes) {
    if (bytes.empty()) return TransportProblem{0, TransportFault::MalformedMessage};
    const uint32_t unit = bytes.size() >= 3 ? bytes[2] : 0;
    size_t header = 3;
    bool sound = false;
    if (protocol == ObdProtocol::Iso9141) {
        // The header, at least one data byte and the checksum.
        sound = bytes.size() >= 5 && bytes[0] == 0x48 && bytes[1] == 0x6B;
    } else {
        const auto size = iso14230MessageSize(bytes);
        if ((bytes[0] & 0x3F) == 0) header = 4;
        sound = size && *size > 0 && *size == bytes.size() && bytes[1] == kTester;
    }
    if (!sound) return TransportProblem{unit, TransportFault::MalformedMessage};
    if (packetChecksum(bytes.first(bytes.size() - 1)) != bytes.back())
        return TransportProblem{unit, TransportFault::ChecksumError};
    return UnitMessage{unit,
                       {bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end() - 1}};
}

}  // namespace

std::optional<size_t> iso14230MessageSize(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    const uint8_t format = bytes[0];
    if ((format & 0x80) == 0) return 0;
    const size_t length = format & 0x3Fu;
    if (length > 0) return 3 + length + 1;
    // A length of 0 in the format byte: a length byte follows the addresses.
    if (bytes.size() < 4) return std::nullopt;
    return bytes[3] == 0 ? 0 : 4 + bytes[3] + 1;
}

ObdProtocol kLineObdProtocol(KeyBytes keyBytes) {
    const auto [first, second] = keyBytes;
    if (first == second && (first == 0x08 || first == 0x94)) return ObdProtocol::Iso9141;
    const bool kwpFirst = first == 0xE9 || first == 0x6B || first == 0x6D || first == 0xEF;
    return kwpFirst && second == 0x8F ? ObdProtocol::Iso14230FiveBaud : ObdProtocol::None;
}

ObdKLineLink::ObdKLineLink(LinkPort& port, ObdProtocol protocol)
    : port_(port), protocol_(protocol), lineActiveAt_(clock::now()) {}

Exchange ObdKLineLink::exchange(std::span<const uint8_t> request, std::optional<uint32_t> unit) {
    if (request.empty() || request.size() > kMostRequestBytes || !send(request)) {
        Exchange failed;
        failed.status = ExchangeStatus::SendFailed;
        return failed;
    }
    return collect(unit);
}

bool ObdKLineLink::keepAlive() {
    if (clock::now() - lineActiveAt_ < kKeepAliveAfter) return true;
    return exchange(kSupportedPids, std::nullopt).status == ExchangeStatus::Answered;
}

bool ObdKLineLink::send(std::span<const uint8_t> request) {
    std::vector<uint8_t> message{0x68, 0x6A, kTester};
    if (protocol_ == ObdProtocol::Iso14230FiveBaud)
        message = {static_cast<uint8_t>(0xC0 | request.size()), kObdAddress, kTester};
    message.insert(message.end(), request.begin(), request.end());
    message.push_back(packetChecksum(message));
    waitForQuietLine();
    for (size_t i = 0; i < message.size(); ++i) {
        if (i > 0) waitMs(kInterByteMs);
        const bool sent = writeByteEcho(port_, message[i], kByteWriteTimeoutMs) == transfer::Ok;
        lineActiveAt_ = clock::now();
        if (!sent) return false;
    }
    return true;
}

// Bytes still coming (a late answer) are read away rather than taken for the
// echoes of the next request, which leaves once the line has been quiet for P3min.
void ObdKLineLink::waitForQuietLine() {
    const ProtocolDuration giveUp = clock::now() + kP3Max;
    while (receiveBy(lineActiveAt_ + kP3Min) && clock::now() < giveUp) {
    }
}

Exchange ObdKLineLink::collect(std::optional<uint32_t> unit) {
    Exchange exchange;
    std::map<uint32_t, ProtocolDuration> pendingUntil;
    int pendingAnswers = 0;
    size_t received = 0;
    while (received < kMostAnswerBytes) {
        ProtocolDuration end = lineActiveAt_ + kAnswerWindow;
        for (const auto& [pendingUnit, until] : pendingUntil)
            end = std::max(end, until);
        const auto first = receiveBy(end);
        if (!first) break;
        const std::vector<uint8_t> bytes = receiveRest(*first);
        received += bytes.size();
        auto checked = checkMessage(protocol_, bytes);
        if (const auto* problem = std::get_if<TransportProblem>(&checked)) {
            if (!unit || problem->unit == *unit || problem->unit == 0)
                exchange.problems.push_back(*problem);
            continue;
        }
        UnitMessage& message = std::get<UnitMessage>(checked);
        if (unit && message.unit != *unit) continue;
        if (isResponsePending(message)) {
            if (++pendingAnswers <= kMostPendingAnswers)
                pendingUntil[message.unit] = lineActiveAt_ + kPendingWindow;
            continue;
        }
        pendingUntil.erase(message.unit);
        exchange.messages.push_back(std::move(message));
    }
    exchange.status =
        exchange.messages.empty() ? ExchangeStatus::NoAnswer : ExchangeStatus::Answered;
    // A unit slower than P2 may still be answering: after an exchange that
    // nobody answered, the next request waits for P3min of quiet from now.
    if (exchange.status == ExchangeStatus::NoAnswer) lineActiveAt_ = clock::now();
    return exchange;
}

// The rest of the message that began with `first`: on ISO 14230-4 as long as
// its header says, else (or when the bytes stop) up to the pause after it.
std::vector<uint8_t> ObdKLineLink::receiveRest(uint8_t first) {
    std::vector<uint8_t> bytes{first};
    while (bytes.size() < kLongestMessage) {
        if (protocol_ == ObdProtocol::Iso14230FiveBaud &&
            iso14230MessageSize(bytes) == bytes.size())
            return bytes;
        const auto byte = receiveBy(lineActiveAt_ + kMessagePause);
        if (!byte) break;
        bytes.push_back(*byte);
    }
    return bytes;
}

std::optional<uint8_t> ObdKLineLink::receiveBy(ProtocolDuration end) {
    const int byte = port_.readByte(std::max<int64_t>(clock::msLeftUntil(end), 0));
    if (byte < 0) return std::nullopt;
    lineActiveAt_ = clock::now();
    return static_cast<uint8_t>(byte);
}

std::unique_ptr<ObdLink> openObdKLine(LinkPort& port, std::vector<uint32_t>* units,
                                      std::optional<KeyBytes>* keyBytes) {
    const auto woken = wakeUpKLineUnit(port, kObdAddress);
    if (!woken) return nullptr;
    if (keyBytes) *keyBytes = *woken;
    const ObdProtocol protocol = kLineObdProtocol(*woken);
    if (protocol == ObdProtocol::None ||
        port.readByte(kUnitComplementTimeoutMs) != static_cast<uint8_t>(~kObdAddress))
        return nullptr;
    auto link = std::make_unique<ObdKLineLink>(port, protocol);
    const Exchange first = link->exchange(kSupportedPids, std::nullopt);
    if (first.status != ExchangeStatus::Answered) return nullptr;
    if (units) {
        for (const UnitMessage& message : first.messages)
            if (std::find(units->begin(), units->end(), message.unit) == units->end())
                units->push_back(message.unit);
    }
    return link;
}

}  // namespace hd::obd
