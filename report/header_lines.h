#pragma once
// The printout's four header lines, kept in section "Nagłówek" of the
// configuration file.

#include <QString>
#include <array>
#include <optional>

namespace hd {

using PrintoutHeader = std::array<QString, 4>;

// Empty lines for keys that are not there.
PrintoutHeader readHeaderLines();
// Writes the lines that are not empty; an empty one keeps its stored text.
// Why the configuration file was not written, in words for the user; nothing
// when it was. Lines that could not be written (a read-only file) are kept
// for readHeaderLines() until the program ends.
std::optional<QString> writeHeaderLines(const PrintoutHeader& lines);

}  // namespace hd
