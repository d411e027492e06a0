#pragma once
// ISO 15765-2 (ISO-TP) on classical CAN: how a message of up to 4095 bytes is
// cut into frames of 8 bytes. The first byte's high nibble (the protocol
// control information) says what a frame is: a single frame holds the whole
// message, a first frame its length and first six bytes, consecutive frames
// the rest seven bytes at a time with a 4-bit sequence number, and the
// receiver's flow control paces the sender. Every frame goes out padded to 8.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "link/port/clock.h"
#include "record/can_frame.h"

namespace hd::isotp {

constexpr size_t kFrameSize = 8;
constexpr size_t kMaxMessageSize = 4095;  // the 12 bits of a first frame's length
constexpr size_t kSingleFramePayload = 7;
constexpr size_t kFirstFramePayload = 6;
constexpr size_t kConsecutiveFramePayload = 7;
constexpr uint8_t kPadding = 0xAA;

// The standard time-outs: one of our frames handed to the bus (N_As for the
// sender's frames and N_Ar for the receiver's flow control, the same 1000 ms),
// the sender's wait for a flow control (N_Bs), the receiver's wait for the
// next consecutive frame (N_Cr).
constexpr ProtocolDuration kNAs = std::chrono::milliseconds(1000);
constexpr ProtocolDuration kNBs = std::chrono::milliseconds(1000);
constexpr ProtocolDuration kNCr = std::chrono::milliseconds(1000);
// How many "wait" flow controls in a row a sender accepts (N_WFTmax).
constexpr unsigned kMaxWaitFrames = 10;

enum class FrameType : uint8_t { Single = 0, First = 1, Consecutive = 2, FlowControl = 3 };
enum class FlowStatus : uint8_t { ContinueToSend = 0, Wait = 1, Overflow = 2 };

struct FlowControl {
    FlowStatus status = FlowStatus::ContinueToSend;
    uint8_t blockSize = 0;       // consecutive frames before the next flow control; 0 none
    uint8_t separationTime = 0;  // STmin as coded on the wire
    bool operator==(const FlowControl&) const = default;
};

// STmin: 0x00-0x7F milliseconds, 0xF1-0xF9 100-900 µs; a reserved code is
// taken as the longest time, 127 ms.
ProtocolDuration separationTime(uint8_t code);

// A frame as it arrives, checked against its own control information.
struct ParsedFrame {
    FrameType type = FrameType::Single;
    size_t messageLength = 0;          // single and first frames
    uint8_t sequenceNumber = 0;        // consecutive frames
    std::span<const uint8_t> payload;  // the message bytes it carries (all that follow the PCI)
    FlowControl flowControl;           // flow control frames
};
// Nothing for an empty frame, an unknown frame type, a single frame whose
// length is 0 or more than the frame holds, a first frame shorter than 8 bytes
// or announcing a message a single frame would carry, and a flow control of
// fewer than 3 bytes. A flow control's status may be a reserved one: what that
// means is the sender's to decide.
std::optional<ParsedFrame> parseFrame(const CanFrame& frame);

CanFrame singleFrame(uint32_t identifier, std::span<const uint8_t> message);
// The first kFirstFramePayload bytes of `message` behind its length.
CanFrame firstFrame(uint32_t identifier, std::span<const uint8_t> message);
// Up to 7 bytes; the sequence number is taken modulo 16.
CanFrame consecutiveFrame(uint32_t identifier, unsigned sequenceNumber,
                          std::span<const uint8_t> part);
CanFrame flowControlFrame(uint32_t identifier, FlowControl flowControl);

}  // namespace hd::isotp
