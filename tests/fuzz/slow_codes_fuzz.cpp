// libFuzzer target: arbitrary bytes from the interface as its side of a
// slow-code run. The first byte picks the step (line set-up, reading, next
// code, clearing); the rest are the interface's reports, so that lengths,
// kinds, positions, digits and checksums reach the report reader. The protocol
// clock runs a million times faster: the 10 s wait for a report costs nothing
// and still applies.
//
// Build (clang only, in a build directory of its own):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//     -DHARMODYNE_WITH_QT=OFF -DHARMODYNE_SANITIZE=address,undefined -DHARMODYNE_FUZZ=ON
//   ninja -C build-fuzz slow_codes_fuzz
// Run (new inputs go to the scratch folder; the kept corpus stays short):
//   mkdir -p /tmp/slow-codes-corpus
//   build-fuzz/bin/slow_codes_fuzz -max_total_time=600 /tmp/slow-codes-corpus \
//     tests/fuzz/slow_codes_corpus

#include <array>
#include <cstdlib>

#include "link/port/clock.h"
#include "link/slow_codes/slow_codes.h"
#include "support/fake_backend.h"

namespace {

class IgnoringSink final : public hd::EventSink {
public:
    void postEvent(uint8_t) override {}
};

constexpr std::array<uint16_t, 4> kSteps{hd::SlowReadStart, hd::SlowReadCodes, hd::SlowReadCodes,
                                         hd::SlowClearCodes};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool fastClock = (hd::clock::setScale(1e6), true);
    (void)fastClock;
    if (size == 0) return 0;
    hd::test::FakeBackendLog log;
    auto backend = std::make_unique<hd::test::FakeBackend>(log);
    backend->queue(std::vector<uint8_t>(data + 1, data + size));
    hd::LinkPort port;
    port.open(std::move(backend));
    hd::DiagSession session;
    session.request = kSteps[data[0] % kSteps.size()];
    IgnoringSink events;
    hd::runSlowCodeRequest(port, session, events);
    // The digit count names a place in the four-digit buffer.
    if (session.slowDigitCount > session.slowDigits.size()) std::abort();
    return 0;
}
