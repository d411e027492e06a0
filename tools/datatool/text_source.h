#pragma once
// The plain source form of every data file: UTF-8 text, one entry a line, the
// key, a tab, and the text. Lines starting with "#" and empty lines are
// comments. In texts, "\n" stands for a line feed, "\r" for a carriage return
// and "\\" for a backslash.

#include <string>
#include <string_view>
#include <vector>

namespace hd::datatool {

struct SourceEntry {
    std::string key;
    std::string text;
    size_t line = 0;  // in the source, from 1
};

struct ParsedSource {
    std::vector<SourceEntry> entries;
    std::string error;  // "line N: ..." when the source is malformed
};

ParsedSource parseSource(std::string_view content);

// The source form of one entry, the inverse of what parseSource reads.
std::string sourceLine(std::string_view key, std::string_view text);

}  // namespace hd::datatool
