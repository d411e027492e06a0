/*
 * Finds and reads the label files of a control unit. Every path is built only after trimBlanks and
 * isSafeLabelName have passed the identification, so the name goes under the label folder as it
 * stands. findLabelFile tries ever shorter prefixes of that name, while labelFilePath takes it
 * whole. lookupLabel scans a file piece by piece and descrambles the first piece that starts with
 * the "number,field" key. The description helpers fall back to the quantity name, and the
 * selection helpers turn a ".sel" file into codes and element numbers.
 */
#include "data/label_files.h"

#include <charconv>
#include <system_error>

#include "data/coded_text_file.h"

namespace hd {

namespace {

// Shorter names than this never name an ".ety" file.
constexpr size_t kShortestMeasuringLabelName = 9;
// Far longer than any part number; bounds the shortening loop on odd input.
constexpr size_t kLongestLabelName = 64;

constexpr std::string_view kMissingLabel = "-";

// The error_code overload makes a path that cannot be examined count as no file instead of
// throwing.
bool isFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// "-" is what lookupLabel returns when it finds nothing, so it counts the same as an empty label.
bool isMissing(std::string_view label) {
    return label.empty() || label == kMissingLabel;
}

}  // namespace

std::string trimBlanks(std::string_view text) {
    // Like the identification fields themselves: blanks and control bytes at
    // either end are padding.
    const auto isPadding = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    // Bytes 0x80 and up are not padding because of the unsigned cast, so only ASCII blanks and
    // control bytes are trimmed.
    while (!text.empty() && isPadding(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isPadding(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

bool isSafeLabelName(std::string_view name) {
    if (name.empty() || name.size() > kLongestLabelName) return false;
    for (char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

std::filesystem::path measuringLabelPath(std::string_view name,
                                         const std::filesystem::path& programDir) {
    return programDir / kLabelFolder / (std::string(name) + ".ety");
}

LabelFileMatch findLabelFile(std::string_view identification,
                             const std::filesystem::path& programDir) {
    std::string name = trimBlanks(identification);
    if (!isSafeLabelName(name)) return {};
    // The loop tries names down to 9 characters, and the first file found, which is the longest
    // match, wins. For example, "038906019FR" tries "038906019FR.ety", then "038906019F.ety", then
    // "038906019.ety".
    for (; name.size() >= kShortestMeasuringLabelName; name.pop_back()) {
        if (isFile(measuringLabelPath(name, programDir))) return {true, name};
    }
    return {};
}

std::optional<std::filesystem::path> labelFilePath(std::string_view identification,
                                                   std::string_view suffix,
                                                   const std::filesystem::path& programDir) {
    const std::string name = trimBlanks(identification);
    if (!isSafeLabelName(name)) return std::nullopt;
    std::filesystem::path path = programDir / kLabelFolder / (name + std::string(suffix));
    if (!isFile(path)) return std::nullopt;
    return path;
}

std::string lookupLabel(uint32_t number, unsigned field, const std::filesystem::path& file) {
    // Only single-digit fields are looked up; any larger field gives "-" without opening the file.
    if (field > 9) return std::string(kMissingLabel);
    // For number 5 and field 2 the key is "5,2", so the text starts at offset 4.
    const std::string key = std::to_string(number) + "," + std::to_string(field);
    LinePieceReader reader(file, kLabelLinePieceLimit);
    while (const auto piece = reader.next()) {
        // Key, field digit and one separator byte precede the text.
        if (piece->starts_with(key))
            return descrambleText(*piece, key.size() + 1, reader.runningLength());
    }
    return std::string(kMissingLabel);
}

std::string extractWord(std::string_view text, unsigned n, char separator) {
    if (n == 0) return {};
    // extractWord("a#b#c", 2, '#') drops "a#" and returns "b". When n goes past the last
    // separator, the loop breaks and the rest ("c") is returned.
    for (unsigned field = 1; field < n; ++field) {
        const size_t end = text.find(separator);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return std::string(text.substr(0, text.find(separator)));
}

BlockFieldDescription blockFieldDescription(std::string_view labelText,
                                            std::string_view quantityName) {
    // A label without '#' gives the whole text as both description and hint, because field 2 then
    // falls back to what follows the last separator.
    BlockFieldDescription result{extractWord(labelText, 1, '#'), extractWord(labelText, 2, '#')};
    // The search resumes one past the single newline just written.
    for (size_t at = result.hint.find("\\n"); at != std::string::npos;
         at = result.hint.find("\\n", at + 1))
        result.hint.replace(at, 2, "\n");
    if (isMissing(result.description)) result.description = quantityName;
    return result;
}

std::string adaptationFieldDescription(std::string_view labelText, std::string_view quantityName) {
    return std::string(isMissing(labelText) ? quantityName : labelText);
}

TestSelection readTestSelection(const std::filesystem::path& file) {
    TestSelection selection;
    // On a failed read, all three vectors stay empty.
    if (!readCodedTextFile(selection.lines, file)) return selection;
    for (const std::string& line : selection.lines) {
        // "1,5 Lamp" gives code "1,5" and description "1. Lamp". A line without a blank becomes
        // its own code, with an empty description, and is still numbered.
        const size_t blank = line.find(' ');
        const std::string description = blank == std::string::npos ? "" : line.substr(blank + 1);
        selection.codes.push_back(line.substr(0, blank));
        selection.descriptions.push_back(std::to_string(selection.descriptions.size() + 1) + ". " +
                                         description);
    }
    return selection;
}

uint32_t selectedElementNumber(std::string_view code) {
    const auto number = [](std::string_view part) -> uint32_t {
        // Empty text, any stray character or a value above 0xFFFF gives 0.
        const std::string digits = trimBlanks(part);
        uint32_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size() && value <= 0xFFFF
                   ? value
                   : 0;
    };
    const size_t comma = code.find(',');
    // "3" gives 768 and "1,5" gives 261.
    if (comma == std::string_view::npos) return 256 * number(code);
    return 256 * number(code.substr(0, comma)) + number(code.substr(comma + 1));
}

}  // namespace hd
