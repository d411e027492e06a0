#pragma once
// The Windows-1250 code page (Central European), in which units and the old
// data files send their texts; the program holds texts as UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace hd {

// The Unicode code point of one Windows-1250 byte; U+FFFD for the five codes
// the code page leaves unassigned (0x81, 0x83, 0x88, 0x90, 0x98).
char32_t windows1250CodePoint(uint8_t byte);

// Appends the UTF-8 form of one Windows-1250 byte, or of a run of them.
void appendWindows1250AsUtf8(std::string& out, uint8_t byte);
void appendWindows1250AsUtf8(std::string& out, std::string_view bytes);

}  // namespace hd
