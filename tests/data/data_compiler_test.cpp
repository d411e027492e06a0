/*
 * Tests the data tool's text source format and its compiler. parseSource turns tab-separated key
 * and text lines into entries, or into an error that names the line. compileEntries checks those
 * entries against the rules of one DataFileKind and returns file bytes. decodeFile and the
 * program's own lookup readers then read those bytes back. The round-trip test writes real files
 * through ProgramDir, and the command-line test runs the built tool through std::system, judging
 * it by exit status and by its captured output.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "data/coded_text_file.h"
#include "data/label_files.h"
#include "data_fixture.h"
#include "tools/datatool/data_file_kinds.h"
#include "tools/datatool/text_source.h"

namespace hd::datatool {
namespace {

using test::ProgramDir;
using test::readFile;

TEST(TextSource, EntriesCommentsAndEscapes) {
    const ParsedSource parsed = parseSource(
        "# komentarz\n"
        "\n"
        "   \t \n"
        "00532\tNapięcie\\nzasilania\\\\B+\r\n"
        "1,1\ttekst\tz tabulatorem\n"
        "7\t");
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.entries.size(), 3u);
    EXPECT_EQ(parsed.entries[0].key, "00532");
    EXPECT_EQ(parsed.entries[0].text, "Napięcie\nzasilania\\B+");
    EXPECT_EQ(parsed.entries[0].line, 4u);
    EXPECT_EQ(parsed.entries[1].text, "tekst\tz tabulatorem");
    EXPECT_EQ(parsed.entries[2].text, "");
    // sourceLine goes the other way and escapes newline, backslash and carriage return, so any
    // decoded text can be written back as a single source line.
    EXPECT_EQ(sourceLine("00532", "Napięcie\nzasilania\\B+\r"),
              "00532\tNapięcie\\nzasilania\\\\B+\\r");
}

// Errors name the one-based line. The last two cases only need some error: \\t is not an accepted
// escape, and a backslash at the very end has nothing after it to escape.
TEST(TextSource, MalformedLinesAreNamed) {
    EXPECT_EQ(parseSource("1\tdobrze\nbez tabulatora\n").error,
              "line 2: no tab between key and text");
    EXPECT_EQ(parseSource("\ttekst\n").error, "line 1: empty key");
    EXPECT_NE(parseSource("1\tzły \\t znak\n").error, "");
    EXPECT_NE(parseSource("1\tna końcu \\").error, "");
}

// Any parse error fails the test here, so every refusal checked below comes from compileEntries
// and not from the parser.
std::string compileError(DataFileKind kind, std::string_view source) {
    const ParsedSource parsed = parseSource(source);
    EXPECT_EQ(parsed.error, "");
    return compileEntries(kind, parsed.entries).error;
}

TEST(DataCompiler, RefusesEntriesNoReaderCouldFind) {
    using enum DataFileKind;
    // Each case parses cleanly but is refused by the compiler. The cases are a key that starts an
    // earlier, longer key, a duplicate key, a blank in a key, a character outside the coded table,
    // a tab in the text, a duplicate or zero-led label key, a label field out of range, a label
    // without a field, malformed selection and long-coding keys, and a newline in a long-coding
    // text.
    const std::pair<DataFileKind, std::string_view> refused[] = {
        {CodedTexts, "123\tpierwszy\n12\tprzesłonięty przez 123\n"},
        {CodedTexts, "00532\ta\n00532\tb\n"},
        {CodedTexts, "z odstępem\ttekst\n"},
        {CodedTexts, "1\tznak € spoza tablicy\n"},
        {CodedTexts, "1\ttabulator\tw tekście\n"},
        {Labels, "12,1\ta\n12,1\tb\n"},
        {Labels, "012,1\tzero z przodu\n"},
        {Labels, "12,5\tpole poza zakresem\n"},
        {Labels, "12\tbez pola\n"},
        {TestSelection, "1-2\tzły klucz\n"},
        {LongCoding, "x,1\tzły bajt\n"},
        {LongCoding, "1,0\tdwa\\nwiersze\n"},
    };
    for (const auto& [kind, source] : refused)
        EXPECT_NE(compileError(kind, source), "") << source;
    // Order matters: the same two keys with the shorter one first compile without error.
    EXPECT_EQ(compileError(CodedTexts, "12\ta\n123\tb\n"), "");
    // The two cases straddle the limit by one byte. The error reports the stored line's length,
    // which is longer than the text alone, against the most a reader takes at once.
    EXPECT_EQ(compileError(CodedTexts, "1\t" + std::string(kCodedLinePieceLimit - 4, 'x') + "\n"),
              "");
    EXPECT_EQ(compileError(CodedTexts, "1\t" + std::string(kCodedLinePieceLimit - 3, 'x') + "\n"),
              "line 1: the line is 300 bytes long, more than the 299 a reader takes at once");
}

// Source to file to the program's readers, and back to the same source.
TEST(DataCompiler, EveryKindRoundTrips) {
    // This label text is far longer than the coded-text line limit, and lookupLabel below must
    // still return it whole.
    const std::string longText(1800, 'd');
    // Each file name picks its kind through its extension. decodeFile must return the source byte
    // for byte, so every source here is already in the form decodeFile writes, with no comments or
    // blank lines.
    const std::pair<std::string_view, std::string> sources[] = {
        {"Codes.dat", "00532\tNapięcie zasilania\\nza niskie\n70035\tŹle\\r\\\\ŻÓŁW\n"},
        {"x.ety", "1,1\tObroty#Zakres\\n800 /min\n12,4\t" + longText + "\n"},
        {"x.adp", "1,1\tAdaptacja\n"},
        {"x.sel", "3,17\tPompa paliwa\n0,255\tZawór ĄĘ\n"},
        {"x30byte.lc", "0,0\tSilnik\n0,4-7\t30,Wersja silnika: trzecia\n2,7\t\n"},
    };
    ProgramDir dir;
    for (const auto& [name, source] : sources) {
        const auto file = dir.compile(name, source);
        EXPECT_EQ(decodeFile(*kindOfFile(file), file), source) << name;
    }
    EXPECT_EQ(lookupCodedText("70035", dir / "Codes.dat"), "Źle\r\\ŻÓŁW");
    EXPECT_EQ(lookupLabel(12, 4, dir / "x.ety"), longText);
    std::vector<std::string> tests;
    // The selection file is read with the generic coded-text reader, which gives each entry as its
    // key, one blank and its text.
    ASSERT_TRUE(readCodedTextFile(tests, dir / "x.sel"));
    EXPECT_EQ(tests, (std::vector<std::string>{"3,17 Pompa paliwa", "0,255 Zawór ĄĘ"}));
}

// The tool's stdout and stderr both go to out.txt, which each run overwrites, so every check reads
// only the messages of the run just before it.
TEST(DataCompiler, CommandLine) {
    ProgramDir dir;
    const auto source = dir.write("Codes.dat.txt", "# opis\n00532\tNapięcie zasilania\n");
    const auto bad = dir.write("bad.txt", "00532\tdobrze\nzle\n");
    const auto output = dir / "out.txt";
    const auto run = [&](const std::string& arguments) {
        const std::string command =
            std::string(HARMODYNE_DATA_PATH) + " " + arguments + " > " + output.string() + " 2>&1";
        // WEXITSTATUS extracts the exit code from std::system's wait status. The tests expect 0 on
        // success, 1 when an input or output is refused, and 2 for a malformed command line.
        return WEXITSTATUS(std::system(command.c_str()));
    };
    const auto compiled = dir / "bin/Codes.dat";
    // bin/ does not exist yet, so compile must create the output's parent folder.
    ASSERT_EQ(run("compile " + source.string() + " " + compiled.string()), 0);
    EXPECT_EQ(lookupCodedText("00532", compiled), "Napięcie zasilania");
    ASSERT_EQ(run("decode " + compiled.string()), 0);
    EXPECT_EQ(readFile(output), "00532\tNapięcie zasilania\n");

    // A refused source leaves no output file, and its message is prefixed with the source path.
    EXPECT_EQ(run("compile " + bad.string() + " " + (dir / "bad.dat").string()), 1);
    EXPECT_EQ(readFile(output), bad.string() + ": line 2: no tab between key and text\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.dat"));
    // The output's extension names no data kind, so the command is refused before anything is
    // written.
    EXPECT_EQ(run("compile " + source.string() + " " + (dir / "unknown.txt").string()), 1);
    EXPECT_EQ(run("decode"), 2);

    // A data file made read-only stays as it is (for root too), and so does
    // a folder under its name; a link is followed and stays a link.
    const auto readOnly = dir.write("bin/Stare.dat", "stare");
    ::chmod(readOnly.c_str(), 0444);
    EXPECT_EQ(run("compile " + source.string() + " " + readOnly.string()), 1);
    // The message carries the system's error text in parentheses after the output path.
    EXPECT_EQ(readFile(output), readOnly.string() + ": cannot write (Permission denied)\n");
    EXPECT_EQ(readFile(readOnly), "stare");
    std::filesystem::create_directory(dir / "bin/Folder.dat");
    EXPECT_EQ(run("compile " + source.string() + " " + (dir / "bin/Folder.dat").string()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "bin/Folder.dat"));
    // The link target is relative and so resolves to bin/Codes.dat. Compiling through the link
    // rewrites that file, as the lookup below confirms.
    std::filesystem::create_symlink("Codes.dat", dir / "bin/Link.dat");
    ASSERT_EQ(run("compile " + source.string() + " " + (dir / "bin/Link.dat").string()), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "bin/Link.dat"));
    EXPECT_EQ(lookupCodedText("00532", compiled), "Napięcie zasilania");
}

}  // namespace
}  // namespace hd::datatool
