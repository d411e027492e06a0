#pragma once
// Label files: unit-specific descriptions of measuring-block fields (".ety") and
// adaptation fields (".adp"), the selectable output tests (".sel") and the
// long-coding descriptions (".lc"), all in the folder "Etykiety" beside the
// program and named after the unit's identification (part) number.
//
// That number comes from the control unit, so it is outside input: only a name
// made of letters, digits, blanks, "-" and "." can name a label file, which keeps
// every file the program opens inside "Etykiety".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hd {

inline constexpr std::string_view kLabelFolder = "Etykiety";

// The identification number without surrounding blanks.
std::string trimBlanks(std::string_view text);

// True when `name` is non-empty and every character may be part of a part number.
bool isSafeLabelName(std::string_view name);

struct LabelFileMatch {
    bool found = false;
    std::string name;  // file name without ".ety"
};

// Finds the ".ety" file of a unit: the trimmed identification number, shortened
// one character at a time while it has at least 9 characters.
LabelFileMatch findLabelFile(std::string_view identification,
                             const std::filesystem::path& programDir);

// The existing file "Etykiety/" + trimmed identification + `suffix` (".adp",
// ".sel", "30byte.lc"); nothing when it is missing or the name is unsafe.
std::optional<std::filesystem::path> labelFilePath(std::string_view identification,
                                                   std::string_view suffix,
                                                   const std::filesystem::path& programDir);

// The path of the ".ety" file that findLabelFile named.
std::filesystem::path measuringLabelPath(std::string_view name,
                                         const std::filesystem::path& programDir);

// The text of the first line keyed with exactly `number` and `field`, or "-"
// when the file is missing or has no such line.
std::string lookupLabel(uint32_t number, unsigned field, const std::filesystem::path& file);

// Field n (from 1) of `text` split at `separator`; with fewer separators, what
// follows the last one. n = 0 has no field and gives the empty text.
std::string extractWord(std::string_view text, unsigned n, char separator);

struct BlockFieldDescription {
    std::string description;
    std::string hint;
};

// The description and hint of a measuring-block field from its label text
// ("description#hint", "\n" in the hint for a line break); a missing label
// ("-" or empty) leaves the quantity name.
BlockFieldDescription blockFieldDescription(std::string_view labelText,
                                            std::string_view quantityName);

// The description of an adaptation field from its label text.
std::string adaptationFieldDescription(std::string_view labelText, std::string_view quantityName);

// The elements a unit offers to the selective output test, from its ".sel"
// file: each line is the element code "H,L", a blank and the description.
struct TestSelection {
    std::vector<std::string> lines;         // as read
    std::vector<std::string> codes;         // the part before the first blank
    std::vector<std::string> descriptions;  // the part after it, numbered "1. ", "2. " ...
};

// Empty when the file is missing or cannot be read.
TestSelection readTestSelection(const std::filesystem::path& file);

// The element number 256·H + L of a code "H,L"; a part that is not a decimal
// number counts as 0.
uint32_t selectedElementNumber(std::string_view code);

}  // namespace hd
