/*
 * Reads the scrambled help content files and pulls the entry for one vehicle out of them.
 * HelpContentReader undoes a per-byte shift, which depends on the key text and the byte's running
 * number, while it splits the stream into lines. scrambleHelpValues applies the same shift
 * forward, counting from 1 as the reader does. readHelpEntry looks for a topic marker line, then
 * for a line whose bracketed groups match the heading from helpHeading, and hands the following
 * lines to the caller. parseHelpLine splits a drawn line into styled parts or a picture name, and
 * helpPictureFile resolves that name only to a regular file inside the picture folder.
 */
#include "data/help_content_file.h"

#include <algorithm>

#include "data/coded_text_file.h"

namespace hd {

namespace {

// The key text and the offset are the secret of the content files: the
// reader and the data compiler share them, and changing either makes every
// shipped content file unreadable.
constexpr std::string_view kHelpKey = "Pomoc-Harmodyne/26!";
static_assert(kHelpKey.size() == 19);
constexpr uint8_t kHelpOffset = 77;

constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;

// The byte sum of the key, wrapping modulo 256.
constexpr uint8_t helpKeySum() {
    uint8_t sum = 0;
    for (char c : kHelpKey)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    return sum;
}

// What the byte with running number `n` (from 1) has added to its value.
uint8_t scrambleShift(uint32_t n) {
    // The key character repeats every 19 bytes; all terms are added in 8-bit arithmetic, so the
    // shift wraps modulo 256.
    return static_cast<uint8_t>(static_cast<uint8_t>(kHelpKey[(n - 1) % kHelpKey.size()]) +
                                helpKeySum() + n - kHelpOffset);
}

// Splits on blanks only and drops runs of them: "a  b " gives "a" and "b".
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> found;
    while (!text.empty()) {
        const size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        text.remove_prefix(start);
        const size_t end = std::min(text.find(' '), text.size());
        found.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return found;
}

// An empty group never matches. Up to four words match when each appears anywhere in the heading,
// even inside a longer word; five or more must equal the heading's words in order.
bool groupMatches(std::string_view group, std::string_view heading) {
    const std::vector<std::string_view> groupWords = words(group);
    if (groupWords.empty()) return false;
    if (groupWords.size() >= 5) return groupWords == words(heading);
    return std::ranges::all_of(groupWords, [&](std::string_view word) {
        return heading.find(word) != std::string_view::npos;
    });
}

constexpr std::array<std::pair<char, HelpStyle>, 3> kMarks{{
    {'R', HelpStyle::Red},
    {'H', HelpStyle::Heading},
    {'B', HelpStyle::Bold},
}};

struct OpeningMark {
    size_t position;
    char letter;
    HelpStyle style;
};

// The first opening mark ("<R", "<H", "<B") at or after `from`.
std::optional<OpeningMark> nextOpeningMark(std::string_view line, size_t from) {
    // The earliest of the three searches wins; two marks cannot start at one position because
    // their letters differ.
    std::optional<OpeningMark> first;
    for (const auto& [letter, style] : kMarks) {
        const size_t position = line.find(std::string{'<', letter}, from);
        if (position != std::string_view::npos && (!first || position < first->position))
            first = OpeningMark{position, letter, style};
    }
    return first;
}

}  // namespace

std::string_view helpContentFileForMake(std::string_view make) {
    if (make == "Audi") return "Audi.sys";
    if (make == "Seat") return "Seat.sys";
    if (make == "Skoda") return "Skoda.sys";
    if (make == "Volkswagen") return "VW.sys";
    return {};
}

std::string helpHeading(std::string_view make, std::string_view model, std::string_view engine,
                        std::string_view year, std::string_view unit) {
    std::string joined;
    for (std::string_view value : {make, model, engine, year, unit})
        (joined += value) += ' ';
    // Runs of blanks collapse to one and trailing blanks are dropped, so "Audi", "", "1.8T" and
    // two empty values give "Audi 1.8T".
    std::string heading;
    for (char c : joined)
        if (c != ' ' || !heading.ends_with(' ')) heading += c;
    while (heading.ends_with(' '))
        heading.pop_back();
    return heading;
}

bool vehicleLineMatches(std::string_view line, std::string_view heading) {
    // Each "[...]" group is tested on its own; an unclosed bracket takes the rest of the line and
    // ends the scan, and setting `open` to `close` resumes after the ']'.
    for (size_t open = line.find('['); open != std::string_view::npos;
         open = line.find('[', open + 1)) {
        const size_t close = line.find(']', open + 1);
        const std::string_view group =
            line.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
        if (groupMatches(group, heading)) return true;
        if (close == std::string_view::npos) break;
        open = close;
    }
    return false;
}

bool HelpContentReader::nextLine(std::string& line) {
    line.clear();
    std::streambuf& bytes = *in_.rdbuf();
    size_t characters = 0;
    bool readAny = false;
    for (int next = bytes.sbumpc(); next != std::streambuf::traits_type::eof();
         next = bytes.sbumpc()) {
        readAny = true;
        // byteNumber_ carries across calls, so lines must be read in order from the stream's start
        // for the shift to line up.
        ++byteNumber_;
        const auto value =
            static_cast<uint8_t>((static_cast<uint8_t>(next) - scrambleShift(byteNumber_)) & 0x7F);
        if (value == kLineFeed) return true;
        // Carriage returns are dropped, and characters past kHelpLineLimit are skipped until the
        // line feed.
        if (value == kCarriageReturn || characters == kHelpLineLimit) continue;
        appendSevenBitValue(line, value);
        ++characters;
    }
    // A last line without a line feed is still returned; false comes only when no byte was read.
    return readAny;
}

std::optional<size_t> readHelpEntry(std::istream& content, std::string_view topicMarker,
                                    std::string_view heading, const HelpLineSink& draw) {
    HelpContentReader reader(content);
    std::string line;
    size_t number = 0;
    bool topicFound = false;
    while (reader.nextLine(line)) {
        ++number;
        if (!topicFound) {
            // The marker line itself is never tested against the heading; matching starts with the
            // line after it.
            topicFound = line.find(topicMarker) != std::string::npos;
            continue;
        }
        if (!vehicleLineMatches(line, heading)) continue;
        // Drawing stops at the end mark, at the end of the stream or when `draw` returns false;
        // the entry counts as found in each case.
        while (reader.nextLine(line) && line.find(kHelpEndMark) == std::string::npos &&
               draw(line)) {
        }
        // The number of the matched vehicle line, counting every line read before it from 1.
        return number;
    }
    return std::nullopt;
}

std::string scrambleHelpValues(std::string_view values) {
    std::string bytes(values.size(), '\0');
    for (size_t i = 0; i < values.size(); ++i) {
        // Counts from 1 like the reader, so a file made here reads back from its first byte.
        const auto n = static_cast<uint32_t>(i + 1);
        bytes[i] = static_cast<char>((static_cast<uint8_t>(values[i]) & 0x7F) + scrambleShift(n));
    }
    return bytes;
}

HelpLine parseHelpLine(std::string_view line) {
    HelpLine parsed;
    if (line.find("IMGSRC") != std::string_view::npos) {
        // The picture name is taken from the ninth character up to the first '>', or to the end of
        // the line.
        constexpr size_t kNameStart = 8;
        const std::string_view rest = line.size() > kNameStart ? line.substr(kNameStart) : "";
        parsed.picture = std::string(rest.substr(0, rest.find('>')));
        return parsed;
    }
    size_t from = 0;
    // Text before each mark is a plain part; a mark without its closing letter and '>' takes the
    // rest of the line, and marks do not nest.
    for (auto mark = nextOpeningMark(line, 0); mark; mark = nextOpeningMark(line, from)) {
        parsed.marked = true;
        if (mark->position > from)
            parsed.parts.push_back(
                {HelpStyle::Plain, std::string(line.substr(from, mark->position - from))});
        const size_t textStart = mark->position + 2;
        const size_t close = line.find(std::string{mark->letter, '>'}, textStart);
        parsed.parts.push_back(
            {mark->style, std::string(line.substr(textStart, close - textStart))});
        from = close == std::string_view::npos ? line.size() : close + 2;
    }
    // A line with no marks still gives one plain part, even when it is empty.
    if (from < line.size() || !parsed.marked)
        parsed.parts.push_back({HelpStyle::Plain, std::string(line.substr(from))});
    return parsed;
}

std::optional<std::string> helpPictureRelativePath(std::string_view name) {
    std::string path(name);
    // Backslashes count as separators; empty parts, ".." and zero bytes reject the name, so
    // leading, trailing or doubled slashes fail too.
    std::ranges::replace(path, '\\', '/');
    if (path.find('\0') != std::string::npos) return std::nullopt;
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = std::string_view(path).substr(start, end - start);
        if (part.empty() || part == "..") return std::nullopt;
        start = end + 1;
    }
    return path;
}

std::optional<std::filesystem::path> helpPictureFile(const std::filesystem::path& pictureFolder,
                                                     std::string_view name) {
    const auto relative = helpPictureRelativePath(name);
    if (!relative) return std::nullopt;
    std::error_code error;
    // Both paths are made canonical so links are resolved before the containment check below.
    const std::filesystem::path folder = std::filesystem::canonical(pictureFolder, error);
    if (error) return std::nullopt;
    std::filesystem::path file = std::filesystem::canonical(pictureFolder / *relative, error);
    // A pipe or a device would block or feed the picture reader without end.
    if (error || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
    // Inside: the folder's parts are the first parts of the file's, and more follow.
    const auto [folderEnd, fileAt] = std::ranges::mismatch(folder, file);
    if (folderEnd != folder.end() || fileAt == file.end()) return std::nullopt;
    return file;
}

}  // namespace hd
