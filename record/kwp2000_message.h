#pragma once
// A KWP2000 message in the ISO 14230 layout: format byte (0x80 plus the number
// of data bytes), target, source, the data (service identifier first) and the
// checksum. It is the program's one form of a KWP2000 request and answer on
// either line: the K-line carries it as it stands, TP2.0 carries only the data
// and the CAN transport rebuilds the layout on receipt.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace hd {

struct KwpMessage {
    static constexpr size_t kSize = 259;
    static constexpr size_t kHeaderSize = 3;
    // The format byte's length field has six bits; every request fits it.
    static constexpr size_t kMaxRequestData = 63;
    // A CAN answer slot carries its length in the low seven bits of byte 0.
    static constexpr size_t kMaxAnswerData = 127;

    std::array<uint8_t, kSize> bytes{};
    // How many data bytes the message holds: what the length field announced,
    // never more than arrived and never more than the layout can carry.
    uint8_t dataLength = 0;

    uint8_t format() const { return bytes[0]; }
    std::span<const uint8_t> data() const { return {bytes.data() + kHeaderSize, dataLength}; }
    std::span<uint8_t> data() { return {bytes.data() + kHeaderSize, dataLength}; }
    // Data byte i, or nothing when the message is too short to hold it.
    bool has(size_t i) const { return i < dataLength; }

    // A request from its data bytes: format byte and data filled in, the
    // addresses left to the transport. Data beyond a request's limit is cut.
    static KwpMessage request(std::span<const uint8_t> data) {
        KwpMessage message;
        message.dataLength = static_cast<uint8_t>(std::min(data.size(), kMaxRequestData));
        message.bytes[0] = static_cast<uint8_t>(0x80 + message.dataLength);
        std::copy_n(data.begin(), message.dataLength, message.bytes.begin() + kHeaderSize);
        return message;
    }
    static KwpMessage request(std::initializer_list<uint8_t> data) {
        return request(std::span(data.begin(), data.size()));
    }
};

// An answer split over several TP2.0 messages fills this many slots at most.
constexpr size_t kKwpAnswerSlots = 11;

// A unit may answer "response pending" (7F, service, 78) this many times in a
// row for one request; one more counts as no answer, so a unit that asks for
// time without end cannot hold the link.
constexpr int kMaxPendingAnswers = 20;

}  // namespace hd
