// libFuzzer target: arbitrary sequences of CAN frames, as the interface
// reports them, to receiveTpMessages (acknowledgements, pending and split
// answers, channel tests, breaks, frames of other units, reports with a wrong
// checksum or a count above what they hold), then every answer reader on the
// first slot.
//
// Input: frames one after the other, each a head byte and its data bytes. Head
// bits 0-3: the count (0 to 15; a count above 8 makes the report carry 8 data
// bytes and still claim the count); bit 4: another unit's identifier; bit 5: a
// wrong checksum; bit 6: the report holds one data byte less than its count.
//
// Build as tests/fuzz/kwp2000_kline_fuzz.cpp says, target tp20_fuzz; run:
//   mkdir -p /tmp/tp20-corpus
//   build-fuzz/bin/tp20_fuzz -max_total_time=600 /tmp/tp20-corpus tests/fuzz/tp20_corpus

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kwp2000_answers_fuzz.h"
#include "link/kwp2000/tp20_transport.h"
#include "support/scripted_lines.h"

namespace {

std::vector<uint8_t> reports(const uint8_t* data, size_t size) {
    std::vector<uint8_t> stream;
    size_t at = 0;
    while (at < size) {
        const uint8_t head = data[at++];
        const uint8_t count = head & 0x0F;
        size_t carried = std::min<size_t>({count, 8, size - at});
        if ((head & 0x40) && carried > 0) --carried;
        const uint16_t identifier = (head & 0x10) ? 0x5A0 : 0x300;
        std::vector<uint8_t> report{static_cast<uint8_t>(carried + 5), 0xF1,
                                    static_cast<uint8_t>(identifier >> 8),
                                    static_cast<uint8_t>(identifier), count};
        report.insert(report.end(), data + at, data + at + carried);
        at += carried;
        uint8_t sum = hd::packetChecksum(report);
        if (head & 0x20) sum ^= 0x5A;
        report.push_back(sum);
        stream.insert(stream.end(), report.begin(), report.end());
    }
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The transport's waits (2 ms before an acknowledgement ...) take next to no real
    // time; protocol time still fits its 64 bits for days.
    hd::clock::setScale(1e4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hd::LinkPort port;
    auto bus = std::make_unique<hd::test::ScriptedCanBus>(
        [](const hd::CanFrame&) { return std::vector<std::vector<uint8_t>>{}; });
    bus->queue(reports(data, size));
    port.open(std::move(bus));
    static hd::DiagSession session;
    session.canChannel.receiveIdentifier = 0x300;
    session.canChannel.transmitIdentifier = 0x740;
    const int result = hd::receiveTpMessages(port, session, 0x5A);
    if (result < -3 || result > 3) std::abort();
    hd::fuzz::readEveryWay(session.kwpAnswers[0]);
    return 0;
}
