#pragma once
// The printout's four header lines, kept in section "Nagłówek" of the
// configuration file.

#include <QString>
#include <array>

namespace hd {

using PrintoutHeader = std::array<QString, 4>;

// Empty lines for keys that are not there.
PrintoutHeader readHeaderLines();
// Writes the lines that are not empty; an empty one keeps its stored text.
// False when the configuration file cannot be written.
bool writeHeaderLines(const PrintoutHeader& lines);

}  // namespace hd
