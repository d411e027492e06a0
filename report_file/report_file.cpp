/*
 * Writes report files as text with CR LF line ends and reads them back. reportFileBytes builds an
 * "[info]" block of seven value lines and a "[faults]" block. parseReportFile walks the bytes
 * through LineReader, which cuts lines into pieces of bounded length and reads lines that are not
 * valid UTF-8 as Windows-1250. The parser assigns the info lines by position, so the writer's
 * value order and infoFields must stay the same.
 */
#include "report_file/report_file.h"

#include <array>
#include <fstream>
#include <span>

#include "data/windows1250.h"

namespace hd {
namespace {

constexpr std::string_view kInfoLine = "[info]";
constexpr std::string_view kFaultsLine = "[faults]";
constexpr std::string_view kLineEnd = "\r\n";
// A line of the fault screen's text, passed once more through a text-mode file.
constexpr std::string_view kFaultLineEnd = "\r\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Each CR or LF becomes a blank and the length is kept, so "A\r\nB" gives "A  B" and a value
// cannot spill onto a second line.
std::string oneLine(std::string_view value) {
    std::string line(value);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

// The blank comes before CR LF, so an empty value still gives the one-blank line " ".
void appendValue(std::string& out, std::string_view value) {
    out += oneLine(value);
    out += ' ';
    out += kLineEnd;
}

void appendFaultLines(std::string& out, std::span<const std::string> lines) {
    for (const std::string& line : lines) {
        out += oneLine(line);
        out += kFaultLineEnd;
    }
}

// The seven values in the order of the file.
std::array<std::string*, 7> infoFields(ReportContent& content) {
    return {&content.date, &content.make,         &content.registration, &content.mileage,
            &content.unit, &content.workshopCode, &content.coding};
}

// Length of the UTF-8 sequence that `lead` starts; 0 for a byte that starts none.
size_t sequenceLength(unsigned char lead) {
    // Continuation bytes 80 to BF, C0 and C1 (which could only start overlong forms) and F5 to FF
    // all give 0.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool isValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = sequenceLength(lead);
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        const auto second = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0;
        // These second-byte ranges reject what the lead alone allows: after E0, below A0 is
        // overlong; after ED, above 9F is a surrogate; after F0, below 90 is overlong; after F4,
        // above 8F is past U+10FFFF. For example, E0 80 80 fails.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return false;
        i += length;
    }
    return true;
}

// Hands out the file's lines, each in pieces of at most a given number of
// characters.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : rest_(bytes) {
        if (rest_.starts_with(kByteOrderMark)) rest_.remove_prefix(kByteOrderMark.size());
    }

    // The next piece of at most `limit` characters, without the line end;
    // nullopt after the last line.
    std::optional<std::string> next(size_t limit) {
        if (!inLine_ && !startLine()) return std::nullopt;
        const size_t start = offset_;
        // Counts characters, not bytes, by stepping over each whole sequence. With limit 149, a
        // 300-character line gives pieces of 149, 149 and 2.
        for (size_t characters = 0; characters < limit && offset_ < line_.size(); ++characters)
            offset_ += sequenceLength(static_cast<unsigned char>(line_[offset_]));
        // While characters remain, the next call continues this line instead of starting a new
        // one; an empty line still yields one empty piece.
        inLine_ = offset_ < line_.size();
        return line_.substr(start, offset_ - start);
    }

private:
    bool startLine() {
        if (rest_.empty()) return false;
        const size_t end = rest_.find('\n');
        std::string_view raw = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        // Removing every trailing CR makes LF, CR LF and CR CR LF ends give the same text.
        while (raw.ends_with('\r'))
            raw.remove_suffix(1);
        if (isValidUtf8(raw)) {
            line_.assign(raw);
        } else {
            line_.clear();
            appendWindows1250AsUtf8(line_, raw);
        }
        offset_ = 0;
        inLine_ = true;
        return true;
    }

    std::string_view rest_;
    std::string line_;  // the current line, UTF-8
    size_t offset_ = 0;
    bool inLine_ = false;
};

}  // namespace

std::string reportFileBytes(const ReportContent& content, ReportSource source) {
    std::string out;
    out += kInfoLine;
    out += kLineEnd;
    for (const std::string* value :
         {&content.date, &content.make, &content.registration, &content.mileage})
        appendValue(out, *value);
    if (source == ReportSource::FaultCodes) {
        for (const std::string* value : {&content.unit, &content.workshopCode, &content.coding})
            appendValue(out, *value);
    } else {
        // An empty value and two bare line ends keep the block at seven lines, so the parser still
        // finds seven values: unit " ", then two empty ones.
        appendValue(out, {});
        out += kLineEnd;
        out += kLineEnd;
    }
    out += kLineEnd;
    out += kFaultsLine;
    out += kLineEnd;
    if (source == ReportSource::FaultCodes) {
        appendFaultLines(out, content.faultLines);
        // The closing blank has no line end. The parser reads it as a last line " " and drops it,
        // and does the same when the list is empty.
        out += ' ';
    } else {
        // The count line, then the code list.
        const auto& lines = content.faultLines;
        // The count line is written as a value, ending in a blank and CR LF; an empty list writes
        // a lone blank in its place.
        appendValue(out, lines.empty() ? std::string() : lines.front());
        if (!lines.empty()) appendFaultLines(out, std::span(lines).subspan(1));
        out += ' ';
        out += kLineEnd;
    }
    return out;
}

ReportContent parseReportFile(std::string_view bytes) {
    ReportContent content;
    LineReader reader(bytes);
    bool inFaults = false;
    while (auto line = reader.next(inFaults ? kReportFaultLineLimit : kReportInfoLineLimit)) {
        if (inFaults) {
            content.faultLines.push_back(std::move(*line));
        } else if (*line == kInfoLine) {
            // The next seven pieces are taken by position, without looking at their text; if the
            // bytes run out, the later fields stay empty.
            for (std::string* field : infoFields(content)) {
                auto value = reader.next(kReportInfoLineLimit);
                if (!value) break;
                *field = std::move(*value);
            }
        } else if (*line == kFaultsLine) {
            inFaults = true;
        }
    }
    // The blank that closes the fault list is no fault line of its own.
    if (!content.faultLines.empty() && content.faultLines.back() == " ")
        content.faultLines.pop_back();
    return content;
}

std::optional<ReportContent> readReportFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The size is checked before the buffer is allocated, so an oversized file is never read.
    if (error || size > kReportFileSizeLimit) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A short read sets eof and fail, which are not treated as errors here; gcount then trims the
    // buffer to what was read.
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<size_t>(in.gcount()));
    return parseReportFile(bytes);
}

}  // namespace hd
