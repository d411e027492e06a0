/*
 * Turns the answers of a recording into rows of a semicolon-separated table. The free functions
 * quote cells, format seconds and rewrite decimal numbers with a comma. CsvRecording remembers the
 * block number and the current heading row, so rows opens a section only when one is needed. Each
 * call returns text for the caller to append.
 */
#include "recording/recording_csv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace hd {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kTimeHeading = "Czas [s]";
constexpr std::string_view kBlockCell = "Numer bloku";

std::string csvCell(std::string_view text) {
    // Text without a separator, quote or line break stays as it is. Otherwise each quote is
    // doubled and the whole text is quoted, so a"b becomes "a""b".
    if (text.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// "-12", "3.5", "0,25": digits with at most one decimal mark between them.
bool isDecimalNumber(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    const size_t mark = text.find_first_of(".,");
    if (mark == std::string_view::npos) return isDigits(text);
    // Both sides of the mark must hold digits, so "3.", ".5" and "1.2.3" are not numbers.
    return isDigits(text.substr(0, mark)) && isDigits(text.substr(mark + 1));
}

bool isBlank(std::string_view text) {
    return text.empty() || text == "-";
}

// The description and unit of value `index` (from 0): "Obroty silnika [/min]".
std::string valueHeading(const RecordedValue& value, size_t index) {
    std::string heading =
        isBlank(value.description) ? std::to_string(index + 1) : value.description;
    if (!isBlank(value.unit)) heading += " [" + value.unit + "]";
    return heading;
}

}  // namespace

std::string csvRow(std::span<const std::string> cells) {
    std::string row;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) row += ';';
        row += csvCell(cells[i]);
    }
    return row += kLineEnd;
}

std::string csvSeconds(double seconds) {
    // A negative or non-finite time is written as 0, and three fixed decimals round 12.3456 to
    // "12,346".
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    std::array<char, 32> digits{};
    const auto result =
        std::to_chars(digits.begin(), digits.end(), seconds, std::chars_format::fixed, 3);
    std::string text(digits.data(), result.ptr);
    std::ranges::replace(text, '.', ',');
    return text;
}

std::string csvValue(std::string_view text) {
    const std::string_view number = trimmed(text);
    // Text that is not a number comes back untrimmed, while " 3.5 " becomes "3,5".
    if (!isDecimalNumber(number)) return std::string(text);
    std::string value(number);
    std::ranges::replace(value, '.', ',');
    return value;
}

std::string CsvRecording::title(const RecordingHeader& header) {
    const std::string cells[] = {recordingTitle(header)};
    // The title is a single-cell row, quoted only if it holds a semicolon or quote because oneLine
    // has removed its line breaks. The extra line end makes the empty line after it.
    return std::string(kByteOrderMark) + csvRow(cells) + std::string(kLineEnd);
}

void CsvRecording::beginBlock(int blockNumber) {
    block_ = blockNumber;
    sectionOpen_ = false;
}

std::string CsvRecording::sample(double seconds, std::span<const RecordedValue> values) {
    std::vector<std::string> headings{std::string(kTimeHeading)}, texts;
    for (size_t i = 0; i < values.size(); ++i) {
        headings.push_back(valueHeading(values[i], i));
        texts.push_back(values[i].text);
    }
    return rows(seconds, std::move(headings), texts);
}

std::string CsvRecording::rawSample(double seconds, std::span<const std::string> texts) {
    std::vector<std::string> headings{std::string(kTimeHeading)};
    for (size_t i = 0; i < texts.size(); ++i)
        headings.push_back(std::to_string(i + 1));
    return rows(seconds, std::move(headings), texts);
}

std::string CsvRecording::rows(double seconds, std::vector<std::string> headings,
                               std::span<const std::string> values) {
    std::string text;
    // A section opens after beginBlock or when the heading row differs from the last one. The
    // title's empty line already comes before the first section, so only later sections get an
    // empty line here.
    if (!sectionOpen_ || headings != headings_) {
        if (!firstSection_) text += kLineEnd;
        const std::string blockCells[] = {std::string(kBlockCell), std::to_string(block_)};
        text += csvRow(blockCells);
        text += csvRow(headings);
        headings_ = std::move(headings);
        sectionOpen_ = true;
        firstSection_ = false;
    }
    std::vector<std::string> cells{csvSeconds(seconds)};
    for (const std::string& value : values)
        cells.push_back(csvValue(value));
    return text += csvRow(cells);
}

}  // namespace hd
