// Report files: the bytes written for fault codes and slow codes, compared
// with checked-in files, and the reader on good, short, long, old and damaged
// files.

#include "report_file/report_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/temp_folder.h"

namespace hd {
namespace {

// Reads a checked-in report in binary mode, so CR LF line ends are compared exactly.
std::string goldenFile(const char* name) {
    std::ifstream in(std::filesystem::path(REPORT_GOLDEN_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string repeat(std::string_view piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The vehicle fields both report kinds share.
ReportContent vehicle() {
    ReportContent content;
    content.date = "niedziela, 13.12.2026, 10:15:30";
    content.make = "Škoda Octavia";
    content.registration = "WE 12345";
    content.mileage = "187 500";
    return content;
}

ReportContent faultReport() {
    ReportContent content = vehicle();
    content.unit = "06A906032HN, 1.8l R4/5VT G   0003";
    content.workshopCode = "00033";
    content.coding = "07500";
    content.faultLines = {"Ilość kodów błędów: 2", "",
                          "1. 00532 - Napięcie zasilania B+ - Sygnał za mały",
                          "2. 01314 - brak opisu kodu"};
    return content;
}

// In a slow code report the count line comes first, with no empty line after it, unlike the fault
// report.
ReportContent slowCodeReport() {
    ReportContent content = vehicle();
    content.faultLines = {"Liczba kodów błędów: 2", "2111 Czujnik prędkości obrotowej silnika",
                          "2341 - brak opisu kodu"};
    return content;
}

TEST(ReportFileTest, FaultCodeReportHasTheStoredLayout) {
    EXPECT_EQ(reportFileBytes(faultReport(), ReportSource::FaultCodes),
              goldenFile("fault_report.dts"));
}

// Unit and workshop code are filled with text, so a match with the checked-in file proves the slow
// code layout leaves them out.
TEST(ReportFileTest, SlowCodeReportHasNoUnitLinesAndItsCountLineFirst) {
    ReportContent content = slowCodeReport();
    content.unit = "not written";
    content.workshopCode = "not written";
    EXPECT_EQ(reportFileBytes(content, ReportSource::SlowCodes),
              goldenFile("slow_code_report.dts"));
}

// Empty content still gives every value line as one blank: seven lines, a blank line and a final
// blank with no line end for faults; five lines, three empty lines and two blank lines for slow
// codes.
TEST(ReportFileTest, EmptyListsStillEndAsStoredFilesDo) {
    EXPECT_EQ(reportFileBytes({}, ReportSource::FaultCodes),
              "[info]\r\n" + repeat(" \r\n", 7) + "\r\n[faults]\r\n ");
    EXPECT_EQ(reportFileBytes({}, ReportSource::SlowCodes),
              "[info]\r\n" + repeat(" \r\n", 5) + "\r\n\r\n\r\n[faults]\r\n \r\n \r\n");
}

// A CR LF inside make becomes two blanks, giving "Audi  A4" plus the blank every value gets after
// it, while a lone LF in a fault line becomes one blank; the unset registration reads back as one
// blank.
TEST(ReportFileTest, LineBreaksInsideValuesBecomeBlanks) {
    ReportContent content;
    content.make = "Audi\r\nA4";
    content.faultLines = {"1. 00532\n- opis"};
    const ReportContent read = parseReportFile(reportFileBytes(content, ReportSource::FaultCodes));
    EXPECT_EQ(read.make, "Audi  A4 ");
    EXPECT_EQ(read.registration, " ");
    EXPECT_EQ(read.faultLines, (std::vector<std::string>{"1. 00532 - opis"}));
}

TEST(ReportFileTest, SavedReportsReadBackWithTheirBlanks) {
    // Every saved value is followed by a blank, so reading back adds ' ' to all seven values,
    // while fault lines come back without one.
    ReportContent expected = faultReport();
    for (std::string* value :
         {&expected.date, &expected.make, &expected.registration, &expected.mileage, &expected.unit,
          &expected.workshopCode, &expected.coding})
        *value += ' ';
    EXPECT_EQ(parseReportFile(goldenFile("fault_report.dts")), expected);

    // In the slow code file the unit line holds a blank but workshop code and coding lines are
    // empty, and the count line keeps its blank.
    const ReportContent slow = parseReportFile(goldenFile("slow_code_report.dts"));
    EXPECT_EQ(slow.unit, " ");
    EXPECT_EQ(slow.workshopCode, "");
    EXPECT_EQ(slow.coding, "");
    EXPECT_EQ(slow.faultLines, (std::vector<std::string>{"Liczba kodów błędów: 2 ",
                                                         "2111 Czujnik prędkości obrotowej silnika",
                                                         "2341 - brak opisu kodu"}))
        << "the blank that closes the list is no line of its own";
}

// One reader case: the input bytes, the values expected in order (padded to seven with empty
// strings) and the fault lines expected.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> values;  // date, make, ... as far as given; the rest empty
    std::vector<std::string> faults;
};

std::vector<std::string> values(const ReportContent& content) {
    return {content.date, content.make,         content.registration, content.mileage,
            content.unit, content.workshopCode, content.coding};
}

TEST(ReportFileTest, ReadsWhatItCanOfAnyFile) {
    // An info line is read in pieces of 149 characters, counted as characters rather than bytes,
    // so a multi-byte letter counts once and is never split.
    const std::string a149 = repeat("a", 149);
    const std::string polish150 = repeat("ą", 150);
    // In the short [info] case the seven value slots take d, m, [faults] and F1 to F4, so F5 and
    // F6 are lost.
    const ReadCase cases[] = {
        {"empty file", "", {}, {}},
        {"no [info]", "x\r\n[faults]\r\nF1\r\r\nF2", {}, {"F1", "F2"}},
        {"no [faults]", "[info]\r\nd \r\nm \r\n", {"d ", "m "}, {}},
        {"other lines before the blocks are skipped", "naglowek\r\n\r\n[info]\r\nd\r\n", {"d"}, {}},
        {"a short [info] block takes [faults] as a value, and the faults are lost",
         "[info]\r\nd \r\nm \r\n[faults]\r\nF1\r\r\nF2\r\r\nF3\r\r\nF4\r\r\nF5\r\r\nF6\r\r\n",
         {"d ", "m ", "[faults]", "F1", "F2", "F3", "F4"},
         {}},
        {"[info] after [faults] is a fault line", "[faults]\r\n[info]\r\nF", {}, {"[info]", "F"}},
        {"line feeds alone end lines too",
         "[info]\nd \nm\n[faults]\nF\n",
         {"d ", "m", "[faults]", "F"},
         {}},
        {"a byte order mark before [info]", "\xEF\xBB\xBF[info]\r\nd\r\n", {"d"}, {}},
        {"a line of exactly 149 characters is one line",
         "[info]\r\n" + a149 + "\r\nm\r\n",
         {a149, "m"},
         {}},
        {"a longer info line is read in pieces",
         "[info]\r\n" + a149 + "bb\r\nm\r\n",
         {a149, "bb", "m"},
         {}},
        {"pieces count characters and never split one",
         "[info]\r\n" + polish150 + "\r\n",
         {repeat("ą", 149), "ą"},
         {}},
        {"a long fault line is read in pieces of 499",
         "[faults]\r\n" + repeat("f", 1000) + "\r\r\n",
         {},
         {repeat("f", 499), repeat("f", 499), "ff"}},
        {"Windows-1250 lines of the earlier program",
         "[info]\r\n\xA3\xF3\x64\x9F \r\n",
         {"Łódź "},
         {}},
        {"UTF-8 and Windows-1250 lines side by side",
         "[faults]\r\nŻółć\r\n\xAF\xF3\xB3\xE6\r\n",
         {},
         {"Żółć", "Żółć"}},
        {"binary bytes are read as Windows-1250 text",
         std::string("[faults]\r\n\x00\x01\xFF\xC3", 14),
         {},
         {std::string("\x00\x01", 2) + "˙Ă"}},
    };
    for (const ReadCase& c : cases) {
        const ReportContent content = parseReportFile(c.bytes);
        std::vector<std::string> expected = c.values;
        // resize pads the given values with empty strings up to the seven the reader always
        // returns.
        expected.resize(7);
        EXPECT_EQ(values(content), expected) << c.name;
        EXPECT_EQ(content.faultLines, c.faults) << c.name;
    }
}

TEST(ReportFileTest, RandomBytesNeverBreakTheReader) {
    // A linear congruential generator with a fixed seed makes every run the same; each byte is the
    // low eight bits of the state shifted right by 16, and rounds alternate between starting in
    // [info] and [faults].
    uint32_t state = 12345;
    for (int round = 0; round < 200; ++round) {
        std::string bytes = round % 2 ? "[info]\r\n" : "[faults]\n";
        for (int i = 0; i < 2000; ++i) {
            state = state * 1103515245 + 12345;
            bytes += static_cast<char>(state >> 16);
        }
        const ReportContent content = parseReportFile(bytes);
        // A fault line holds at most kReportFaultLineLimit characters, and the bound allows up to
        // three bytes for each character.
        for (const std::string& line : content.faultLines)
            EXPECT_LE(line.size(), kReportFaultLineLimit * 3);
    }
}

TEST(ReportFileTest, ReadsOnlyFilesItCanOpen) {
    test::TempFolder folder;
    // A missing file and a folder both give no content rather than an empty report.
    EXPECT_EQ(readReportFile(folder / "missing.dts"), std::nullopt);
    EXPECT_EQ(readReportFile(folder.path()), std::nullopt);
    // The header plus kReportFileSizeLimit bytes makes the file larger than the limit, so it is
    // refused without being read.
    folder.write("large.dts", "[info]\r\n" + std::string(kReportFileSizeLimit, 'x'));
    EXPECT_EQ(readReportFile(folder / "large.dts"), std::nullopt);

    // A file that can be read gives the same content as parsing its bytes directly.
    const auto saved = folder.write("saved.dts", goldenFile("fault_report.dts"));
    EXPECT_EQ(readReportFile(saved), parseReportFile(goldenFile("fault_report.dts")));
}

}  // namespace
}  // namespace hd
