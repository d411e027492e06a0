#pragma once
// Where ISO-TP meets the bus: single CAN frames out and in. The interface's
// CAN frame command and report are the production channel; tests may put
// frames in and take them out directly.

#include <optional>

#include "link/port/clock.h"
#include "link/port/link_port.h"
#include "record/can_frame.h"
#include "record/diag_session.h"

namespace hd::isotp {

class FrameChannel {
public:
    virtual ~FrameChannel() = default;
    // Hands a frame to the bus; false when it did not get out.
    virtual bool send(const CanFrame& frame) = 0;
    // The next frame that arrives before `deadline` (protocol time); nothing
    // when none came.
    virtual std::optional<CanFrame> receive(ProtocolDuration deadline) = 0;
};

// Through the interface: command 0x0E out, report 0xF1 in, DTR inactive. A
// frame whose command the interface has not taken within N_As counts as not
// sent; a report that is corrupt or of another kind is skipped.
class InterfaceFrameChannel final : public FrameChannel {
public:
    explicit InterfaceFrameChannel(LinkPort& port) : port_(port) {}
    // Drops the reports not yet read: answers that came too late for the last request.
    void discardWaiting() { port_.purge(); }
    bool send(const CanFrame& frame) override;
    std::optional<CanFrame> receive(ProtocolDuration deadline) override;

private:
    LinkPort& port_;
    InterfacePacket report_;
};

}  // namespace hd::isotp
