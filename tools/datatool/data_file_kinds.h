#pragma once
// The kinds of data file the program reads, told apart by their extension, and
// how each turns source entries into file bytes and back.
//
//   .dat        keyed coded text: key, a blank, the scrambled text
//   .ety .adp   labels: "block,field" (e.g. "12,1"), a comma, the scrambled text
//   .sel        keyless coded text; an entry "high,low<TAB>text" is the line
//               "high,low text"
//   .lc         plain text; an entry "byte,bits<TAB>text" is "LC,byte,bits,text"
//   .sys        a help content file, from a source of its own (help_source.h)

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "tools/datatool/text_source.h"

namespace hd::datatool {

enum class DataFileKind { CodedTexts, Labels, TestSelection, LongCoding, HelpContent };

std::optional<DataFileKind> kindOfFile(const std::filesystem::path& file);

struct CompileResult {
    std::string bytes;
    std::string error;  // "line N: ..." naming the source line, empty on success
};

// For every kind but HelpContent, which has a source of its own.
CompileResult compileEntries(DataFileKind kind, std::span<const SourceEntry> entries);

// The source form of a data file (empty when it cannot be read).
std::string decodeFile(DataFileKind kind, const std::filesystem::path& file);

}  // namespace hd::datatool
