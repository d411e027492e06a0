#pragma once
// CAN frames as the interface moves them: command 0x0E carries one out
// (identifier high, low, count, data), report 0xF1 brings one in, in the same
// layout. The transports on CAN build on these two conversions.

#include <optional>

#include "record/can_frame.h"
#include "record/diag_session.h"

namespace hd {

// The command packet that hands `frame` to the interface (at most 8 data bytes).
InterfacePacket canFrameCommand(const CanFrame& frame);

// The frame a received report carries. Nothing when it is another report, or
// its count is above 8 or above what the report holds.
std::optional<CanFrame> canFrameOf(const InterfacePacket& report);

}  // namespace hd
