#include "sim/kline_unit_timing.h"

#include <algorithm>

namespace hd::sim {

void KLineUnitTiming::pause(ProtocolDuration duration) {
    lineTime_ += duration;
    line_.pause(lineTime_ - clock::now());
}

void KLineUnitTiming::transmit(uint8_t byte) {
    // The byte reaches the tester when its stop bit has gone out; if the
    // unit's thread was held up, that is later, and the tester's time to
    // answer counts from then.
    pause(kKLineByteTime);
    lineTime_ = std::max(lineTime_, clock::now());
    line_.send(byte);
}

std::optional<uint8_t> KLineUnitTiming::receiveWithin(ProtocolDuration window) {
    // Bytes reach the unit through the interface's thread; one that arrived in
    // time may be handed over a little later, so the unit looks a while longer
    // and judges by the arrival.
    return receiveWithin(
        window, std::chrono::duration_cast<ProtocolDuration>(kHandOverGrace * clock::scale()));
}

std::optional<uint8_t> KLineUnitTiming::receiveWithin(ProtocolDuration window,
                                                      ProtocolDuration handOver) {
    const ProtocolDuration end = lineTime_ + window;
    const auto byte = line_.receive(end + handOver - clock::now());
    if (!byte) return std::nullopt;
    // A byte that came after the window is too late, however soon the unit
    // looked; it is gone from the line all the same.
    const ProtocolDuration arrival = line_.lastReceivedAt();
    if (arrival > end) return std::nullopt;
    lineTime_ = std::max(lineTime_, arrival);
    return byte;
}

}  // namespace hd::sim
