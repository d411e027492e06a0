/*
 * Converts CAN frames to and from interface packets. canFrameCommand packs identifier high byte,
 * low byte, count and data into a CanFrame command, and canFrameOf unpacks a CanFrame report laid
 * out the same way, giving nothing for a report it cannot read whole.
 */
#include "link/port/can_frames.h"

#include <algorithm>
#include <array>
#include <span>

#include "link/port/interface_framing.h"

namespace hd {

InterfacePacket canFrameCommand(const CanFrame& frame) {
    // A count above the array's size is cut to it, so at most 8 data bytes go out.
    const size_t count = std::min<size_t>(frame.count, frame.data.size());
    std::array<uint8_t, 3 + 8> data{static_cast<uint8_t>(frame.identifier >> 8),
                                    static_cast<uint8_t>(frame.identifier),
                                    static_cast<uint8_t>(count)};
    std::copy_n(frame.data.begin(), count, data.begin() + 3);
    return makeCommand(command::CanFrame, std::span(data).first(3 + count));
}

std::optional<CanFrame> canFrameOf(const InterfacePacket& report) {
    // Identifier high, identifier low, count, then the data bytes.
    if (report.code() != report::CanFrame || report.length() < 2 + 3) return std::nullopt;
    // The length check above leaves held at 3 or more, so held - 3 cannot wrap.
    const size_t held = report.length() - 2u;
    CanFrame frame;
    // Only 16 bits of identifier travel, so higher bits never come back.
    frame.identifier = static_cast<uint32_t>(report.data(0) << 8 | report.data(1));
    frame.count = report.data(2);
    if (frame.count > frame.data.size() || frame.count > held - 3) return std::nullopt;
    for (size_t i = 0; i < frame.count; ++i)
        frame.data[i] = report.data(3 + i);
    return frame;
}

}  // namespace hd
