#pragma once
// The sending side of ISO-TP, without input or output of its own: it hands
// out the frames of one message as they fall due and takes the peer's flow
// control. A message of up to 7 bytes is one single frame; a longer one
// starts with a first frame, waits for the peer's flow control (N_Bs), then
// sends consecutive frames as the peer asks: in blocks of its block size,
// spaced by its STmin, after up to kMaxWaitFrames "wait" answers in a row.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/isotp/isotp_frames.h"

namespace hd::isotp {

enum class SendFault : uint8_t {
    InvalidLength,         // empty, or longer than 4095 bytes
    FlowControlTimeout,    // N_Bs ran out
    Overflow,              // the peer cannot take a message this long
    TooManyWaits,          // more "wait" flow controls in a row than kMaxWaitFrames
    MalformedFlowControl,  // a flow control with a reserved status
    FrameNotSent,          // the bus did not take one of our frames (N_As)
};

enum class SendState : uint8_t { Sending, AwaitingFlowControl, Done, Failed };

struct SenderSetup {
    uint32_t identifier = 0;         // our frames go out on it
    uint32_t flowControlSource = 0;  // the peer's flow control comes on it
    // The least time between two of our consecutive frames, whatever the
    // peer's STmin allows.
    ProtocolDuration leastFrameGap{};
};

class Sender {
public:
    Sender(SenderSetup setup, std::span<const uint8_t> message, ProtocolDuration now);

    SendState state() const { return state_; }
    std::optional<SendFault> fault() const { return fault_; }
    // The frame due at `now`, counted as sent; nothing while none is due.
    std::optional<CanFrame> nextFrame(ProtocolDuration now);
    // A frame that arrived at `now`: only the peer's flow control, while one
    // is awaited, counts.
    void take(const CanFrame& frame, ProtocolDuration now);
    // Fails the message when its flow control is overdue at `now`.
    void expire(ProtocolDuration now);
    // When the next frame falls due, or while a flow control is awaited, its deadline.
    ProtocolDuration wakeAt() const { return dueAt_; }

private:
    void fail(SendFault fault);
    void awaitFlowControl(ProtocolDuration now);

    SenderSetup setup_;
    std::vector<uint8_t> message_;
    size_t sent_ = 0;  // bytes of the message sent
    unsigned sequence_ = 1;
    SendState state_ = SendState::Sending;
    std::optional<SendFault> fault_;
    ProtocolDuration dueAt_{};
    ProtocolDuration frameGap_{};
    unsigned framesLeftInBlock_ = 0;  // 0: no limit
    unsigned waits_ = 0;
};

}  // namespace hd::isotp
