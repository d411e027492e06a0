#include "sim/kwp2000_kline_unit.h"

#include <algorithm>
#include <numeric>

#include "link/connection.h"

namespace hd::sim {
namespace {

using std::chrono::milliseconds;

// ISO 14230 5-baud wake-up: the sync byte W1 after the address, the key bytes
// W2 and W3 later; the tester's complement comes within W4, and the unit's
// complement of its address W4 after that.
constexpr milliseconds kW1{120};
constexpr milliseconds kW2{10};
constexpr milliseconds kW3{5};
constexpr milliseconds kW4{30};
constexpr milliseconds kComplementWindow{1000};
// A request more than P3 after the last message ends the connection; the
// bytes of one request follow each other closely (the unit is lenient here).
constexpr milliseconds kP3{5000};
constexpr milliseconds kInterByteWindow{500};
// The tester, F1 in the source address of a request.
constexpr uint8_t kTester = 0xF1;
// The format byte's length field: a longer answer is cut.
constexpr size_t kMaxData = 63;

uint8_t checksum(std::span<const uint8_t> bytes) {
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

void transmit(KLineEndpoint& line, uint8_t byte) {
    // The byte reaches the tester when its stop bit has gone out.
    line.pause(kKLineByteTime);
    line.send(byte);
}

}  // namespace

void Kwp2000KLineUnit::serve(KLineEndpoint& line) {
    if (!wakeUp(line)) return;
    unit_.connect();
    while (!line.closed()) {
        const auto request = receiveRequest(line);
        if (!request) return;
        if (request->empty()) continue;  // not a valid message: ignored
        const bool badChecksum =
            unit_.misbehaviour(KwpSimInjection::Kind::BadChecksum, *request).has_value();
        for (const KwpSimAnswer& answer : unit_.answer(*request)) {
            if (!line.pause(answer.delay)) return;
            sendAnswer(line, answer.data, badChecksum);
        }
        if ((*request)[0] == 0x82) return;  // stop communication: the unit leaves the line
    }
}

bool Kwp2000KLineUnit::wakeUp(KLineEndpoint& line) {
    const auto& keyBytes = unit_.config().keyBytes;
    if (!line.pause(kW1 - kKLineByteTime)) return false;
    transmit(line, 0x55);
    line.pause(kW2);
    transmit(line, keyBytes[0]);
    line.pause(kW3);
    transmit(line, keyBytes[1]);
    if (line.receive(kComplementWindow) != static_cast<uint8_t>(~keyBytes[1])) return false;
    line.pause(kW4);
    transmit(line, static_cast<uint8_t>(~address()));
    return true;
}

// The next request's data; empty for a message that is not valid (wrong
// checksum, no data, not from the tester); nothing once the link has ended.
std::optional<std::vector<uint8_t>> Kwp2000KLineUnit::receiveRequest(KLineEndpoint& line) {
    const auto format = line.receive(kP3);
    if (!format) return std::nullopt;
    std::vector<uint8_t> message{*format};
    // Target, source, the data and the checksum.
    const size_t rest = 2 + (*format & 0x3Fu) + 1;
    for (size_t i = 0; i < rest; ++i) {
        const auto byte = line.receive(kInterByteWindow);
        if (!byte) return std::vector<uint8_t>{};
        message.push_back(*byte);
    }
    const std::span<const uint8_t> bytes(message);
    if ((*format & 0x3F) == 0 || message[1] != kwpTargetAddress(address()) ||
        message[2] != kTester || checksum(bytes.first(bytes.size() - 1)) != message.back())
        return std::vector<uint8_t>{};
    return std::vector<uint8_t>(message.begin() + 3, message.end() - 1);
}

void Kwp2000KLineUnit::sendAnswer(KLineEndpoint& line, std::span<const uint8_t> data,
                                  bool badChecksum) {
    const size_t length = std::min(data.size(), kMaxData);
    std::vector<uint8_t> message{static_cast<uint8_t>(0x80 + length), kTester,
                                 kwpTargetAddress(address())};
    message.insert(message.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    message.push_back(checksum(message));
    if (badChecksum) message.back() ^= 0x5A;
    for (uint8_t byte : message)
        transmit(line, byte);
}

}  // namespace hd::sim
