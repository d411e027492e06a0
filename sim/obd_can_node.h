#pragma once
// A simulated OBD-II unit on the CAN bus (ISO 15765-4): it takes single-frame
// requests on the functional identifier 0x7DF and on its physical request
// identifier, and answers through ISO-TP on its response identifier: a single
// frame, or a first frame that waits for the tester's flow control before the
// consecutive frames.

#include <memory>

#include "sim/can_node.h"
#include "sim/obd_unit.h"
#include "sim/request_log.h"

namespace hd::sim {

class ObdCanNode final : public CanNode {
public:
    // Requests are logged under the response identifier (0x7E8 ...).
    ObdCanNode(ObdUnitSetup setup, std::shared_ptr<RequestLog> log);
    std::vector<TimedFrame> receive(const CanFrame& frame) override;
    // (private state is the implementation's)
};

}  // namespace hd::sim
