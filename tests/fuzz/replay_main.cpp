// Runs a fuzz target once on each input it is given, without libFuzzer, so
// that any compiler and sanitizer can replay a corpus:
//   values_fuzz_replay tests/fuzz/values_corpus [more folders or files]
// Each folder gives its files in name order. The input's path goes to
// standard error before the target runs, so a crash names its input. Exits
// nonzero when a path cannot be read or nothing was replayed; a failing input
// ends the process as the target or the sanitizer ends it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Defined only by the targets that set something up once.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// The files of a folder in name order, or the path itself; nothing when the
// path is missing or the folder cannot be listed.
std::optional<std::vector<fs::path>> inputsOf(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return std::nullopt;
    if (!fs::is_directory(path, error)) return std::vector{path};
    std::vector<fs::path> files;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end;
         entry.increment(error))
        if (!entry->is_directory()) files.push_back(entry->path());
    if (error) return std::nullopt;
    std::sort(files.begin(), files.end());
    return files;
}

// Runs the target on the file's bytes, in a buffer of exactly their size so
// that the sanitizers see a read past the end. False when it cannot be read.
bool replay(const fs::path& file) {
    std::fprintf(stderr, "Replaying %s\n", file.c_str());
    std::ifstream stream(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)),
                                  std::istreambuf_iterator<char>());
    if (!stream.is_open() || stream.bad()) {
        std::fprintf(stderr, "Cannot read %s\n", file.c_str());
        return false;
    }
    const auto data = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.get());
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    size_t replayed = 0;
    bool allRead = true;
    for (int i = 1; i < argc; ++i) {
        const auto inputs = inputsOf(argv[i]);
        if (!inputs) {
            std::fprintf(stderr, "Cannot read %s\n", argv[i]);
            allRead = false;
            continue;
        }
        for (const fs::path& file : *inputs) {
            if (replay(file))
                ++replayed;
            else
                allRead = false;
        }
    }
    std::fprintf(stderr, "Replayed %zu inputs\n", replayed);
    return allRead && replayed > 0 ? 0 : 1;
}
