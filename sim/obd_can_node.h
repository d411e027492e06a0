#pragma once
// A simulated OBD-II unit on the CAN bus (ISO 15765-4): it takes single-frame
// requests on the functional identifier 0x7DF and on its physical request
// identifier, and answers through ISO-TP on its response identifier: a single
// frame, or a first frame that waits for the tester's flow control before the
// consecutive frames. It also takes a request of several frames, answering
// the tester's first frame with its flow control.

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "link/isotp/isotp_receiver.h"
#include "link/isotp/isotp_sender.h"
#include "sim/can_node.h"
#include "sim/obd_unit.h"
#include "sim/request_log.h"

namespace hd::sim {

namespace obd_can_timing {
using std::chrono::milliseconds;
// The unit's reaction to the tester's first frame, the interval between its
// "wait" flow controls, and the least time between its own consecutive frames.
constexpr milliseconds kFlowControlDelay{1};
constexpr milliseconds kWaitInterval{100};
constexpr milliseconds kConsecutiveFrameGap{1};
}  // namespace obd_can_timing

class ObdCanNode final : public CanNode {
public:
    // Requests are logged under the response identifier (0x7E8 ...).
    ObdCanNode(ObdUnitSetup setup, std::shared_ptr<RequestLog> log);
    std::vector<TimedFrame> receive(const CanFrame& frame) override;

private:
    using Frames = std::vector<TimedFrame>;

    // The tester's flow control to our first frame: the next consecutive frames.
    Frames continueAnswer(const CanFrame& flowControl);
    // Our flow control to the tester's first frame, with the injected waits or overflow.
    void answerFirstFrame(Frames& frames);
    void takeRequest(const isotp::ReceivedMessage& received, Frames& frames);
    // The queued answer messages from `at` on, up to the first of several
    // frames, whose first frame waits for the tester's flow control.
    void sendQueued(ProtocolDuration at, Frames& frames);
    // The consecutive frames `sending_` has due from `at` on, with the injected faults.
    ProtocolDuration sendConsecutiveFrames(ProtocolDuration at, Frames& frames);
    void push(Frames& frames, ProtocolDuration at, const CanFrame& frame) const;

    ObdUnitSetup setup_;
    std::shared_ptr<RequestLog> log_;
    uint32_t requestIdentifier_;
    isotp::Receiver requests_;
    ProtocolDuration receivedAt_{};  // of the frame being answered

    // The answer going out.
    std::deque<TimedMessage> queued_;
    std::optional<isotp::Sender> sending_;  // a message of several frames
    unsigned consecutiveFramesSent_ = 0;
};

}  // namespace hd::sim
