/*
 * Builds the rows of a long-coding description, grouped by byte index. read loads at most one byte
 * over the size limit and refuses anything larger. parse strips a byte-order mark and carriage
 * returns and hands each line to addLine. addLine either appends a bit row or adds an item to a
 * bit-field row in the map bytes_. rowsOf views the vector kept in that map, so the span is valid
 * only while the description lives.
 */
#include "data/long_coding_file.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "data/label_files.h"

namespace hd {
namespace {

// A description of even a few hundred bytes takes some kilobytes; a larger
// file is a wrong one chosen in the dialog, and its first part alone would
// show a cut last row.
constexpr std::streamsize kLongestFile = 4 << 20;

// The whole trimmed text must parse in `base`: empty text, trailing characters or overflow all
// fail.
template <class Number>
bool readNumber(std::string_view text, int base, Number& number) {
    const std::string trimmed = trimBlanks(text);
    if (trimmed.empty()) return false;
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, number, base);
    return error == std::errc() && stop == end;
}

}  // namespace

LongCodingDescription LongCodingDescription::read(const std::filesystem::path& file) {
    // If the file cannot be opened, nothing is read, so gcount is 0 and parse gets empty text:
    // nothing is described and tooLarge stays false.
    std::ifstream in(file, std::ios::binary);
    // One byte more than the limit tells a file over it.
    std::string text(static_cast<size_t>(kLongestFile) + 1, '\0');
    in.read(text.data(), kLongestFile + 1);
    if (in.gcount() > kLongestFile) {
        LongCodingDescription none;
        none.tooLarge_ = true;
        return none;
    }
    text.resize(static_cast<size_t>(in.gcount()));
    return parse(text);
}

LongCodingDescription LongCodingDescription::parse(std::string_view text) {
    LongCodingDescription description;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // an editor's byte-order mark
    while (!text.empty()) {
        // A last line without a line feed gets npos here, so it is taken whole and the loop ends.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        description.addLine(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return description;
}

void LongCodingDescription::addLine(std::string_view line) {
    const auto field = [&](unsigned n) { return extractWord(line, n, ','); };
    size_t byteIndex = 0;
    if (field(1) != "LC" || !readNumber(field(2), 10, byteIndex)) return;
    const std::string name = field(3);
    if (name.empty()) return;
    // Any other single character, such as "8", drops the line instead of starting a bit field.
    if (name.size() == 1) {
        if (name[0] < '0' || name[0] > '7') return;
        std::string description = field(4);
        // A missing fourth field repeats the bit digit, so only an explicitly empty one, as in
        // "LC,3,5,", becomes " ".
        if (description.empty()) description = " ";
        LongCodingRow row;
        row.name = name;
        row.bit = static_cast<uint8_t>(name[0] - '0');
        row.description = std::move(description);
        bytes_[byteIndex].push_back(std::move(row));
        return;
    }
    const std::string value = field(4);
    // "LC,2,Mode,0A,Auto" gives value 10 and text "0A Auto". If the value is not hex, the line is
    // dropped after this.
    LongCodingItem item{.text = value + " " + field(5)};
    if (!readNumber(value, 16, item.value)) return;
    std::vector<LongCodingRow>& rows = bytes_[byteIndex];
    // Mode items interrupted by another row start a second "Mode" drop-down for that byte.
    if (rows.empty() || rows.back().kind != LongCodingRow::Kind::Field ||
        rows.back().name != name) {
        LongCodingRow row;
        row.kind = LongCodingRow::Kind::Field;
        row.name = name;
        rows.push_back(std::move(row));
    }
    rows.back().items.push_back(std::move(item));
}

std::span<const LongCodingRow> LongCodingDescription::rowsOf(size_t byteIndex) const {
    const auto rows = bytes_.find(byteIndex);
    if (rows == bytes_.end()) return {};
    return rows->second;
}

}  // namespace hd
