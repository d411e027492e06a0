/*
 * Reads, queries and edits a configuration file so that untouched lines are written back byte for
 * byte. load reads the whole file under a size cap, and parse cuts it into Line records. Each
 * record keeps its raw text plus offsets of its name and value, and neighbouring other lines of
 * the same blankness are merged into one record. Lookups scan the records in order, tracking which
 * section header was seen last. setValue rewrites one record or inserts new ones. text rejoins the
 * records with line feeds, restoring the final one, and save hands the result to
 * writeFileAtomically unless the read had failed.
 */
#include "config/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string>

#include "config/atomic_file.h"

namespace hd {
namespace {

// A configuration takes a few kilobytes; larger files are not configuration
// files. The limit bounds the memory a file takes, its lines kept for the
// rewrite.
constexpr std::uintmax_t kMaxFileSize = 1u << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Line feeds count as blanks too: a run of blank lines is kept as one.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Bytes outside A to Z, including every byte of a multibyte UTF-8 letter, are compared exactly.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// std::ranges::equal also requires equal lengths.
bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

enum class FileRead { Read, Missing, Failed };

// Why a file that is there could not be read: the saving's words where they
// fit a reading too.
std::string readFailureReason(int errnum) {
    switch (errnum) {
        case EACCES:
        case EPERM:
        case EISDIR:
        case EFBIG:
            return fileErrorReason(errnum);
        case EIO:
            return "błąd odczytu z nośnika";
        default:
            return "błąd systemu nr " + std::to_string(errnum);
    }
}

// The whole file into `text`. Missing when there is no such file; Failed,
// with the reason in `reason`, when it is there but its bytes cannot all be
// had. A pipe or a device fails at once rather than blocking.
FileRead readConfigurationFile(const std::filesystem::path& path, std::string& text,
                               std::string& reason) {
    // O_NONBLOCK keeps the open of a FIFO from blocking. ENOTDIR (a file where a folder is
    // expected in the path) counts as missing, just as ENOENT does.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileRead::Missing;
        reason = readFailureReason(errno);
        return FileRead::Failed;
    }
    struct stat status {};
    bool whole = false;
    if (::fstat(fd, &status) != 0)
        reason = readFailureReason(errno);
    else if (S_ISDIR(status.st_mode))
        reason = readFailureReason(EISDIR);
    else if (!S_ISREG(status.st_mode))
        reason = "to nie jest zwykły plik";
    else if (static_cast<std::uintmax_t>(status.st_size) > kMaxFileSize)
        reason = readFailureReason(EFBIG);
    else
        whole = true;
    // The limit is checked again after every chunk, so at most one 64 KiB chunk past kMaxFileSize
    // is ever taken.
    std::array<char, 65536> buffer;
    while (whole) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count == 0) break;
        if (count < 0) {
            // An interrupted read sets `whole` back to true and is retried.
            whole = errno == EINTR;
            if (!whole) reason = readFailureReason(errno);
            continue;
        }
        text.append(buffer.data(), static_cast<size_t>(count));
        whole = text.size() <= kMaxFileSize;  // it may grow while being read
        if (!whole) reason = readFailureReason(EFBIG);
    }
    ::close(fd);
    return whole ? FileRead::Read : FileRead::Failed;
}

}  // namespace

ConfigFile ConfigFile::load(const std::filesystem::path& path) {
    std::string text;
    std::string reason;
    switch (readConfigurationFile(path, text, reason)) {
        case FileRead::Read:
            return parse(text);
        case FileRead::Missing:
            return {};
        case FileRead::Failed:
            break;
    }
    // An empty configuration marked as unread, so save() refuses and readFailure() can explain
    // why.
    ConfigFile unread;
    unread.unreadFile_ = path;
    unread.unreadReason_ = std::move(reason);
    return unread;
}

ConfigFile ConfigFile::parse(std::string_view text) {
    ConfigFile file;
    if (text.empty()) return file;
    // The final line feed is removed so the split yields no empty last line, and text() puts it
    // back. Line endings are judged by the first line only. Example: "a=1\r\nb=2\r\n" is cut to
    // "a=1\r\nb=2\r", and its first line "a=1\r" sets carriageReturns_. Each line keeps its '\r'
    // in raw, and trimming hides it when parsing.
    file.finalLineFeed_ = text.back() == '\n';
    if (file.finalLineFeed_) text.remove_suffix(1);
    file.carriageReturns_ = text.substr(0, text.find('\n')).ends_with('\r');
    // Counted first, so that the lines take no more room than they need.
    const auto eachLine = [&](auto&& take) {
        // A line joins the previous record only if both are other lines and both are blank or both
        // are not. Example: "; a", "; b", "", "", "[x]" give three records: "; a\n; b", then "\n",
        // then the section.
        bool joinable = false;  // the last line is a run of other lines
        bool blankRun = false;
        for (size_t start = 0;;) {
            const size_t end = std::min(text.find('\n', start), text.size());
            const std::string_view raw = text.substr(start, end - start);
            Line line = parseLine(std::string(raw));
            const bool blank = trimmed(raw).empty();
            const bool join = line.kind == Line::Kind::Other && joinable && blank == blankRun;
            joinable = line.kind == Line::Kind::Other;
            blankRun = blank;
            take(std::move(line), join);
            if (end == text.size()) break;
            start = end + 1;
        }
    };
    size_t count = 0;
    // The first pass only counts records, so the reserve is exact. parseLine runs in both passes.
    eachLine([&](Line&&, bool join) { count += join ? 0 : 1; });
    file.lines_.reserve(count);
    eachLine([&](Line&& line, bool join) {
        if (!join) {
            file.lines_.push_back(std::move(line));
            return;
        }
        // back() exists, because a join requires a previous other line.
        std::string& run = file.lines_.back().raw;
        run += '\n';
        run += line.raw;
    });
    return file;
}

ConfigFile::Line ConfigFile::parseLine(std::string raw) {
    Line line;
    line.raw = std::move(raw);
    std::string_view text = line.raw;
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    text = trimmed(text);
    // Where a part of the raw text starts and how long it is.
    const auto place = [&](std::string_view part, uint32_t& at, uint32_t& size) {
        if (part.empty()) return;  // an empty name or value at 0
        at = static_cast<uint32_t>(part.data() - line.raw.data());
        size = static_cast<uint32_t>(part.size());
    };
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        // A "[" without "]" stays an other line, and anything after the "]" is ignored.
        if (close == std::string_view::npos) return line;
        line.kind = Line::Kind::Section;
        place(trimmed(text.substr(1, close - 1)), line.nameAt, line.nameSize);
        return line;
    }
    if (text.starts_with(';') || text.starts_with('#')) return line;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return line;
    const std::string_view key = trimmed(text.substr(0, equals));
    // A line such as "=x", with no key, stays an other line.
    if (key.empty()) return line;
    line.kind = Line::Kind::Entry;
    place(key, line.nameAt, line.nameSize);
    place(trimmed(text.substr(equals + 1)), line.valueAt, line.valueSize);
    return line;
}

std::string ConfigFile::text() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines_[i].raw;
    }
    // A file that ended with a line feed gets it back, unless no lines are left.
    if (finalLineFeed_ && !lines_.empty()) out += '\n';
    return out;
}

bool ConfigFile::save(const std::filesystem::path& path) const {
    if (readFailed()) return false;
    // saveError_ is mutable so that this const method can record the errno.
    saveError_ = writeFileAtomically(path, text()) ? 0 : errno;
    return saveError_ == 0;
}

std::string ConfigFile::saveFailure(const std::filesystem::path& path) const {
    if (readFailed())
        return "Pliku nie udało się odczytać, więc pozostał bez zmian:\n" + unreadFile_.string();
    // Reached when save() has not failed or was never called, so there is no errno to explain.
    if (saveError_ == 0) return "Nie udało się zapisać pliku:\n" + path.string();
    return fileWriteMessage(path, fileErrorReason(saveError_));
}

std::string ConfigFile::readFailure() const {
    if (!readFailed()) return {};
    return "Nie udało się odczytać pliku konfiguracji (" + unreadReason_ + "):\n" +
           unreadFile_.string() +
           "\nProgram używa ustawień domyślnych, a plik pozostaje bez zmian.";
}

// inSection is reset at every header, so a later repeat of the same section is searched as well.
// Entries above the first header are never found.
std::optional<size_t> ConfigFile::find(std::string_view section, std::string_view key) const {
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Line::Kind::Section) inSection = sameName(line.name(), section);
        if (inSection && line.kind == Line::Kind::Entry && sameName(line.name(), key)) return i;
    }
    return std::nullopt;
}

// Example: for the lines [S], a=1, a blank run, [T], the result is 2, so a new key lands before
// the blank run. A comment counts as not blank, so the key goes after a trailing comment.
std::optional<size_t> ConfigFile::sectionEnd(std::string_view section) const {
    std::optional<size_t> end;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Line::Kind::Section) {
            if (end) break;
            if (sameName(line.name(), section)) end = i + 1;
        } else if (end && !trimmed(line.raw).empty()) {
            end = i + 1;
        }
    }
    return end;
}

std::optional<std::string> ConfigFile::value(std::string_view section, std::string_view key) const {
    const auto index = find(section, key);
    if (!index) return std::nullopt;
    return std::string(lines_[*index].value());
}

std::string ConfigFile::value(std::string_view section, std::string_view key,
                              std::string_view fallback) const {
    return value(section, key).value_or(std::string(fallback));
}

// The whole value must be the number. "12abc", a leading '+' or a value out of int range all give
// `fallback`.
int ConfigFile::intValue(std::string_view section, std::string_view key, int fallback) const {
    const auto text = value(section, key);
    if (!text) return fallback;
    int number = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, number);
    return error == std::errc{} && stop == end ? number : fallback;
}

// text() joins records with '\n' only, so each new line must carry its own '\r' in a CR LF file.
std::string ConfigFile::newLine(std::string text) const {
    if (carriageReturns_) text += '\r';
    return text;
}

void ConfigFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    std::string cleanValue(value);
    std::ranges::replace_if(
        cleanValue, [](char c) { return c == '\r' || c == '\n'; }, ' ');

    if (const auto index = find(section, key)) {
        Line& line = lines_[*index];
        // The rebuilt line keeps the key as it is spelled in the file, but loses any blanks around
        // '=' and any leading blanks.
        line = parseLine(newLine(std::string(line.name()) + "=" + cleanValue));
        return;
    }
    Line entry = parseLine(newLine(std::string(key) + "=" + cleanValue));
    if (const auto end = sectionEnd(section)) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*end), std::move(entry));
        return;
    }
    if (!lines_.empty() && !trimmed(lines_.back().raw).empty())
        lines_.push_back(parseLine(newLine("")));
    lines_.push_back(parseLine(newLine("[" + std::string(section) + "]")));
    lines_.push_back(std::move(entry));
    // The file then ends with a line feed even if it had none before.
    finalLineFeed_ = true;
}

}  // namespace hd
