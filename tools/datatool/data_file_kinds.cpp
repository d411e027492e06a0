/*
 * Converts data-file sources to file bytes and back for each kind chosen by extension.
 * compileEntries sends long-coding entries to a plain "LC," line builder and every other kind to
 * compileCoded. compileCoded checks each key against its kind's form and hands the lines to a
 * CodedTextWriter whose piece limit depends on the kind. The first bad entry ends compilation with
 * a "line N:" error. decodeFile goes the other way: coded kinds are read piece by piece and
 * descrambled into tab-separated source lines, long coding is split at its commas, and help
 * content goes to the help source code.
 */
#include "tools/datatool/data_file_kinds.h"

#include <fstream>

#include "data/coded_text_file.h"
#include "tools/datatool/help_source.h"

namespace hd::datatool {

namespace {

// True only for a non-empty run of decimal digits, so "" and "1a" are both rejected.
bool isNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "12,3": two decimal numbers joined by a comma.
bool isNumberPair(std::string_view key) {
    // Only the first comma splits the key, so "12,3,4" fails because "3,4" is not all digits.
    const size_t comma = key.find(',');
    return comma != std::string_view::npos && isNumber(key.substr(0, comma)) &&
           isNumber(key.substr(comma + 1));
}

bool isPrintableKey(std::string_view key) {
    // Any byte outside '!' to '~' is refused, whether char is signed or not. The empty key passes
    // the loop and is refused by the final check.
    for (char c : key)
        if (c <= ' ' || c > '~') return false;
    return !key.empty();
}

// A label key: the number without leading zeros, a comma and a field digit 1-4.
bool isLabelKey(std::string_view key) {
    const size_t comma = key.find(',');
    // The comma must be the second-to-last character, leaving exactly one field digit: "12,1"
    // passes, while "12,10" and "12," fail.
    if (comma == std::string_view::npos || comma + 2 != key.size()) return false;
    const std::string_view number = key.substr(0, comma);
    // A lone "0" is allowed but "012" is not, so each block number has a single spelling.
    return isNumber(number) && (number.size() == 1 || number[0] != '0') && key[comma + 1] >= '1' &&
           key[comma + 1] <= '4';
}

// A lookup finds the first line whose key begins with the searched one, so a
// key is unreachable behind an earlier key that begins with it.
std::string hidingKey(std::span<const SourceEntry> entries, size_t index) {
    // Each key is compared with every key before it. An equal earlier key also counts as hiding,
    // which is how duplicate labels are found.
    for (size_t earlier = 0; earlier < index; ++earlier) {
        if (entries[earlier].key.starts_with(entries[index].key)) return entries[earlier].key;
    }
    return {};
}

std::string lineError(const SourceEntry& entry, std::string_view message) {
    // entry.line is the line number parseSource recorded, so the message points into the source
    // file.
    return "line " + std::to_string(entry.line) + ": " + std::string(message);
}

CompileResult compileCoded(DataFileKind kind, std::span<const SourceEntry> entries) {
    // Labels and the other coded kinds use different piece limits; decodeCoded chooses its limit
    // the same way.
    CodedTextWriter writer(kind == DataFileKind::Labels ? kLabelLinePieceLimit
                                                        : kCodedLinePieceLimit);
    for (size_t i = 0; i < entries.size(); ++i) {
        const SourceEntry& entry = entries[i];
        std::optional<std::string> error;
        switch (kind) {
            case DataFileKind::CodedTexts:
                if (!isPrintableKey(entry.key))
                    return {{}, lineError(entry, "a key is printable ASCII without blanks")};
                // Order matters: "AB" followed by "A" is refused, because a search for "A" would
                // stop at "AB". "A" followed by "AB" is accepted.
                if (const std::string hider = hidingKey(entries, i); !hider.empty())
                    return {{},
                            lineError(entry, "key " + entry.key + " is hidden by the earlier key " +
                                                 hider)};
                // The key is stored with its trailing blank, which keyLength finds when decoding
                // to split the key from the text.
                error = writer.addLine(entry.key + " ", entry.text);
                break;
            case DataFileKind::Labels:
                if (!isLabelKey(entry.key))
                    return {{}, lineError(entry, "a label key reads number,field (field 1 to 4)")};
                // isLabelKey fixes the form number,digit, so an earlier key can begin with this
                // one only when the two are equal. Any hit is therefore a duplicate.
                if (!hidingKey(entries, i).empty())
                    return {{}, lineError(entry, "duplicate key " + entry.key)};
                // The stored line starts "12,1," and the text follows. keyLength later takes the
                // field digit as part of the key and skips the second comma.
                error = writer.addLine(entry.key + ",", entry.text);
                break;
            default:  // the test selection
                if (!isNumberPair(entry.key))
                    return {{}, lineError(entry, "a test key reads high,low")};
                // Test-selection lines have no separate key: the key and text are joined by a
                // blank and scrambled together. decodeCoded splits them again at the first blank.
                error = writer.addLine({}, entry.key + " " + entry.text);
        }
        // A refusal from the writer is reported against the entry that caused it, and no bytes are
        // returned.
        if (error) return {{}, lineError(entry, *error)};
    }
    return {writer.bytes(), {}};
}

CompileResult compileLongCoding(std::span<const SourceEntry> entries) {
    std::string bytes;
    for (const SourceEntry& entry : entries) {
        const size_t comma = entry.key.find(',');
        // What follows the comma is not checked beyond being non-empty, so a key such as "3,0-7"
        // passes.
        if (comma == std::string::npos || !isNumber(entry.key.substr(0, comma)) ||
            comma + 1 == entry.key.size())
            return {{}, lineError(entry, "a long-coding key reads byte,bits")};
        // A line break would split the entry across lines of the .lc file, which decodeLongCoding
        // reads line by line.
        if (entry.text.find_first_of("\r\n") != std::string::npos)
            return {{}, lineError(entry, "a long-coding text is one line")};
        // Key "3,0-7" with text "ABS" gives "LC,3,0-7,ABS".
        bytes += "LC," + entry.key + "," + entry.text + "\n";
    }
    return {bytes, {}};
}

// The key length of a coded line of the given kind, or nothing for a line
// that has no key of that form.
std::optional<size_t> keyLength(DataFileKind kind, std::string_view piece) {
    // A label key runs one character past the first comma, to take in the field digit; other kinds
    // end at the first blank. For example, "12,1,xyz" gives 4.
    const size_t end = kind == DataFileKind::Labels ? piece.find(',') : piece.find(' ');
    if (end == std::string_view::npos) return std::nullopt;
    const size_t length = kind == DataFileKind::Labels ? end + 2 : end;
    // A key that reaches the end of the piece leaves no separator and no text, so the line is
    // treated as keyless.
    if (length >= piece.size()) return std::nullopt;
    return length;
}

std::string decodeCoded(DataFileKind kind, const std::filesystem::path& file) {
    LinePieceReader reader(
        file, kind == DataFileKind::Labels ? kLabelLinePieceLimit : kCodedLinePieceLimit);
    std::string source;
    size_t lineNumber = 0;
    while (const auto piece = reader.next()) {
        ++lineNumber;
        if (kind == DataFileKind::TestSelection) {
            // The whole line is descrambled from offset 0, because the key was scrambled together
            // with the text. It is then split at the first blank.
            const std::string line = descrambleText(*piece, 0, reader.runningLength());
            const size_t blank = line.find(' ');
            source += blank == std::string::npos
                          ? sourceLine(line, {})
                          : sourceLine(line.substr(0, blank), line.substr(blank + 1));
        } else if (const std::optional<size_t> n = keyLength(kind, *piece)) {
            // Only the text after the key's separator is descrambled; the key is copied as stored.
            source += sourceLine(piece->substr(0, *n),
                                 descrambleText(*piece, *n + 1, reader.runningLength()));
        } else {
            // A keyless line becomes a "#" comment, so parseSource skips it and the output still
            // parses.
            source += "# line " + std::to_string(lineNumber) + " has no key";
        }
        source += '\n';
    }
    return source;
}

std::string decodeLongCoding(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string source;
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r')) line.pop_back();
        // A line not starting "LC,", or with fewer than two commas after it, is kept as a "# "
        // comment. "LC,3,0-7,ABS" gives key "3,0-7" and text "ABS".
        const size_t keyStart = line.starts_with("LC,") ? 3 : std::string::npos;
        const size_t comma =
            keyStart == std::string::npos ? std::string::npos : line.find(',', keyStart);
        const size_t keyEnd =
            comma == std::string::npos ? std::string::npos : line.find(',', comma + 1);
        source += keyEnd == std::string::npos ? "# " + line
                                              : sourceLine(line.substr(keyStart, keyEnd - keyStart),
                                                           line.substr(keyEnd + 1));
        source += '\n';
    }
    return source;
}

}  // namespace

std::optional<DataFileKind> kindOfFile(const std::filesystem::path& file) {
    // Only the last extension counts, so "VW.sys.txt" gives ".txt", which has no kind.
    const std::string extension = file.extension().string();
    if (extension == ".dat") return DataFileKind::CodedTexts;
    if (extension == ".ety" || extension == ".adp") return DataFileKind::Labels;
    if (extension == ".sel") return DataFileKind::TestSelection;
    if (extension == ".lc") return DataFileKind::LongCoding;
    if (extension == ".sys") return DataFileKind::HelpContent;
    return std::nullopt;
}

CompileResult compileEntries(DataFileKind kind, std::span<const SourceEntry> entries) {
    return kind == DataFileKind::LongCoding ? compileLongCoding(entries)
                                            : compileCoded(kind, entries);
}

std::string decodeFile(DataFileKind kind, const std::filesystem::path& file) {
    switch (kind) {
        case DataFileKind::LongCoding:
            return decodeLongCoding(file);
        case DataFileKind::HelpContent:
            return decodeHelpContent(file);
        default:
            return decodeCoded(kind, file);
    }
}

}  // namespace hd::datatool
