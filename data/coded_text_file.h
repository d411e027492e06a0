#pragma once
// The scrambled line format of every text data file and label file.
//
// A line is what one read of at most `pieceLimit` bytes up to and including a
// line feed returns. A keyed line holds its key in plain text, one separator
// byte and then the scrambled text; two line-end bytes close every line and are
// never decoded. Each scrambled byte depends on a fixed key text, the running
// length of the file read so far and the byte's position in the line, so a file
// must always be read from its first line.
//
// Texts come out as UTF-8. A scrambled character carries seven bits: the values
// 1-9, 11, 12 and 14-20 stand for the eighteen Polish letters, the others are
// ASCII. The writer below produces exactly what the readers accept.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hd {

// Longest piece one read returns from a data file ...
inline constexpr size_t kCodedLinePieceLimit = 299;
// ... and from a measuring-block or adaptation label file.
inline constexpr size_t kLabelLinePieceLimit = 1999;

// One of the eighteen Polish letters and the scrambled value that stands for it.
struct PolishLetter {
    uint8_t value;
    std::string_view utf8;
    std::string_view upperCaseUtf8;  // the capital, or empty for a capital itself
};
std::span<const PolishLetter> polishLetters();

// The seven-bit values of a UTF-8 text of ASCII characters and Polish letters,
// or nothing with `error` set. The control codes that stand for letters and the
// code 0 are refused; line feeds and carriage returns pass.
std::optional<std::string> sevenBitValues(std::string_view utf8Text, std::string& error);
// Appends the UTF-8 form of one seven-bit value: a Polish letter or ASCII.
void appendSevenBitValue(std::string& text, uint8_t value);

// Reads a file in pieces the way every coded-text reader does and keeps the
// running length (low 8 bits) of everything read so far, the current piece
// included. A file that cannot be opened reads as empty.
class LinePieceReader {
public:
    LinePieceReader(const std::filesystem::path& file, size_t pieceLimit);

    bool isOpen() const { return file_ != nullptr; }
    // The next piece, line-end bytes included; nullopt at the end of the file or
    // on a read error. The view stays valid until the next call.
    std::optional<std::string_view> next();
    uint8_t runningLength() const { return runningLength_; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    size_t pieceLimit_;
    std::array<char, 16384> buffer_;
    size_t bufferStart_ = 0;
    size_t bufferEnd_ = 0;
    std::string piece_;
    uint8_t runningLength_ = 0;
};

// The text of `piece` from byte `textStart` up to its last two bytes, which are
// the line end. `runningLength` is the reader's value after this piece.
std::string descrambleText(std::string_view piece, size_t textStart, uint8_t runningLength);

// The text of the first line whose first key.size() bytes equal `key` (a prefix
// match), or the empty text when no line matches, the key is empty or the file
// cannot be read.
std::string lookupCodedText(std::string_view key, const std::filesystem::path& file);

// Appends the text of every line of a keyless file to `list`. False (and the
// list untouched) when the file cannot be opened.
bool readCodedTextFile(std::vector<std::string>& list, const std::filesystem::path& file);

// Builds a coded text file line by line.
class CodedTextWriter {
public:
    explicit CodedTextWriter(size_t pieceLimit) : pieceLimit_(pieceLimit) {}

    // Appends one line: `plainPrefix` as it is (the key and separator of a keyed
    // line, empty for a keyless one), then `utf8Text` scrambled, then CR LF.
    // Returns an error message, or nothing when the line was added. A text may
    // hold ASCII characters other than the control codes 1-9, 11, 12 and 14-20
    // (tabs included), line feeds and carriage returns, and the Polish letters;
    // the whole line must fit one piece.
    std::optional<std::string> addLine(std::string_view plainPrefix, std::string_view utf8Text);

    const std::string& bytes() const { return bytes_; }

private:
    size_t pieceLimit_;
    std::string bytes_;
    uint8_t runningLength_ = 0;
};

}  // namespace hd
