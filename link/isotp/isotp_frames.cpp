/*
 * Encodes and decodes single ISO-TP frames. parseFrame reads the PCI nibble and checks the length
 * fields against the frame's own byte count. It returns spans into the frame's data, so a
 * ParsedFrame is valid only while its CanFrame lives. The four builders all go through padded,
 * which fills the data with kPadding, writes the PCI head and copies as much payload as still
 * fits.
 */
#include "link/isotp/isotp_frames.h"

#include <algorithm>

namespace hd::isotp {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The room is what the head leaves: a 1-byte head takes up to 7 payload bytes and a 2-byte head 6.
// Payload beyond the room is dropped.
CanFrame padded(uint32_t identifier, std::initializer_list<uint8_t> head,
                std::span<const uint8_t> payload) {
    CanFrame frame{identifier, kFrameSize, {}};
    frame.data.fill(kPadding);
    const auto end = std::copy(head.begin(), head.end(), frame.data.begin());
    const size_t room = static_cast<size_t>(frame.data.end() - end);
    std::copy_n(payload.begin(), std::min(room, payload.size()), end);
    return frame;
}

}  // namespace

ProtocolDuration separationTime(uint8_t code) {
    // For example, 0x14 gives 20 ms and 0xF3 gives 300 µs; the codes 0x80..0xF0 and 0xFA..0xFF
    // fall through to 127 ms.
    if (code <= 0x7F) return milliseconds(code);
    if (code >= 0xF1 && code <= 0xF9) return microseconds(100 * (code - 0xF0));
    return milliseconds(0x7F);
}

std::optional<ParsedFrame> parseFrame(const CanFrame& frame) {
    // The count is capped at the array size, so an oversized count never reads past the data.
    const size_t count = std::min<size_t>(frame.count, frame.data.size());
    if (count == 0) return std::nullopt;
    const std::span<const uint8_t> bytes(frame.data.data(), count);
    ParsedFrame parsed;
    const uint8_t pci = bytes[0];
    switch (pci >> 4) {
        case 0:
            parsed.type = FrameType::Single;
            parsed.messageLength = pci & 0x0F;
            // count is at least 1 here, so count - 1 cannot wrap; a frame with a count of 4 and
            // PCI 0x05 is rejected.
            if (parsed.messageLength == 0 || parsed.messageLength > count - 1) return std::nullopt;
            parsed.payload = bytes.subspan(1, parsed.messageLength);
            return parsed;
        case 1:
            parsed.type = FrameType::First;
            if (count < kFrameSize) return std::nullopt;
            // The length has 12 bits: PCI 0x11 followed by 0x2C gives 300.
            parsed.messageLength = static_cast<size_t>((pci & 0x0F) << 8 | bytes[1]);
            if (parsed.messageLength <= kSingleFramePayload) return std::nullopt;
            parsed.payload = bytes.subspan(2);
            return parsed;
        case 2:
            parsed.type = FrameType::Consecutive;
            parsed.sequenceNumber = pci & 0x0F;
            // There is no length check here: a consecutive frame may carry 0 to 7 bytes, and the
            // receiver checks them against what it still needs.
            parsed.payload = bytes.subspan(1);
            return parsed;
        case 3:
            parsed.type = FrameType::FlowControl;
            if (count < 3) return std::nullopt;
            // The status nibble is cast as it is, so a reserved value passes through.
            parsed.flowControl = {static_cast<FlowStatus>(pci & 0x0F), bytes[1], bytes[2]};
            return parsed;
        default:
            return std::nullopt;
    }
}

CanFrame singleFrame(uint32_t identifier, std::span<const uint8_t> message) {
    const size_t length = std::min(message.size(), kSingleFramePayload);
    // The PCI byte is the length itself, with a high nibble of 0; a longer message is cut to 7
    // bytes.
    return padded(identifier, {static_cast<uint8_t>(length)}, message.first(length));
}

CanFrame firstFrame(uint32_t identifier, std::span<const uint8_t> message) {
    const size_t length = std::min(message.size(), kMaxMessageSize);
    // The whole message is passed in, but padded keeps only its first six bytes; a 20-byte message
    // gets the head 0x10 0x14.
    return padded(identifier,
                  {static_cast<uint8_t>(0x10 | length >> 8), static_cast<uint8_t>(length)},
                  message);
}

CanFrame consecutiveFrame(uint32_t identifier, unsigned sequenceNumber,
                          std::span<const uint8_t> part) {
    // Sequence numbers above 15 wrap: 17 gives the PCI 0x21.
    return padded(identifier, {static_cast<uint8_t>(0x20 | (sequenceNumber & 0x0F))}, part);
}

CanFrame flowControlFrame(uint32_t identifier, FlowControl flowControl) {
    return padded(identifier,
                  {static_cast<uint8_t>(0x30 | static_cast<uint8_t>(flowControl.status)),
                   flowControl.blockSize, flowControl.separationTime},
                  {});
}

}  // namespace hd::isotp
