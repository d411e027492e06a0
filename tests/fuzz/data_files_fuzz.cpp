// libFuzzer target: arbitrary bytes as a data file (Codes.dat) and as a label
// file, read through the coded-text reader, the whole-file reader, the fault
// list and the label lookup, and as a part number naming a label file. It
// checks that every text holds only ASCII and the Polish letters, never more
// than a piece's worth, and that a label file is only ever found inside the
// label folder; the sanitizers catch the rest.
//
// Build (clang only, in a build directory of its own):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//     -DHARMODYNE_WITH_QT=OFF -DHARMODYNE_SANITIZE=address,undefined -DHARMODYNE_FUZZ=ON
//   ninja -C build-fuzz data_files_fuzz
// Run (new inputs go to the scratch folder; the kept corpus stays short):
//   mkdir -p /tmp/data-files-corpus
//   build-fuzz/bin/data_files_fuzz -max_total_time=600 /tmp/data-files-corpus \
//     tests/fuzz/data_files_corpus

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "data/coded_text_file.h"
#include "data/fault_texts.h"
#include "data/label_files.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Descrambled text: ASCII and the eighteen letters, a piece at most.
void checkText(std::string_view text, size_t pieceLimit) {
    size_t characters = 0;
    while (!text.empty()) {
        ++characters;
        if (static_cast<uint8_t>(text.front()) < 0x80) {
            require(text.front() != '\0');
            text.remove_prefix(1);
            continue;
        }
        const auto letters = hd::polishLetters();
        const auto letter =
            std::find_if(letters.begin(), letters.end(),
                         [&](const hd::PolishLetter& l) { return text.starts_with(l.utf8); });
        require(letter != letters.end());
        text.remove_prefix(letter->utf8.size());
    }
    require(characters <= pieceLimit);
}

// A program folder of this process, with one label file to find by its
// shortened name; removed when the fuzzer exits.
class ScratchProgramDir {
public:
    ScratchProgramDir()
        : path_(std::filesystem::temp_directory_path() /
                ("hd-data-fuzz-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_ / hd::kLabelFolder);
        std::ofstream(hd::measuringLabelPath("06A906032", path_));
    }
    ~ScratchProgramDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& programDir() {
    static const ScratchProgramDir dir;
    return dir.path();
}

std::filesystem::path writeInput(std::string_view name, std::string_view bytes) {
    const auto file = programDir() / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
}

void readAsDataFile(std::string_view input) {
    const auto file = writeInput(hd::kFaultTextsFile, input);
    for (std::string_view key :
         {input.substr(0, 5), std::string_view("00532"), std::string_view("1")})
        checkText(hd::lookupCodedText(key, file), hd::kCodedLinePieceLimit);

    std::vector<std::string> lines;
    require(hd::readCodedTextFile(lines, file));
    for (const std::string& line : lines)
        checkText(line, hd::kCodedLinePieceLimit);

    std::array<uint32_t, 20> codes{};
    std::array<uint8_t, 20> status{};
    for (size_t i = 0; i < input.size() && i < 40; ++i) {
        if (i % 2)
            status[i / 2] = static_cast<uint8_t>(input[i]);
        else
            codes[i / 2] = static_cast<uint8_t>(input[i]) * 257u;
    }
    hd::FaultReportLines report;
    const uint32_t count = input.empty() ? 0 : static_cast<uint8_t>(input[0]) % 25;
    hd::composeFaultList({count, codes, status, count % 2 == 1}, programDir(), report, true);
    require(report.size() <= 22);
}

void readAsLabelFile(std::string_view input) {
    const auto file = writeInput("Etykiety/label.ety", input);
    const uint32_t number = input.empty() ? 0 : static_cast<uint8_t>(input[0]);
    for (unsigned field = 0; field <= 10; ++field)
        checkText(hd::lookupLabel(number, field, file), hd::kLabelLinePieceLimit);
}

// The input as a part number: whatever it finds lies inside the label folder.
void nameLabelFile(std::string_view input) {
    const std::string_view identification = input.substr(0, 80);
    const hd::LabelFileMatch match = hd::findLabelFile(identification, programDir());
    require(!match.found || hd::isSafeLabelName(match.name));
    for (std::string_view suffix : {".adp", ".sel"}) {
        const auto path = hd::labelFilePath(identification, suffix, programDir());
        require(!path || path->parent_path() == programDir() / hd::kLabelFolder);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    readAsDataFile(input);
    readAsLabelFile(input);
    nameLabelFile(input);
    return 0;
}
