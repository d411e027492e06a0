#pragma once
// A control unit on the simulated CAN bus. The interface hands it every frame
// the tester transmits; the node answers with frames that reach the tester as
// 0xF1 reports after their delays.

#include <vector>

#include "link/port/clock.h"
#include "record/can_frame.h"

namespace hd::sim {

struct TimedFrame {
    ProtocolDuration delay{};  // after the frame that caused it
    CanFrame frame;
};

class CanNode {
public:
    virtual ~CanNode() = default;
    virtual std::vector<TimedFrame> receive(const CanFrame& frame) = 0;
};

}  // namespace hd::sim
