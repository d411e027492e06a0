// libFuzzer target: the help content reader. The input's first byte chooses
// how the rest is read: even, its later bytes are scrambled first, so that
// the fuzzer's own text reaches the topic, vehicle and drawing phases; odd,
// they are read as the content file's raw bytes. Before the content comes one
// line "topic marker|heading". Every line drawn is cut into its parts and its
// picture name checked; the target checks that lines keep within 999
// characters, that text parts add up to the line without the marks, and that
// a picture path never leads out of the picture folder; the sanitizers catch
// the rest.
//
// Build (clang only, in a build directory of its own):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//     -DHARMODYNE_WITH_QT=OFF -DHARMODYNE_SANITIZE=address,undefined -DHARMODYNE_FUZZ=ON
//   ninja -C build-fuzz help_content_fuzz
// Run (new inputs go to the scratch folder; the kept corpus stays short):
//   mkdir -p /tmp/help-content-corpus
//   build-fuzz/bin/help_content_fuzz -max_total_time=600 /tmp/help-content-corpus \
//     tests/fuzz/help_content_corpus

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "data/help_content_file.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

size_t characters(std::string_view utf8) {
    size_t count = 0;
    for (char c : utf8)
        count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return count;
}

void checkLine(const std::string& line, std::string_view heading) {
    require(characters(line) <= hd::kHelpLineLimit);
    hd::vehicleLineMatches(line, heading);
    const hd::HelpLine parsed = hd::parseHelpLine(line);
    if (parsed.picture) {
        require(parsed.parts.empty());
        if (const auto path = hd::helpPictureRelativePath(*parsed.picture)) {
            require(!path->empty() && path->front() != '/');
            require(path->find("/../") == std::string::npos && !path->starts_with("../") &&
                    !path->ends_with("/..") && *path != "..");
        }
        return;
    }
    require(!parsed.parts.empty());
    size_t partLength = 0;
    for (const hd::HelpTextPart& part : parsed.parts)
        partLength += part.text.size();
    require(partLength <= line.size());
    require(parsed.marked || partLength == line.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool raw = data[0] % 2 == 1;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string_view query = input.substr(0, lineEnd);
    input.remove_prefix(std::min(lineEnd + 1, input.size()));
    const size_t bar = std::min(query.find('|'), query.size());
    const std::string_view topic = query.substr(0, bar);
    const std::string heading =
        hd::helpHeading(query.substr(std::min(bar + 1, query.size())), "", "", "", "");

    std::istringstream content(raw ? std::string(input) : hd::scrambleHelpValues(input));
    size_t drawn = 0;
    const auto vehicleLine =
        hd::readHelpEntry(content, topic, heading, [&](const std::string& line) {
            checkLine(line, heading);
            return ++drawn < 2000;
        });
    require(vehicleLine || drawn == 0);
    return 0;
}
