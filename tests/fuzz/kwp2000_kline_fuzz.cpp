// libFuzzer target: arbitrary bytes from the K-line as a KWP2000 unit's answer
// to receiveMessage (response-pending answers, wrong checksums, format bytes
// with any length included), then every answer reader on what was received.
//
// Build (clang only, in a build directory of its own):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//     -DHARMODYNE_WITH_QT=OFF -DHARMODYNE_SANITIZE=address,undefined -DHARMODYNE_FUZZ=ON
//   ninja -C build-fuzz kwp2000_kline_fuzz
// Run (new inputs go to the scratch folder; the kept corpus stays short):
//   mkdir -p /tmp/kwp2000-kline-corpus
//   build-fuzz/bin/kwp2000_kline_fuzz -max_total_time=600 /tmp/kwp2000-kline-corpus \
//     tests/fuzz/kwp2000_kline_corpus

#include <cstddef>
#include <cstdint>

#include "kwp2000_answers_fuzz.h"
#include "link/kwp2000/kwp2000_transport.h"
#include "support/scripted_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hd::LinkPort port;
    auto line = std::make_unique<hd::test::EchoingKLine>();
    line->unitBytes.assign(data, data + size);
    port.open(std::move(line));
    static hd::DiagSession session;
    if (hd::receiveMessage(port, session)) hd::fuzz::readEveryWay(session.kwpAnswers[0]);
    return 0;
}
