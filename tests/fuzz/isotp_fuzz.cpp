// libFuzzer target: arbitrary sequences of CAN frames, with time passing
// between them, to the ISO-TP receiver (single, first, consecutive and flow
// control frames of several senders interleaved, frames of other identifiers,
// counts above 8, broken control information, consecutive frames late), and
// the same frames to a sender that waits for its flow control. It checks what
// comes out: whole messages of a listened sender within 1..4095 bytes, flow
// controls to the mapped identifier, and no more frames sent than the message
// needs.
//
// Input: frames one after the other, each a head byte and its data bytes. Head
// bits 0-3: the count (0 to 15; above 8 the frame carries 8 bytes and still
// claims the count); bits 4-5: the identifier (0x7E8, 0x7E9, 0x7EF, 0x7DF);
// bit 6: 600 ms pass before the frame; bit 7: 1 ms passes.
//
// Build as tests/fuzz/kwp2000_kline_fuzz.cpp says, target isotp_fuzz; run:
//   mkdir -p /tmp/isotp-corpus
//   build-fuzz/bin/isotp_fuzz -max_total_time=600 /tmp/isotp-corpus tests/fuzz/isotp_corpus

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/isotp/isotp_receiver.h"
#include "link/isotp/isotp_sender.h"

namespace {

using namespace hd::isotp;
using std::chrono::milliseconds;

constexpr uint32_t kIdentifiers[] = {0x7E8, 0x7E9, 0x7EF, 0x7DF};
constexpr size_t kRequestLength = 30;  // a first frame and four consecutive frames

bool listened(uint32_t identifier) {
    return identifier >= 0x7E8 && identifier <= 0x7EF;
}

void check(bool holds) {
    if (!holds) std::abort();
}

void checkOutput(const ReceiverOutput& out) {
    for (const ReceivedMessage& message : out.messages)
        check(listened(message.source) && !message.bytes.empty() &&
              message.bytes.size() <= kMaxMessageSize);
    for (const ReceiveProblem& problem : out.problems)
        check(listened(problem.source));
    for (const hd::CanFrame& flowControl : out.flowControls)
        check(flowControl.identifier >= 0x7E0 && flowControl.identifier <= 0x7E7 &&
              flowControl.count == kFrameSize && flowControl.data[0] == 0x30);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Receiver receiver({[](uint32_t source) -> std::optional<uint32_t> {
                           if (!listened(source)) return std::nullopt;
                           return source - 8;
                       },
                       2, 0});
    const std::vector<uint8_t> request(kRequestLength, 0x01);
    Sender sender({0x7E0, 0x7E8, {}}, request, {});
    hd::ProtocolDuration now{};
    unsigned framesSent = 0;
    size_t at = 0;
    while (at < size) {
        const uint8_t head = data[at++];
        if (head & 0x40) now += milliseconds(600);
        if (head & 0x80) now += milliseconds(1);
        hd::CanFrame frame;
        frame.identifier = kIdentifiers[head >> 4 & 0x03];
        frame.count = head & 0x0F;
        const size_t carried = std::min<size_t>({frame.count, frame.data.size(), size - at});
        std::copy_n(data + at, carried, frame.data.begin());
        at += carried;

        checkOutput(receiver.take(frame, now));
        checkOutput(receiver.expire(now));
        if (const auto deadline = receiver.nextDeadline()) check(*deadline > now);

        sender.expire(now);
        sender.take(frame, now);
        while (const auto sent = sender.nextFrame(std::max(now, sender.wakeAt()))) {
            check(sent->identifier == 0x7E0 && sent->count == kFrameSize);
            check(++framesSent <= 1 + (kRequestLength - kFirstFramePayload + 6) / 7);
        }
    }
    return 0;
}
