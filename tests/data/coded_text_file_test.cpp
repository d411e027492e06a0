/*
 * Checks the coded text format end to end. CodedTextWriter builds a file image line by line under
 * a piece limit, and its addLine returns nullopt on success and a value when it refuses.
 * readCodedTextFile loads every line back, and lookupCodedText finds the first line whose key
 * starts with the given one and descrambles the rest, or gives "" when there is none. Descrambling
 * depends on the running length of the bytes before the line, and stored bytes 10, 13 and 0 are
 * written as the substitutes 253 to 255. ProgramDir writes the images as files for the readers.
 */
#include "data/coded_text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "data_fixture.h"

namespace hd {
namespace {

using test::ProgramDir;

// Each pair becomes one line, prefix then text. Any refusal fails the calling test, and the whole
// byte image is returned.
std::string keyedFile(std::initializer_list<std::pair<std::string_view, std::string_view>> lines) {
    CodedTextWriter writer(kCodedLinePieceLimit);
    for (const auto& [prefix, text] : lines)
        EXPECT_EQ(writer.addLine(prefix, text), std::nullopt);
    return writer.bytes();
}

TEST(CodedTextFile, TextsSurviveWriterAndReader) {
    // The longest text that fits: the 6-byte key "0000N " plus the text plus CR LF fills exactly
    // one piece of kCodedLinePieceLimit bytes.
    const std::string longText(kCodedLinePieceLimit - std::string_view("00001 \r\n").size(), 'x');
    const std::vector<std::string> texts = {
        "Zażółć gęślą jaźń",
        "ZAŻÓŁĆ GĘŚLĄ JAŹŃ",
        "Pierwszy wiersz\nDrugi wiersz\r\nTrzeci",
        "Znaki: ~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./ i DEL\x7f",
        "",
        longText,
    };
    CodedTextWriter writer(kCodedLinePieceLimit);
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(writer.addLine("0000" + std::to_string(i) + " ", texts[i]), std::nullopt) << i;
    ProgramDir dir;
    const auto file = dir.write("Codes.dat", writer.bytes());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(lookupCodedText("0000" + std::to_string(i), file), texts[i]) << i;
}

// Every character at every running length and line position: many stored
// bytes land on 10, 13 and 0 and must go out as their substitutes.
TEST(CodedTextFile, StoredLineEndsAndNulsUseTheirSubstitutes) {
    // Two-byte Polish letters, LF, CR and the bytes 21 to 126. Tab is below 21, so it stays out,
    // since the writer refuses it.
    std::vector<std::string> alphabet = {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż",  "Ą",
                                         "Ć", "Ę", "Ł", "Ń", "Ó", "Ś", "Ź", "Ż", "\n", "\r"};
    for (char c = 21; c < 127; ++c)
        alphabet.emplace_back(1, c);
    CodedTextWriter writer(kCodedLinePieceLimit);
    std::vector<std::string> lines;
    for (size_t i = 0; i < 300; ++i) {
        // Each line starts the alphabet one place further on and is 10 to 119 characters long, so
        // every character meets many running lengths.
        std::rotate(alphabet.begin(), alphabet.begin() + 1, alphabet.end());
        std::string line;
        for (size_t c = 0; c < 10 + i % 110; ++c)
            line += alphabet[c];
        ASSERT_EQ(writer.addLine({}, line), std::nullopt);
        lines.push_back(line);
    }

    const std::string& bytes = writer.bytes();
    // Each of the three substitutes must occur, no NUL may be stored, and every LF must follow a
    // CR. The number of LFs equals the number of lines, so the only bare line ends are real ones.
    for (uint8_t substitute : {253, 254, 255})
        EXPECT_NE(bytes.find(static_cast<char>(substitute)), std::string::npos) << int(substitute);
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    size_t lineEnds = 0;
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        EXPECT_EQ(bytes[at - 1], '\r');
        ++lineEnds;
    }
    EXPECT_EQ(lineEnds, lines.size());

    ProgramDir dir;
    std::vector<std::string> read;
    // A full read gives back every line, including the CR and LF characters that were in the
    // texts.
    ASSERT_TRUE(readCodedTextFile(read, dir.write("list.sel", bytes)));
    EXPECT_EQ(read, lines);
}

TEST(CodedTextFile, WriterRefusesWhatNoReaderCouldGetBack) {
    CodedTextWriter writer(kCodedLinePieceLimit);
    // These are refused: a tab, a NUL, a euro sign, a lone first byte of a two-byte letter, and a
    // key with a line end.
    EXPECT_TRUE(writer.addLine("1 ", "tab\there"));
    EXPECT_TRUE(writer.addLine("1 ", std::string("nul\0", 4)));
    EXPECT_TRUE(writer.addLine("1 ", "euro €"));
    EXPECT_TRUE(writer.addLine("1 ", "\xC4"));  // a cut letter
    EXPECT_TRUE(writer.addLine("1\n", "key with a line end"));
    // Refused at one byte over: "1 " plus limit−3 bytes plus CR LF makes limit+1. Accepted at
    // limit−4, which makes exactly limit.
    EXPECT_TRUE(writer.addLine("1 ", std::string(kCodedLinePieceLimit - 3, 'x')));
    EXPECT_FALSE(writer.addLine("1 ", std::string(kCodedLinePieceLimit - 4, 'x')));
    // Refused lines add no bytes, so the image holds only the one accepted line.
    EXPECT_EQ(writer.bytes().size(), kCodedLinePieceLimit);
}

TEST(CodedTextFile, KeyMatchesAsAPrefix) {
    ProgramDir dir;
    // The line keyed "123" carries no separator, so its text starts at its
    // fourth byte: exactly where a lookup of "12" starts descrambling.
    const auto file = dir.write(
        "Codes.dat", keyedFile({{"123", "trafiony prefiks"}, {"12 ", "nigdy nieosiągalny"}}));
    EXPECT_EQ(lookupCodedText("12", file), "trafiony prefiks");
    // An empty key finds nothing, and "13" is a prefix of neither line.
    EXPECT_EQ(lookupCodedText("", file), "");
    EXPECT_EQ(lookupCodedText("13", file), "");
}

TEST(CodedTextFile, SameLineDescramblesDependingOnWhatPrecedesIt) {
    const std::string first = keyedFile({{"1 ", "krótki"}, {"2 ", "ten sam wiersz"}});
    const std::string second = keyedFile({{"1 ", "dłuższy wiersz"}, {"2 ", "ten sam wiersz"}});
    const std::string sharedLine = first.substr(first.find("\r\n") + 2);
    ProgramDir dir;
    const auto original = dir.write("a.dat", first);
    const auto moved = dir.write("b.dat", second.substr(0, second.find("\r\n") + 2) + sharedLine);
    EXPECT_EQ(lookupCodedText("2", original), "ten sam wiersz");
    // The same stored bytes, placed after a longer first line, decode to some other, non-empty
    // text.
    EXPECT_NE(lookupCodedText("2", moved), "ten sam wiersz");
    EXPECT_NE(lookupCodedText("2", moved), "");
}

TEST(CodedTextFile, LastLineWithoutLineEndLosesTwoBytes) {
    // Without its line end the last line is two bytes shorter, which changes
    // the running length; a preceding line two bytes longer makes up for it.
    const std::string written = keyedFile({{"1 ", "ab"}, {"5 ", "Napięcie"}});
    const std::string lastLine = written.substr(written.find("\r\n") + 2);
    const std::string longerFirst = keyedFile({{"1 ", "abcd"}});
    ProgramDir dir;
    // "1 abcd\r\n" is 8 bytes against 6 for "1 ab\r\n", which offsets the 2 bytes of the CR LF
    // taken from the last line.
    const auto file = dir.write("Codes.dat", longerFirst + lastLine.substr(0, lastLine.size() - 2));
    // The missing bytes come off the end of the text: "Napięcie" loses "ie".
    EXPECT_EQ(lookupCodedText("5", file), "Napięc");
}

TEST(CodedTextFile, ShortLinesGiveEmptyTexts) {
    ProgramDir dir;
    // A key with a separator but no text, a key alone, and a last line with no line end.
    const auto file = dir.write("Codes.dat", "12 \r\n34\r\n5");
    EXPECT_EQ(lookupCodedText("12", file), "");
    EXPECT_EQ(lookupCodedText("34", file), "");
    EXPECT_EQ(lookupCodedText("5", file), "");
}

TEST(CodedTextFile, LongLineIsReadInPiecesThatCountAsLines) {
    // Written after a line of exactly one piece, the keyed line still reads
    // right when that first line is replaced by a piece-long run without a
    // line feed: the reader cuts the run and counts it as a line of its own.
    const std::string firstText(kCodedLinePieceLimit - 4, 'y');
    const std::string written = keyedFile({{"0 ", firstText}, {"7 ", "za długim wierszem"}});
    // The first line is "0 " plus limit−4 bytes plus CR LF, so its CR falls at limit−2 and the
    // line fills one piece.
    ASSERT_EQ(written.find("\r\n"), kCodedLinePieceLimit - 2);
    ProgramDir dir;
    const auto file = dir.write(
        "Codes.dat", std::string(kCodedLinePieceLimit, 'q') + written.substr(kCodedLinePieceLimit));
    EXPECT_EQ(lookupCodedText("7", file), "za długim wierszem");
    std::vector<std::string> lines;
    ASSERT_TRUE(readCodedTextFile(lines, file));
    // The cut run counts as one line and the keyed line as the second.
    EXPECT_EQ(lines.size(), 2u);
}

TEST(CodedTextFile, MissingAndBrokenFilesGiveNoTexts) {
    ProgramDir dir;
    std::vector<std::string> lines{"kept"};
    // A file that does not exist gives false and leaves the vector as it was.
    EXPECT_FALSE(readCodedTextFile(lines, dir / "missing.sel"));
    EXPECT_EQ(lines, std::vector<std::string>{"kept"});
    EXPECT_EQ(lookupCodedText("00532", dir / "missing.dat"), "");
    EXPECT_EQ(lookupCodedText("00532", dir.path()), "");  // a folder, not a file

    const auto empty = dir.write("empty.dat", "");
    EXPECT_EQ(lookupCodedText("0", empty), "");
    // An empty file gives true and leaves one entry in the vector.
    EXPECT_TRUE(readCodedTextFile(lines, empty));
    EXPECT_EQ(lines.size(), 1u);

    // The seed is fixed, so the 20000 noise bytes are the same in every run.
    std::mt19937 random(7);
    std::string noise(20000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const auto noisy = dir.write("noise.dat", noise);
    // These lookups only have to finish, and their results are not checked. The third key is the
    // noise's own first three bytes, which may hold any value.
    for (std::string_view key :
         {std::string_view("0"), std::string_view("00532"), std::string_view(noise.data(), 3)})
        lookupCodedText(key, noisy);
    EXPECT_TRUE(readCodedTextFile(lines, noisy));
    for (const std::string& line : lines)
        EXPECT_EQ(line.find('\0'), std::string::npos);
}

}  // namespace
}  // namespace hd
