#include "link/isotp/frame_channel.h"

#include <algorithm>

#include "link/isotp/isotp_frames.h"
#include "link/port/can_frames.h"
#include "link/port/interface_framing.h"
#include "link/port/transfer_result.h"

namespace hd::isotp {

bool InterfaceFrameChannel::send(const CanFrame& frame) {
    // No purge: reports of other senders may already be waiting to be read.
    InterfacePacket packet = canFrameCommand(frame);
    const ProtocolDuration start = clock::now();
    return writePacket(port_, packet) == transfer::Ok && clock::now() - start <= kNAs;
}

std::optional<CanFrame> InterfaceFrameChannel::receive(ProtocolDuration deadline) {
    for (;;) {
        const int64_t timeoutMs = std::max<int64_t>(clock::msLeftUntil(deadline), 0);
        const ReportStatus status = receiveReport(port_, report_, timeoutMs);
        if (status == ReportStatus::None) return std::nullopt;
        if (status == ReportStatus::Received) {
            if (auto frame = canFrameOf(report_)) return frame;
        }
        // Past the deadline a stream of other reports is not waited through.
        if (timeoutMs == 0) return std::nullopt;
    }
}

}  // namespace hd::isotp
