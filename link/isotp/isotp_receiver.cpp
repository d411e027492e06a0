/*
 * Reassembles ISO-TP messages from CAN frames, with at most one message in progress per sending
 * identifier. take classifies each frame and returns what it produced: finished messages, flow
 * control frames to send, and problems. A first frame opens a Reassembly and answers with the
 * receiver's own flow control, and consecutive frames extend it until its length is reached. Each
 * of these steps stamps an N_Cr deadline. expire, given the current time, drops the messages whose
 * deadline has passed, and nextDeadline tells when that will next happen.
 */
#include "link/isotp/isotp_receiver.h"

#include <algorithm>

namespace hd::isotp {

ReceiverOutput Receiver::take(const CanFrame& frame, ProtocolDuration now) {
    ReceiverOutput out;
    // A frame from an identifier that the setup gives no flow-control address is ignored, and no
    // problem is reported.
    const auto flowControlTo = setup_.flowControlIdentifier(frame.identifier);
    if (!flowControlTo) return out;
    const auto parsed = parseFrame(frame);
    if (!parsed) {
        // A malformed frame is reported, but a message in progress from the same source stays as
        // it is.
        out.problems.push_back({frame.identifier, ReceiveFault::MalformedFrame});
        return out;
    }
    switch (parsed->type) {
        case FrameType::Single:
            // A sender that starts anew has given up the message it was sending.
            abandon(frame.identifier, ReceiveFault::MissingConsecutiveFrame, out);
            out.messages.push_back(
                {frame.identifier, {parsed->payload.begin(), parsed->payload.end()}});
            break;
        case FrameType::First:
            // Abandoning first keeps at most one reassembly per source, which find relies on.
            abandon(frame.identifier, ReceiveFault::MissingConsecutiveFrame, out);
            startMessage(*parsed, frame.identifier, *flowControlTo, now, out);
            break;
        case FrameType::Consecutive:
            continueMessage(*parsed, frame.identifier, now, out);
            break;
        // Flow controls are meant for senders, so the receiver drops them.
        case FrameType::FlowControl:
            break;
    }
    return out;
}

void Receiver::startMessage(const ParsedFrame& first, uint32_t source, uint32_t flowControlTo,
                            ProtocolDuration now, ReceiverOutput& out) {
    Reassembly message;
    message.source = source;
    message.flowControlTo = flowControlTo;
    message.length = first.messageLength;
    message.bytes.assign(first.payload.begin(), first.payload.end());
    message.bytes.reserve(message.length);
    message.deadline = now + kNCr;
    inProgress_.push_back(std::move(message));
    // The flow control goes out at once, addressed to the identifier the setup paired with the
    // source.
    out.flowControls.push_back(flowControlFrame(flowControlTo, ownFlowControl()));
}

void Receiver::continueMessage(const ParsedFrame& consecutive, uint32_t source,
                               ProtocolDuration now, ReceiverOutput& out) {
    const auto found = find(source);
    // A consecutive frame with no message in progress from its source is dropped without a report.
    if (found == inProgress_.end()) return;
    Reassembly& message = *found;
    if (consecutive.sequenceNumber != message.nextSequence) {
        abandon(source, ReceiveFault::WrongSequenceNumber, out);
        return;
    }
    // Only the bytes still missing are taken, so padding in the last frame is dropped. For a
    // length of 10 after a 6-byte first frame, 4 of the 7 bytes are kept.
    const size_t wanted = std::min(kConsecutiveFramePayload, message.length - message.bytes.size());
    if (consecutive.payload.size() < wanted) {
        abandon(source, ReceiveFault::MalformedFrame, out);
        return;
    }
    message.bytes.insert(message.bytes.end(), consecutive.payload.begin(),
                         consecutive.payload.begin() + static_cast<std::ptrdiff_t>(wanted));
    if (message.bytes.size() == message.length) {
        // The bytes are moved into the output before the entry is erased.
        out.messages.push_back({source, std::move(message.bytes)});
        inProgress_.erase(found);
        return;
    }
    // Sequence numbers wrap from 15 to 0, and each accepted frame renews the N_Cr deadline.
    message.nextSequence = (message.nextSequence + 1) & 0x0F;
    message.deadline = now + kNCr;
    // With a block size set, another flow control goes out after that many consecutive frames. The
    // frame that completes a message returns before it is counted.
    if (setup_.blockSize != 0 && ++message.framesInBlock == setup_.blockSize) {
        message.framesInBlock = 0;
        out.flowControls.push_back(flowControlFrame(message.flowControlTo, ownFlowControl()));
    }
}

std::vector<Receiver::Reassembly>::iterator Receiver::find(uint32_t source) {
    return std::find_if(inProgress_.begin(), inProgress_.end(),
                        [source](const Reassembly& r) { return r.source == source; });
}

void Receiver::abandon(uint32_t source, ReceiveFault fault, ReceiverOutput& out) {
    const auto found = find(source);
    // If no message is in progress from this source, nothing is reported.
    if (found == inProgress_.end()) return;
    out.problems.push_back({source, fault});
    inProgress_.erase(found);
}

ReceiverOutput Receiver::expire(ProtocolDuration now) {
    ReceiverOutput out;
    std::erase_if(inProgress_, [&](const Reassembly& message) {
        // A deadline equal to now counts as passed.
        if (message.deadline > now) return false;
        out.problems.push_back({message.source, ReceiveFault::MissingConsecutiveFrame});
        return true;
    });
    return out;
}

// Returns nullopt when no message is in progress.
std::optional<ProtocolDuration> Receiver::nextDeadline() const {
    std::optional<ProtocolDuration> earliest;
    for (const Reassembly& message : inProgress_)
        if (!earliest || message.deadline < *earliest) earliest = message.deadline;
    return earliest;
}

}  // namespace hd::isotp
