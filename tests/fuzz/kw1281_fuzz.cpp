// libFuzzer target: arbitrary bytes from the K-line as a KW1281 unit's side of
// every service in turn (its blocks, and the complements of the tester's
// bytes), so that lengths, titles, short blocks and stray bytes reach every
// block reader. The protocol clock runs a million times faster: the waits of
// the protocol cost nothing and its time-outs still apply.
//
// Build (clang only, in a build directory of its own):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//     -DHARMODYNE_WITH_QT=OFF -DHARMODYNE_SANITIZE=address,undefined -DHARMODYNE_FUZZ=ON
//   ninja -C build-fuzz kw1281_fuzz
// Run (new inputs go to the scratch folder; the kept corpus stays short):
//   mkdir -p /tmp/kw1281-corpus
//   build-fuzz/bin/kw1281_fuzz -max_total_time=600 /tmp/kw1281-corpus tests/fuzz/kw1281_corpus

#include <cstddef>
#include <cstdint>

#include "link/kw1281/kw1281_services.h"
#include "support/scripted_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool fastClock = (hd::clock::setScale(1e6), true);
    (void)fastClock;
    hd::LinkPort port;
    auto line = std::make_unique<hd::test::EchoingKLine>();
    line->unitBytes.assign(data, data + size);
    port.open(std::move(line));
    static hd::DiagSession session;
    session.blockRequest[1] = 1;
    using Service = int (*)(hd::LinkPort&, hd::DiagSession&);
    for (Service service :
         {hd::kw1281ReadIdentification, hd::kw1281ReadExtendedIdentification,
          hd::kw1281ReadFaultCodes, hd::kw1281ClearFaultCodes, hd::kw1281ReadMeasuringBlock,
          hd::kw1281ReadBasicSetting, hd::kw1281ReadReadiness, hd::kw1281Login,
          hd::kw1281WriteCoding, hd::kw1281OutputTest, hd::kw1281ReadAdaptation,
          hd::kw1281TestAdaptation, hd::kw1281SaveAdaptation, hd::kw1281SingleReading}) {
        // Services go on after a failure, so that each one sees the bytes left.
        service(port, session);
    }
    return 0;
}
