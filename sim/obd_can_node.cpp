/*
 * Simulates an OBD unit on CAN with ISO-TP. Incoming frames go to an ISO-TP receiver that accepts
 * the functional identifier 0x7DF or the unit's own request identifier, which is its response
 * identifier minus 8. Complete requests are logged and handed to the responder, whose timed
 * answers are queued. Each answer goes out as a single frame, or as a segmented transfer that
 * pauses until the tester's flow control arrives. receive() returns frames with delays relative to
 * the arrival of the frame it was given. A new request drops any answer still in progress, and the
 * setup's wire faults alter flow control and consecutive frames.
 */
#include "sim/obd_can_node.h"

#include <algorithm>

namespace hd::sim {
namespace {

using namespace obd_can_timing;
constexpr uint32_t kFunctionalRequestIdentifier = 0x7DF;
// For example, response identifier 0x7E8 gives request identifier 0x7E0.
constexpr uint32_t kRequestToResponseOffset = 8;

bool isFlowControl(const CanFrame& frame) {
    const auto parsed = isotp::parseFrame(frame);
    return parsed && parsed->type == isotp::FrameType::FlowControl;
}

}  // namespace

// The lambda reads setup_, not the moved-from parameter. It maps both accepted sources to the
// response identifier and gives no identifier for any other source.
ObdCanNode::ObdCanNode(ObdUnitSetup setup, std::shared_ptr<RequestLog> log)
    : setup_(std::move(setup)),
      log_(std::move(log)),
      requestIdentifier_(setup_.canResponseIdentifier - kRequestToResponseOffset),
      requests_({[request = requestIdentifier_, response = setup_.canResponseIdentifier](
                     uint32_t source) -> std::optional<uint32_t> {
                     if (source != kFunctionalRequestIdentifier && source != request)
                         return std::nullopt;
                     return response;
                 },
                 0, 0}) {}

// `at` is an absolute clock time. With receivedAt_ at 1000 ms and `at` at 1050 ms, the frame is
// stored with a delay of 50 ms.
void ObdCanNode::push(Frames& frames, ProtocolDuration at, const CanFrame& frame) const {
    frames.push_back({at - receivedAt_, frame});
}

std::vector<TimedFrame> ObdCanNode::receive(const CanFrame& frame) {
    // receivedAt_ must be set first, because every push() measures from it.
    receivedAt_ = clock::now();
    if (sending_ && frame.identifier == requestIdentifier_ && isFlowControl(frame))
        return continueAnswer(frame);
    isotp::ReceiverOutput out = requests_.take(frame, receivedAt_);
    Frames frames;
    // Flow control requested by the receiver means a first frame arrived. The node answers with
    // its own frames, built from the wire faults.
    if (!out.flowControls.empty()) answerFirstFrame(frames);
    for (const isotp::ReceivedMessage& request : out.messages)
        takeRequest(request, frames);
    return frames;
}

void ObdCanNode::answerFirstFrame(Frames& frames) {
    using isotp::FlowStatus;
    const ObdWireFaults& wire = setup_.wire;
    const uint32_t to = setup_.canResponseIdentifier;
    ProtocolDuration at = receivedAt_ + kFlowControlDelay;
    if (wire.flowControlOverflow) {
        push(frames, at, isotp::flowControlFrame(to, {FlowStatus::Overflow, 0, 0}));
        return;
    }
    // With flowControlWaits 2, Wait frames go out at the flow-control delay and one kWaitInterval
    // later, and ContinueToSend follows one interval after that.
    for (unsigned i = 0; i < wire.flowControlWaits; ++i, at += kWaitInterval)
        push(frames, at, isotp::flowControlFrame(to, {FlowStatus::Wait, 0, 0}));
    push(frames, at, isotp::flowControlFrame(to, {FlowStatus::ContinueToSend, 0, 0}));
}

void ObdCanNode::takeRequest(const isotp::ReceivedMessage& received, Frames& frames) {
    const std::vector<uint8_t>& request = received.bytes;
    log_->add(setup_.canResponseIdentifier, request);
    // A new request ends whatever answer was still going out.
    sending_.reset();
    queued_.clear();
    // Without a responder the request is still logged, but the unit stays silent.
    if (!setup_.responder) return;
    // Asked by its own identifier the unit refuses what it lacks; asked by
    // every unit's, it keeps silent.
    const bool physical = received.source == requestIdentifier_;
    for (TimedMessage& message : physical ? setup_.responder->answerPhysical(request, ObdLine::Can)
                                          : setup_.responder->answer(request, ObdLine::Can))
        queued_.push_back(std::move(message));
    sendQueued(receivedAt_, frames);
}

// Each message's delay counts from the previous message's time, so delays add up. An empty message
// sends nothing, but its delay still shifts the messages after it. A long message starts a
// transfer and returns, leaving the rest queued until that transfer is done.
void ObdCanNode::sendQueued(ProtocolDuration at, Frames& frames) {
    while (!queued_.empty()) {
        TimedMessage message = std::move(queued_.front());
        queued_.pop_front();
        at += message.delay;
        if (message.bytes.empty()) continue;
        if (message.bytes.size() <= isotp::kSingleFramePayload) {
            push(frames, at, isotp::singleFrame(setup_.canResponseIdentifier, message.bytes));
            continue;
        }
        sending_.emplace(isotp::SenderSetup{setup_.canResponseIdentifier, requestIdentifier_,
                                            kConsecutiveFrameGap},
                         message.bytes, at);
        // Reset so that the wire faults' frame numbers count from this message's first consecutive
        // frame.
        consecutiveFramesSent_ = 0;
        if (auto first = sending_->nextFrame(at)) push(frames, at, *first);
        return;
    }
}

// Reached only while a transfer is running. Done resumes the queue from the last frame's time, and
// Failed drops the queue as well.
ObdCanNode::Frames ObdCanNode::continueAnswer(const CanFrame& flowControl) {
    sending_->take(flowControl, receivedAt_);
    Frames frames;
    const ProtocolDuration end = sendConsecutiveFrames(receivedAt_, frames);
    switch (sending_->state()) {
        case isotp::SendState::Done:
            sending_.reset();
            sendQueued(end, frames);
            break;
        case isotp::SendState::Failed:  // the tester cannot take it
            sending_.reset();
            queued_.clear();
            break;
        case isotp::SendState::Sending:
        case isotp::SendState::AwaitingFlowControl:
            break;
    }
    return frames;
}

ProtocolDuration ObdCanNode::sendConsecutiveFrames(ProtocolDuration at, Frames& frames) {
    const ObdWireFaults& wire = setup_.wire;
    while (sending_->state() == isotp::SendState::Sending) {
        // Waiting for wakeAt() keeps the kConsecutiveFrameGap between frames.
        at = std::max(at, sending_->wakeAt());
        auto frame = sending_->nextFrame(at);
        if (!frame) break;
        // The count includes a dropped frame, so the numbers match the frames the sender produced.
        const unsigned number = ++consecutiveFramesSent_;
        if (wire.lostConsecutiveFrame == number) continue;
        if (wire.wrongSequenceNumberAt == number)
            frame->data[0] = static_cast<uint8_t>(0x20 | ((frame->data[0] + 1) & 0x0F));
        push(frames, at, *frame);
        // The repeated frame goes out twice at the same time.
        if (wire.repeatedConsecutiveFrame == number) push(frames, at, *frame);
    }
    return at;
}

}  // namespace hd::sim
