// libFuzzer target: arbitrary bytes as a saved report file. It checks that
// every text the reader gives is UTF-8 within its line limit; the sanitizers
// catch the rest.
//
// Build (clang only, in a build directory of its own):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//     -DHARMODYNE_WITH_QT=OFF -DHARMODYNE_SANITIZE=address,undefined -DHARMODYNE_FUZZ=ON
//   ninja -C build-fuzz report_file_fuzz
// Run (new inputs go to the scratch folder; the kept corpus stays short):
//   mkdir -p /tmp/report-file-corpus
//   build-fuzz/bin/report_file_fuzz -max_total_time=600 /tmp/report-file-corpus \
//     tests/fuzz/report_file_corpus

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report_file/report_file.h"

namespace {

// The number of characters of valid UTF-8; SIZE_MAX when it is not valid.
size_t utf8Characters(std::string_view text) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++characters) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;  // a byte that cannot start a character
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead < 0xE0)
            length = 2;
        else if (lead >= 0xE0 && lead < 0xF0)
            length = 3;
        else if (lead >= 0xF0 && lead < 0xF5)
            length = 4;
        if (length == 0 || i + length > text.size()) return SIZE_MAX;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return SIZE_MAX;
        i += length;
    }
    return characters;
}

void checkText(const std::string& text, size_t limit) {
    if (utf8Characters(text) > limit) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const hd::ReportContent content = hd::parseReportFile(bytes);
    for (const std::string* value :
         {&content.date, &content.make, &content.registration, &content.mileage, &content.unit,
          &content.workshopCode, &content.coding})
        checkText(*value, hd::kReportInfoLineLimit);
    for (const std::string& line : content.faultLines)
        checkText(line, hd::kReportFaultLineLimit);
    return 0;
}
