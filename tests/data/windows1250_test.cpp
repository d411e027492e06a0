// The code-page table against glibc's own Windows-1250 converter.

#include "data/windows1250.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>

namespace hd {
namespace {

// glibc's conversion of one byte, or nothing when it refuses the byte.
std::optional<std::string> iconvUtf8(uint8_t byte) {
    // A new converter is opened and closed for every byte, so no conversion state is carried from
    // one byte to the next.
    const iconv_t converter = iconv_open("UTF-8", "CP1250");
    char in = static_cast<char>(byte);
    char out[8];
    char* inPtr = &in;
    char* outPtr = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    // One input byte is converted; the eight-byte buffer is larger than any single UTF-8
    // character, so a byte never fails for lack of output room.
    const size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    // iconv signals a refused byte with (size_t)-1; the test then expects the fixed three-byte
    // fallback sequence instead.
    if (result == static_cast<size_t>(-1)) return std::nullopt;
    return std::string(out, outPtr);
}

TEST(Windows1250, EveryByteMatchesTheSystemConverter) {
    // Byte 0 is left out of the comparison.
    for (int byte = 1; byte < 256; ++byte) {
        std::string ours;
        appendWindows1250AsUtf8(ours, static_cast<uint8_t>(byte));
        EXPECT_EQ(ours, iconvUtf8(static_cast<uint8_t>(byte)).value_or("\xEF\xBF\xBD")) << byte;
    }
}

TEST(Windows1250, PolishLettersOfARun) {
    std::string out = "x";
    // The string_view overload appends to what the string already holds, so the leading "x" must
    // survive ahead of the nine capitals and nine small letters.
    appendWindows1250AsUtf8(out, std::string_view("\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF"
                                                  "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF"));
    EXPECT_EQ(out, "xĄĆĘŁŃÓŚŹŻąćęłńóśźż");
}

}  // namespace
}  // namespace hd
