#pragma once
// ISO-TP over a frame channel: the sender and the receiver driven on the
// protocol clock. One request goes out, and any number of senders' answers
// come back through the one receiver, which also sends our flow controls.

#include <optional>
#include <span>

#include "link/isotp/frame_channel.h"
#include "link/isotp/isotp_receiver.h"
#include "link/isotp/isotp_sender.h"

namespace hd::isotp {

class Transport {
public:
    Transport(FrameChannel& channel, ReceiverSetup receiverSetup)
        : channel_(channel), receiver_(std::move(receiverSetup)) {}

    // Sends one message, waiting for the peer's flow control where it takes
    // several frames. Frames of others that arrive meanwhile go to the
    // receiver; what they give is handed out by the next receive().
    // Nothing when the whole message went out, else why it did not.
    std::optional<SendFault> send(const SenderSetup& setup, std::span<const uint8_t> message);

    // Waits for the next frame until `deadline`, or until a message in
    // progress runs out before it, and returns what that gave (often nothing).
    ReceiverOutput receive(ProtocolDuration deadline);

    // When a message in progress runs out; nothing when none is.
    std::optional<ProtocolDuration> messageDeadline() const { return receiver_.nextDeadline(); }

private:
    // Hands a received frame (or nothing, at a time-out) to the receiver,
    // sends the flow controls it asks for and keeps what it gave.
    void deliver(const std::optional<CanFrame>& frame);

    FrameChannel& channel_;
    Receiver receiver_;
    ReceiverOutput kept_;
};

}  // namespace hd::isotp
