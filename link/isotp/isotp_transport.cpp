/*
 * Runs the sender and the receiver over one channel on the protocol clock. send() drives a Sender
 * to its end and passes every frame that is not its flow control to deliver(). receive() waits for
 * one frame and hands it on the same way. deliver() is the one place that feeds the Receiver,
 * sends the flow controls it asks for and keeps its output in kept_ for the next receive().
 */
#include "link/isotp/isotp_transport.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace hd::isotp {
namespace {

template <class T>
void append(std::vector<T>& to, std::vector<T>& from) {
    std::move(from.begin(), from.end(), std::back_inserter(to));
}

}  // namespace

std::optional<SendFault> Transport::send(const SenderSetup& setup,
                                         std::span<const uint8_t> message) {
    Sender sender(setup, message, clock::now());
    for (;;) {
        while (auto frame = sender.nextFrame(clock::now())) {
            if (!channel_.send(*frame)) return SendFault::FrameNotSent;
        }
        switch (sender.state()) {
            case SendState::Done:
                return std::nullopt;
            case SendState::Failed:
                return sender.fault();
            case SendState::Sending:
                // The extra millisecond makes sure the due time has passed when nextFrame() is
                // called again.
                waitMs(clock::msLeftUntil(sender.wakeAt()) + 1);
                continue;
            case SendState::AwaitingFlowControl:
                break;
        }
        const auto frame = channel_.receive(sender.wakeAt());
        if (!frame) {
            sender.expire(clock::now());
            continue;
        }
        const auto parsed = parseFrame(*frame);
        if (frame->identifier == setup.flowControlSource && parsed &&
            parsed->type == FrameType::FlowControl)
            sender.take(*frame, clock::now());
        else
            deliver(frame);
    }
}

ReceiverOutput Transport::receive(ProtocolDuration deadline) {
    // Output kept by send() or an earlier call is returned first, without waiting for a frame.
    if (kept_.messages.empty() && kept_.problems.empty()) {
        const auto messageEnd = receiver_.nextDeadline();
        deliver(channel_.receive(messageEnd ? std::min(deadline, *messageEnd) : deadline));
    }
    return std::exchange(kept_, {});
}

void Transport::deliver(const std::optional<CanFrame>& frame) {
    ReceiverOutput out = frame ? receiver_.take(*frame, clock::now()) : ReceiverOutput{};
    // Expiring after every frame, not only at a time-out, reports overdue messages even while
    // other senders' frames keep arriving.
    ReceiverOutput expired = receiver_.expire(clock::now());
    append(out.problems, expired.problems);
    // A flow control that does not get out leaves its message to run out (N_Cr).
    for (const CanFrame& flowControl : out.flowControls)
        channel_.send(flowControl);
    append(kept_.messages, out.messages);
    append(kept_.problems, out.problems);
}

}  // namespace hd::isotp
