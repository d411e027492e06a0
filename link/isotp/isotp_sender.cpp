/*
 * Hands out the frames of one message as they fall due, pausing after the first frame and after
 * each full block until take() gets the peer's flow control. dueAt_ serves both as the time the
 * next frame falls due and, while AwaitingFlowControl, as the deadline that expire() checks.
 * nextFrame() acts only while Sending, and take() and expire() only while a flow control is
 * awaited, so state() tells a caller which to call.
 */
#include "link/isotp/isotp_sender.h"

#include <algorithm>

namespace hd::isotp {

Sender::Sender(SenderSetup setup, std::span<const uint8_t> message, ProtocolDuration now)
    : setup_(setup), message_(message.begin(), message.end()), dueAt_(now) {
    // A message that is empty or longer than kMaxMessageSize starts out Failed, so nextFrame()
    // never hands out a frame for it.
    if (message.empty() || message.size() > kMaxMessageSize) fail(SendFault::InvalidLength);
}

void Sender::fail(SendFault fault) {
    state_ = SendState::Failed;
    fault_ = fault;
}

void Sender::awaitFlowControl(ProtocolDuration now) {
    state_ = SendState::AwaitingFlowControl;
    dueAt_ = now + kNBs;
}

std::optional<CanFrame> Sender::nextFrame(ProtocolDuration now) {
    if (state_ != SendState::Sending || now < dueAt_) return std::nullopt;
    const std::span<const uint8_t> message(message_);
    if (sent_ == 0) {
        if (message.size() <= kSingleFramePayload) {
            state_ = SendState::Done;
            return singleFrame(setup_.identifier, message);
        }
        // Counting the first frame's payload as sent makes the first consecutive frame start right
        // after it.
        sent_ = kFirstFramePayload;
        awaitFlowControl(now);
        return firstFrame(setup_.identifier, message);
    }
    const auto part =
        message.subspan(sent_).first(std::min(kConsecutiveFramePayload, message.size() - sent_));
    const CanFrame frame = consecutiveFrame(setup_.identifier, sequence_++, part);
    sent_ += part.size();
    // Example with block size 2: framesLeftInBlock_ goes 2, 1, 0, and at 0 the sender waits for a
    // new flow control; with block size 0 it stays 0, and the only flow control awaited is the one
    // after the first frame.
    if (sent_ == message.size())
        state_ = SendState::Done;
    else if (framesLeftInBlock_ != 0 && --framesLeftInBlock_ == 0)
        awaitFlowControl(now);
    else
        dueAt_ = now + frameGap_;
    return frame;
}

void Sender::take(const CanFrame& frame, ProtocolDuration now) {
    if (state_ != SendState::AwaitingFlowControl || frame.identifier != setup_.flowControlSource)
        return;
    const auto parsed = parseFrame(frame);
    if (!parsed || parsed->type != FrameType::FlowControl) return;
    const FlowControl& control = parsed->flowControl;
    switch (control.status) {
        case FlowStatus::ContinueToSend:
            waits_ = 0;
            framesLeftInBlock_ = control.blockSize;
            frameGap_ = std::max(separationTime(control.separationTime), setup_.leastFrameGap);
            state_ = SendState::Sending;
            dueAt_ = now + setup_.leastFrameGap;
            return;
        case FlowStatus::Wait:
            // kMaxWaitFrames waits in a row are accepted; the next one fails the message.
            if (++waits_ > kMaxWaitFrames) {
                fail(SendFault::TooManyWaits);
                return;
            }
            dueAt_ = now + kNBs;
            return;
        case FlowStatus::Overflow:
            fail(SendFault::Overflow);
            return;
    }
    fail(SendFault::MalformedFlowControl);
}

void Sender::expire(ProtocolDuration now) {
    if (state_ == SendState::AwaitingFlowControl && now >= dueAt_)
        fail(SendFault::FlowControlTimeout);
}

}  // namespace hd::isotp
