// libFuzzer target: arbitrary bytes as a long-coding description file (".lc"),
// read as the coding assistant reads it. It checks what the assistant relies
// on: bit rows name a bit from 0 to 7 and have a description, bit fields have
// items, and consecutive drop-downs of a byte differ in name; the sanitizers
// catch the rest.
//
// Build (clang only, in a build directory of its own):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//     -DHARMODYNE_WITH_QT=OFF -DHARMODYNE_SANITIZE=address,undefined -DHARMODYNE_FUZZ=ON
//   ninja -C build-fuzz long_coding_fuzz
// Run (new inputs go to the scratch folder; the kept corpus stays short):
//   mkdir -p /tmp/long-coding-corpus
//   build-fuzz/bin/long_coding_fuzz -max_total_time=600 /tmp/long-coding-corpus \
//     tests/fuzz/long_coding_corpus

#include <cstdlib>
#include <string_view>

#include "data/long_coding_file.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void checkRows(std::span<const hd::LongCodingRow> rows) {
    const hd::LongCodingRow* previous = nullptr;
    for (const hd::LongCodingRow& row : rows) {
        require(!row.name.empty());
        if (row.kind == hd::LongCodingRow::Kind::Bit) {
            require(row.bit <= 7 && row.name.size() == 1 && !row.description.empty());
            require(row.items.empty());
        } else {
            require(row.name.size() > 1 && !row.items.empty());
            require(!previous || previous->kind != row.kind || previous->name != row.name);
        }
        previous = &row;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const hd::LongCodingDescription description = hd::LongCodingDescription::parse(input);
    bool anyRows = false;
    for (size_t byte = 0; byte < 300; ++byte) {
        checkRows(description.rowsOf(byte));
        anyRows = anyRows || !description.rowsOf(byte).empty();
    }
    require(!anyRows || description.describesAnything());
    return 0;
}
