#pragma once
// The source form of a help content file ("VW.sys.txt" for "VW.sys") and the
// index rows it declares, from which the help database is built.
//
// UTF-8 text, one content line a line, written to the content file as it
// stands. Lines starting with "#" are comments. A line starting with "@"
// declares an index row for the entry of the topic line above it:
//
//   TEMAT - Odczyt kodów usterek
//   @ Volkswagen | Golf IV | 2001 | Silnik | 1.9 TDI
//   [Golf IV 1.9 TDI]
//   ...
//   [koniec]
//
// The values are make, model, year, control unit and engine, in the order of
// the index's columns. The compiler refuses a row whose make has another
// content file, or whose heading the program would not find in its own entry.

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datatool/data_file_kinds.h"

namespace hd::datatool {

// The six values of an index row, by HelpColumn.
using HelpIndexRow = std::array<std::string, 6>;

struct HelpSource {
    std::string values;  // the content file's seven-bit values, line feeds included
    struct DeclaredRow {
        HelpIndexRow row;
        size_t sourceLine;
        size_t topicLine;  // of the content file, from 1
    };
    std::vector<DeclaredRow> rows;
    std::string error;  // "line N: ..." when the source is malformed
};

HelpSource parseHelpSource(std::string_view content);

// The scrambled content file `fileName` ("VW.sys"), once every row is found
// in its own entry.
CompileResult compileHelpContent(const HelpSource& source, std::string_view fileName);

// Writes the index table of `rows` into the database `file`, through a
// temporary file beside it. Returns an error message, empty on success.
std::string writeHelpIndex(const std::filesystem::path& file, std::span<const HelpIndexRow> rows);

// The lines of a content file (empty when it cannot be read).
std::string decodeHelpContent(const std::filesystem::path& file);

}  // namespace hd::datatool
