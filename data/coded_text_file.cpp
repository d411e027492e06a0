/*
 * Scrambles and unscrambles the coded text lines. sevenBitValues and appendSevenBitValue convert
 * between UTF-8 and seven-bit values. LinePieceReader splits a file into the pieces that the
 * readers decode, and CodedTextWriter produces the bytes those readers accept. Each scrambled byte
 * adds an offset from keyOffset, built from a key character, the sum of the key text, the running
 * length and the byte's position in the line. Reader and writer must pass the same three, so the
 * writer counts a line's length before scrambling it, just as the reader counts a piece before
 * decoding it.
 */
#include "data/coded_text_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace hd {

namespace {

// The key text and the letter table are the whole secret of the format: every
// reader and the writer share them, and changing either makes every shipped file
// unreadable.
constexpr std::string_view kKeyText = "Harmodyne:kody-usterek/2024";
// keyOffset cycles through the key by position modulo this length, so text byte 27 reuses the
// first key character.
static_assert(kKeyText.size() == 27);

// The sum wraps modulo 256 and adds the same constant to every offset.
constexpr uint8_t keySum() {
    uint8_t sum = 0;
    for (char c : kKeyText)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    return sum;
}

// Values 1-9 are the lower-case letters, with their capitals alongside. Values 11-20, skipping 13,
// are the capitals themselves. 10 and 13 are left out because they are the line feed and carriage
// return, which pass as plain ASCII.
constexpr std::array<PolishLetter, 18> kPolishLetters{{
    {1, "ą", "Ą"},
    {2, "ć", "Ć"},
    {3, "ę", "Ę"},
    {4, "ł", "Ł"},
    {5, "ń", "Ń"},
    {6, "ó", "Ó"},
    {7, "ś", "Ś"},
    {8, "ź", "Ź"},
    {9, "ż", "Ż"},
    {11, "Ą", ""},
    {12, "Ć", ""},
    {14, "Ę", ""},
    {15, "Ł", ""},
    {16, "Ń", ""},
    {17, "Ó", ""},
    {18, "Ś", ""},
    {19, "Ź", ""},
    {20, "Ż", ""},
}};

// Stored values a line cannot hold, and the substitutes written in their place.
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
// The substitutes are the three highest byte values, and scramble moves every scrambled byte away
// from them before substituting.
constexpr uint8_t kSubstituteLineFeed = 255;
constexpr uint8_t kSubstituteCarriageReturn = 254;
constexpr uint8_t kSubstituteNul = 253;

// True exactly for the eighteen values in kPolishLetters.
constexpr bool isLetterValue(uint8_t v) {
    return v >= 1 && v <= 20 && v != 10 && v != 13;
}

// All terms wrap modulo 256. keyPosition counts from the start of the text and picks the key
// character. linePosition counts from the start of the line, key included, and is subtracted, so
// the same text behind a longer key scrambles differently.
uint8_t keyOffset(size_t keyPosition, uint8_t runningLength, size_t linePosition) {
    return static_cast<uint8_t>(static_cast<uint8_t>(kKeyText[keyPosition % kKeyText.size()]) +
                                keySum() + runningLength - static_cast<uint8_t>(linePosition));
}

// Only the three substitutes change. A byte that scramble moved by 128 comes back as it is, and
// the reader's seven-bit mask removes that move.
uint8_t unsubstitute(uint8_t stored) {
    switch (stored) {
        case kSubstituteLineFeed:
            return kLineFeed;
        case kSubstituteCarriageReturn:
            return kCarriageReturn;
        case kSubstituteNul:
            return 0;
        default:
            return stored;
    }
}

// value is below 128, since sevenBitValues yields only ASCII and letter values. For example, 'A'
// (65) with offset 188 gives 253, moved to 125, and the reader gets (125 - 188) & 0x7F = 65. With
// offset 201 it gives 10, stored as 255, and the reader gets back 10 and then 65.
uint8_t scramble(uint8_t value, uint8_t offset) {
    auto stored = static_cast<uint8_t>(value + offset);
    // The substitutes themselves cannot be stored; bit 7 is free, so move away.
    if (stored >= kSubstituteNul) stored = static_cast<uint8_t>(stored + 128);
    switch (stored) {
        case kLineFeed:
            return kSubstituteLineFeed;
        case kCarriageReturn:
            return kSubstituteCarriageReturn;
        case 0:
            return kSubstituteNul;
        default:
            return stored;
    }
}

}  // namespace

std::span<const PolishLetter> polishLetters() {
    return kPolishLetters;
}

// A letter value matches exactly one table entry. Any other value is appended as one byte.
void appendSevenBitValue(std::string& text, uint8_t value) {
    if (isLetterValue(value)) {
        for (const PolishLetter& letter : kPolishLetters)
            if (letter.value == value) text += letter.utf8;
        return;
    }
    text += static_cast<char>(value);
}

// A non-ASCII sequence must begin with the UTF-8 form of one of the letters. The forms are
// distinct, so at most one entry matches. Byte positions in the error messages count from 0.
std::optional<std::string> sevenBitValues(std::string_view utf8Text, std::string& error) {
    std::string values;
    for (size_t i = 0; i < utf8Text.size();) {
        const auto byte = static_cast<uint8_t>(utf8Text[i]);
        if (byte < 0x80) {
            if (byte == 0 || isLetterValue(byte)) {
                error =
                    "control character " + std::to_string(byte) + " at byte " + std::to_string(i);
                return std::nullopt;
            }
            values += static_cast<char>(byte);
            ++i;
            continue;
        }
        const PolishLetter* found = nullptr;
        for (const PolishLetter& letter : kPolishLetters)
            if (utf8Text.substr(i).starts_with(letter.utf8)) found = &letter;
        if (!found) {
            error =
                "character at byte " + std::to_string(i) + " is neither ASCII nor a Polish letter";
            return std::nullopt;
        }
        values += static_cast<char>(found->value);
        i += found->utf8.size();
    }
    return values;
}

// A failed open leaves file_ null, so next returns nothing at once and the file reads as having no
// lines.
LinePieceReader::LinePieceReader(const std::filesystem::path& file, size_t pieceLimit)
    : file_(std::fopen(file.c_str(), "rb")), pieceLimit_(pieceLimit) {
    piece_.reserve(pieceLimit);
}

// Takes bytes from the buffer until the piece holds a line feed or pieceLimit_ bytes, refilling
// the buffer when it runs out. A longer line comes back as several pieces. For example, a 350-byte
// line with limit 299 gives pieces of 299 and 51 bytes, and callers decode each piece as a line.
std::optional<std::string_view> LinePieceReader::next() {
    if (!file_) return std::nullopt;
    piece_.clear();
    while (piece_.size() < pieceLimit_) {
        if (bufferStart_ == bufferEnd_) {
            bufferStart_ = 0;
            bufferEnd_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
            // At the end of the file or on a read error, a partial piece is still returned,
            // without a line end.
            if (bufferEnd_ == 0) break;
        }
        // Searching only what still fits the piece keeps memchr from finding a line feed beyond
        // the limit.
        const size_t available = std::min(bufferEnd_ - bufferStart_, pieceLimit_ - piece_.size());
        const char* start = buffer_.data() + bufferStart_;
        const auto* lineFeed = static_cast<const char*>(std::memchr(start, '\n', available));
        const size_t taken = lineFeed ? static_cast<size_t>(lineFeed - start) + 1 : available;
        piece_.append(start, taken);
        bufferStart_ += taken;
        if (lineFeed) break;
    }
    if (piece_.empty()) return std::nullopt;
    // The count includes this piece and wraps modulo 256, so pieces of 100, 100 and 100 bytes give
    // 100, 200 and then 44.
    runningLength_ = static_cast<uint8_t>(runningLength_ + piece_.size());
    return std::string_view(piece_);
}

// The key index restarts at textStart, while the line position stays the index within the piece,
// as addLine does. A decoded 0 ends the text early.
std::string descrambleText(std::string_view piece, size_t textStart, uint8_t runningLength) {
    std::string text;
    if (piece.size() < 2) return text;
    const size_t textEnd = piece.size() - 2;
    for (size_t p = textStart; p < textEnd; ++p) {
        const uint8_t stored = unsubstitute(static_cast<uint8_t>(piece[p]));
        const auto value =
            static_cast<uint8_t>((stored - keyOffset(p - textStart, runningLength, p)) & 0x7F);
        if (value == 0) break;
        appendSevenBitValue(text, value);
    }
    return text;
}

// Reading always starts at the first piece, even for a late match, because each piece's running
// length depends on every piece before it. textStart skips the key and one separator byte.
std::string lookupCodedText(std::string_view key, const std::filesystem::path& file) {
    if (key.empty()) return {};
    LinePieceReader reader(file, kCodedLinePieceLimit);
    while (const auto piece = reader.next()) {
        if (piece->starts_with(key))
            return descrambleText(*piece, key.size() + 1, reader.runningLength());
    }
    return {};
}

// Every piece becomes one entry, empty texts included, after whatever the list already holds.
bool readCodedTextFile(std::vector<std::string>& list, const std::filesystem::path& file) {
    LinePieceReader reader(file, kCodedLinePieceLimit);
    if (!reader.isOpen()) return false;
    while (const auto piece = reader.next())
        list.push_back(descrambleText(*piece, 0, reader.runningLength()));
    return true;
}

// All checks come before bytes_ or runningLength_ change, so a refused line leaves the writer as
// it was.
std::optional<std::string> CodedTextWriter::addLine(std::string_view plainPrefix,
                                                    std::string_view utf8Text) {
    if (plainPrefix.find_first_of("\r\n") != std::string_view::npos)
        return "a key cannot hold a line end";
    std::string error;
    const std::optional<std::string> values = sevenBitValues(utf8Text, error);
    if (!values) return error;
    // The length counts the prefix, one byte per seven-bit value and CR LF, so a 6-byte prefix
    // with 10 values gives 18. A longer line would reach the reader split into pieces.
    const size_t lineLength = plainPrefix.size() + values->size() + 2;
    if (lineLength > pieceLimit_)
        return "the line is " + std::to_string(lineLength) + " bytes long, more than the " +
               std::to_string(pieceLimit_) + " a reader takes at once";

    // Added before scrambling, because the reader decodes with the running length after the
    // current piece.
    runningLength_ = static_cast<uint8_t>(runningLength_ + lineLength);
    bytes_ += plainPrefix;
    for (size_t i = 0; i < values->size(); ++i) {
        const size_t linePosition = plainPrefix.size() + i;
        bytes_ += static_cast<char>(scramble(static_cast<uint8_t>((*values)[i]),
                                             keyOffset(i, runningLength_, linePosition)));
    }
    bytes_ += "\r\n";
    return std::nullopt;
}

}  // namespace hd
