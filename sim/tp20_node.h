#pragma once
// A simulated KWP2000 unit on the CAN bus, reached through VW TP2.0. It answers
// a channel set-up on 0x200 with D0 and the identifier it listens on, agrees
// parameters (A0/A1), answers channel tests, takes the tester's request frames
// and acknowledges them where asked (checking sequence numbers and its own
// block size), and sends its answers in frames of seven payload bytes, asking
// for an acknowledgement after as many frames as the tester's block size allows
// and after the last frame of each message. Sequence numbers count modulo 16.
//
// Everything it sends is an answer to a frame of the tester's: a block of
// answer frames waits for the tester's acknowledgement of the block before.

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "sim/can_node.h"
#include "sim/kwp2000_unit.h"

namespace hd::sim {

namespace tp20_timing {
using std::chrono::milliseconds;
// The unit's reaction times: the set-up and parameter answers, and an
// acknowledgement; its interval between frames when the tester asks for none.
constexpr milliseconds kSetupAnswerDelay{5};
constexpr milliseconds kParameterAnswerDelay{2};
constexpr milliseconds kAcknowledgeDelay{1};
constexpr milliseconds kDefaultFrameInterval{5};
}  // namespace tp20_timing

class Tp20Node final : public CanNode {
public:
    Tp20Node(Kwp2000UnitConfig config, std::shared_ptr<RequestLog> log);

    std::vector<TimedFrame> receive(const CanFrame& frame) override;

private:
    // Frames to send, with their delays after the frame received.
    using Frames = std::vector<TimedFrame>;

    Frames openChannel(const CanFrame& setup);
    Frames parameterAnswer() const;
    Frames dataFrame(const CanFrame& frame);
    Frames acknowledgeRequest();
    Frames acknowledgementFrom(uint8_t opcode);
    // The next message of the answer, `delay` from now.
    Frames startNextMessage(ProtocolDuration delay);
    // Frames of the current message up to the next one that wants an
    // acknowledgement, the first `delay` from now.
    Frames sendBlock(ProtocolDuration delay);
    void push(Frames& frames, ProtocolDuration delay, const CanFrame& frame) const;
    void push(Frames& frames, ProtocolDuration delay, std::initializer_list<uint8_t> data) const;
    void close();

    Kwp2000Unit unit_;
    const uint8_t destination_;

    // The channel.
    bool open_ = false;
    uint16_t testerIdentifier_ = 0;  // we send on it
    uint8_t testerBlockSize_ = 0x0F;
    ProtocolDuration frameInterval_{};
    bool foreignFrames_ = false;  // injected for the channel exchange itself

    // The tester's request coming in.
    std::vector<uint8_t> incoming_;
    uint8_t expectedSequence_ = 0;
    unsigned framesSinceAcknowledgement_ = 0;
    bool requestBroken_ = false;  // more frames than our block size without an acknowledgement
    bool lastRequestComplete_ = false;
    bool ignoringRequest_ = false;  // injected: no acknowledgement, no answer
    unsigned notReadyLeft_ = 0;
    bool answerStarted_ = false;

    // Our answer going out.
    std::deque<KwpSimAnswer> answers_;
    std::vector<uint8_t> payload_;
    size_t payloadSent_ = 0;
    uint8_t sendSequence_ = 0;
    bool awaitingAcknowledgement_ = false;
    bool foreignInAnswer_ = false;
    std::optional<uint8_t> abortAfterFirstFrame_;  // A4 or A8
};

}  // namespace hd::sim
