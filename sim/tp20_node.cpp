/*
 * Turns each CAN frame the interface hands over into a list of timed frames to send, keeping the
 * channel's state between calls. receive sorts the frames: a set-up on 0x200 naming our
 * destination opens the channel; on our own identifier, control frames are answered in place,
 * acknowledgements go to acknowledgementFrom and data frames to dataFrame. dataFrame collects the
 * request and, on its last frame, asks the Kwp2000Unit for its answers and any injected
 * misbehaviour. acknowledgeRequest, startNextMessage and sendBlock then send the answer a block at
 * a time, each block ending in a frame that waits for the tester's ready acknowledgement.
 */
#include "sim/tp20_node.h"

#include <algorithm>

#include "link/kwp2000/tp20_transport.h"

namespace hd::sim {
namespace {

using std::chrono::milliseconds;
using namespace tp20_timing;
using Kind = KwpSimInjection::Kind;
// Another unit's frame, on an identifier no tester listens to.
constexpr uint16_t kForeignIdentifier = 0x5A0;

constexpr uint8_t kParameterRequest = 0xA0;
constexpr uint8_t kParameterAnswer = 0xA1;
constexpr uint8_t kChannelTest = 0xA3;
constexpr uint8_t kBreak = 0xA4;
constexpr uint8_t kDisconnect = 0xA8;
// Data frame opcodes: 0x0n wants an acknowledgement, 0x1n is the last frame, 0x2n wants none; for
// example 0x13 is frame 3, last, acknowledgement wanted.
constexpr uint8_t kNoAcknowledge = 0x20;
constexpr uint8_t kLastFrame = 0x10;
// Acknowledgements: 0xB0 + n ready, 0x90 + n not ready.
constexpr uint8_t kAcknowledgeMask = 0xD0;
constexpr uint8_t kReady = 0xB0;
constexpr uint8_t kNotReady = 0x90;
constexpr uint8_t kSequenceMask = 0x0F;

}  // namespace

Tp20Node::Tp20Node(Kwp2000UnitConfig config, std::shared_ptr<RequestLog> log)
    : unit_(std::move(config), std::move(log)),
      destination_(tp20Addresses(unit_.config().address).destination) {}

void Tp20Node::push(Frames& frames, ProtocolDuration delay, const CanFrame& frame) const {
    // Injected: another unit's frame comes just before each of ours.
    if (foreignFrames_ || foreignInAnswer_)
        frames.push_back({delay, CanFrame{kForeignIdentifier, 4, {0x21, 0x07, 0x00, 0x5C}}});
    frames.push_back({delay, frame});
}

void Tp20Node::push(Frames& frames, ProtocolDuration delay,
                    std::initializer_list<uint8_t> data) const {
    // Goes out on the identifier the tester gave at set-up; the list must fit in the frame's data.
    CanFrame frame{testerIdentifier_, static_cast<uint8_t>(data.size()), {}};
    std::copy(data.begin(), data.end(), frame.data.begin());
    push(frames, delay, frame);
}

void Tp20Node::close() {
    // Sequence numbers are left alone here; the parameter request restarts them.
    open_ = false;
    answers_.clear();
    payload_.clear();
    awaitingAcknowledgement_ = false;
}

std::vector<TimedFrame> Tp20Node::receive(const CanFrame& frame) {
    // A set-up is taken even on an open channel: openChannel closes the old one first.
    if (frame.identifier == 0x200 && frame.count >= 7 && frame.data[0] == destination_ &&
        frame.data[1] == 0xC0)
        return openChannel(frame);
    if (!open_ || frame.identifier != unit_.config().canIdentifier || frame.count == 0) return {};
    const uint8_t opcode = frame.data[0];
    switch (opcode) {
        case kParameterRequest:
            // The tester's block size, 1 to 15; a missing or out-of-range byte gives 15.
            testerBlockSize_ =
                frame.count > 1 && frame.data[1] >= 1 && frame.data[1] <= 15 ? frame.data[1] : 15;
            // Byte 4 sets the interval we leave between answer frames that need no
            // acknowledgement.
            if (frame.count > 4) frameInterval_ = milliseconds(decodeTimingByte(frame.data[4]));
            sendSequence_ = 0;
            expectedSequence_ = 0;
            framesSinceAcknowledgement_ = 0;
            return parameterAnswer();
        case kChannelTest:
            return parameterAnswer();
        case kDisconnect: {
            Frames frames;
            // Our own A8 goes back before the channel closes and its answer is dropped.
            push(frames, kAcknowledgeDelay, {kDisconnect});
            close();
            return frames;
        }
        case kParameterAnswer:
        case kBreak:
            return {};  // the tester's answers to ours
        default:
            break;
    }
    // 0xB3 & 0xD0 and 0x93 & 0xD0 both give 0x90, so ready and not-ready acknowledgements both
    // pass; acknowledgementFrom tells them apart.
    if ((opcode & kAcknowledgeMask) == kNotReady) return acknowledgementFrom(opcode);
    if (opcode < 0x40) return dataFrame(frame);
    return {};
}

Tp20Node::Frames Tp20Node::openChannel(const CanFrame& setup) {
    close();
    open_ = true;
    // Tester identifier from byte 4 and the low nibble of byte 5: 0x40 and 0x07 give 0x740.
    testerIdentifier_ = static_cast<uint16_t>(setup.data[4] | (setup.data[5] & 0x0F) << 8);
    frameInterval_ = kDefaultFrameInterval;
    incoming_.clear();
    lastRequestComplete_ = false;
    ignoringRequest_ = false;
    unit_.connect();
    // Asked once per channel, and applies to every frame of the channel exchange.
    foreignFrames_ = unit_.misbehaviour(Kind::ForeignFrames, {}).has_value();
    const uint16_t listening = unit_.config().canIdentifier;
    // Answer on 0x200 + destination: D0, then the tester's identifier and ours, each low byte
    // first.
    CanFrame answer{0x200u + destination_,
                    7,
                    {0x00, 0xD0, static_cast<uint8_t>(testerIdentifier_),
                     static_cast<uint8_t>(testerIdentifier_ >> 8), static_cast<uint8_t>(listening),
                     static_cast<uint8_t>(listening >> 8), 0x01}};
    Frames frames;
    push(frames, kSetupAnswerDelay, answer);
    return frames;
}

Tp20Node::Frames Tp20Node::parameterAnswer() const {
    // Our block size and T1; T3 10 ms.
    Frames frames;
    push(frames, kParameterAnswerDelay,
         {kParameterAnswer, unit_.config().blockSize, unit_.config().notReadyTime, 0xFF, 0x4A,
          0xFF});
    return frames;
}

Tp20Node::Frames Tp20Node::dataFrame(const CanFrame& frame) {
    const uint8_t opcode = frame.data[0];
    const uint8_t sequence = opcode & kSequenceMask;
    const bool wantsAcknowledgement = !(opcode & kNoAcknowledge);
    // The tester sends the last frame again when our acknowledgement was late.
    if (sequence == ((expectedSequence_ - 1) & kSequenceMask) && wantsAcknowledgement &&
        lastRequestComplete_) {
        if (ignoringRequest_) return {};
        if (answerStarted_) {
            Frames frames;
            push(frames, kAcknowledgeDelay, {static_cast<uint8_t>(kReady + expectedSequence_)});
            return frames;
        }
        return acknowledgeRequest();
    }
    // Out of sequence: dropped without acknowledgement.
    if (sequence != expectedSequence_) return {};
    expectedSequence_ = (sequence + 1) & kSequenceMask;
    // The first frame after a completed request starts a new one.
    if (lastRequestComplete_) {
        incoming_.clear();
        lastRequestComplete_ = false;
        requestBroken_ = false;
    }
    incoming_.insert(incoming_.end(), frame.data.begin() + 1, frame.data.begin() + frame.count);
    // With block size 4, a fifth frame without an acknowledgement breaks the request: frames are
    // still taken, but none is acknowledged or answered.
    if (++framesSinceAcknowledgement_ > unit_.config().blockSize) requestBroken_ = true;
    if (!wantsAcknowledgement) return {};
    framesSinceAcknowledgement_ = 0;
    if (requestBroken_) return {};
    if (!(opcode & kLastFrame)) {
        Frames frames;
        push(frames, kAcknowledgeDelay, {static_cast<uint8_t>(kReady + expectedSequence_)});
        return frames;
    }
    // A whole request: two length bytes, then the KWP2000 data.
    lastRequestComplete_ = true;
    // Only the second length byte is read, and the request is clamped to what arrived: 00 03 1A 9B
    // 00 gives 1A 9B 00.
    const size_t length = incoming_.size() >= 2 ? incoming_[1] : 0;
    const std::vector<uint8_t> request(
        incoming_.begin() + std::min<size_t>(2, incoming_.size()),
        incoming_.begin() + static_cast<std::ptrdiff_t>(std::min(incoming_.size(), 2 + length)));
    answerStarted_ = false;
    // When the unit stops acknowledging, no other misbehaviour is asked for and no answer is made.
    ignoringRequest_ = unit_.misbehaviour(Kind::StopAcknowledging, request).has_value();
    if (ignoringRequest_) return {};
    notReadyLeft_ = unit_.misbehaviour(Kind::NotReady, request).value_or(0);
    foreignInAnswer_ = unit_.misbehaviour(Kind::ForeignFrames, request).has_value();
    abortAfterFirstFrame_.reset();
    if (unit_.misbehaviour(Kind::BreakInAnswer, request)) abortAfterFirstFrame_ = kBreak;
    // Asked after the break, so a disconnect wins when both are injected.
    if (unit_.misbehaviour(Kind::DisconnectInAnswer, request)) abortAfterFirstFrame_ = kDisconnect;
    const auto answers = unit_.answer(request);
    answers_.assign(answers.begin(), answers.end());
    return acknowledgeRequest();
}

Tp20Node::Frames Tp20Node::acknowledgeRequest() {
    Frames frames;
    // Each not-ready acknowledgement uses one count; the tester's repeat of the last frame brings
    // us back here.
    if (notReadyLeft_ > 0) {
        --notReadyLeft_;
        push(frames, kAcknowledgeDelay, {static_cast<uint8_t>(kNotReady + expectedSequence_)});
        return frames;
    }
    push(frames, kAcknowledgeDelay, {static_cast<uint8_t>(kReady + expectedSequence_)});
    answerStarted_ = true;
    // The first answer frame follows the acknowledgement, plus the message's own delay.
    Frames answer = startNextMessage(kAcknowledgeDelay);
    frames.insert(frames.end(), answer.begin(), answer.end());
    return frames;
}

Tp20Node::Frames Tp20Node::acknowledgementFrom(uint8_t opcode) {
    // Only a ready acknowledgement of the frame we asked about moves us on.
    const bool ready = opcode & 0x20;
    if (!awaitingAcknowledgement_ || !ready || (opcode & kSequenceMask) != sendSequence_) return {};
    awaitingAcknowledgement_ = false;
    // The rest of the current message waits one frame interval; a finished message is followed at
    // once by the next.
    if (payloadSent_ < payload_.size()) return sendBlock(frameInterval_);
    return startNextMessage(ProtocolDuration{});
}

Tp20Node::Frames Tp20Node::startNextMessage(ProtocolDuration delay) {
    // With no answers left we send nothing until the tester speaks again.
    if (answers_.empty()) return {};
    const KwpSimAnswer message = answers_.front();
    answers_.pop_front();
    // Two header bytes, 0x80 when more messages follow, then the data length: three data bytes
    // give 00 03 and a single last frame.
    payload_ = {static_cast<uint8_t>(message.moreFollow ? 0x80 : 0x00),
                static_cast<uint8_t>(message.data.size())};
    payload_.insert(payload_.end(), message.data.begin(), message.data.end());
    payloadSent_ = 0;
    return sendBlock(delay + message.delay);
}

Tp20Node::Frames Tp20Node::sendBlock(ProtocolDuration delay) {
    Frames frames;
    unsigned framesInBlock = 0;
    while (payloadSent_ < payload_.size()) {
        const size_t count = std::min<size_t>(7, payload_.size() - payloadSent_);
        const bool last = payloadSent_ + count == payload_.size();
        // A 16-byte payload goes as 7, 7 and 2 bytes; with block size 2 from sequence 0 the
        // opcodes are 0x20 and 0x01, which waits, then 0x12 after the acknowledgement.
        const bool wantsAcknowledgement = last || ++framesInBlock == testerBlockSize_;
        uint8_t opcode = sendSequence_;
        sendSequence_ = (sendSequence_ + 1) & kSequenceMask;
        if (last)
            opcode |= kLastFrame;
        else if (!wantsAcknowledgement)
            opcode |= kNoAcknowledge;
        CanFrame frame{testerIdentifier_, static_cast<uint8_t>(count + 1), {opcode}};
        std::copy_n(payload_.begin() + static_cast<std::ptrdiff_t>(payloadSent_), count,
                    frame.data.begin() + 1);
        push(frames, delay, frame);
        payloadSent_ += count;
        // Only a frame that is not the last is followed by the abort, one interval later; every
        // answer still queued is dropped.
        if (abortAfterFirstFrame_ && !last) {
            // Injected: the unit breaks off or disconnects in the middle of its answer.
            const uint8_t abort = *abortAfterFirstFrame_;
            push(frames, delay + frameInterval_, {abort});
            answers_.clear();
            payload_.clear();
            payloadSent_ = 0;
            abortAfterFirstFrame_.reset();
            // A disconnect shuts the channel without the rest of close().
            if (abort == kDisconnect) open_ = false;
            return frames;
        }
        if (wantsAcknowledgement) {
            awaitingAcknowledgement_ = true;
            return frames;
        }
        // Frames within one block are spaced by the tester's interval.
        delay += frameInterval_;
    }
    return frames;
}

}  // namespace hd::sim
