/*
 * Tests the fault-text helpers: the key forms used for lookups, the OBD code form, the composed
 * fault report, the names of tested elements, and two smaller lookups. Before each of its tests,
 * FaultListTest compiles two small coded-text files into a ProgramDir. composeFaultList then reads
 * them from that directory, so every description in the expected lines comes from those sources.
 */
#include "data/fault_texts.h"

#include <gtest/gtest.h>

#include <array>

#include "data_fixture.h"

namespace hd {
namespace {

using test::ProgramDir;

TEST(FaultTexts, Keys) {
    // Fault numbers are zero-padded to five digits, and longer numbers are kept whole. A status
    // key is 7 followed by the status byte as three digits, e.g. 35 gives 70035.
    EXPECT_EQ(faultKey(5), "00005");
    EXPECT_EQ(faultKey(532), "00532");
    EXPECT_EQ(faultKey(65535), "65535");
    EXPECT_EQ(faultKey(123456), "123456");
    EXPECT_EQ(faultStatusKey(0), "70000");
    EXPECT_EQ(faultStatusKey(35), "70035");
    EXPECT_EQ(faultStatusKey(255), "70255");
}

TEST(FaultTexts, ObdCodeForm) {
    // The cases fix the layout. The top two bits pick the letter (00 P, 01 C, 10 B, 11 U), the
    // next two give the first digit, and the low twelve bits give three hex digits. For example
    // 0x7FFF has top bits 01 and next bits 11, so it reads C3FFF.
    const std::pair<uint16_t, std::string_view> cases[] = {
        {0x0100, "P0100"}, {0xC123, "U0123"}, {0x0000, "P0000"}, {0x4ABC, "C0ABC"},
        {0x7FFF, "C3FFF"}, {0x8001, "B0001"}, {0xFFFF, "U3FFF"}, {0x2999, "P2999"},
    };
    for (const auto& [number, code] : cases)
        EXPECT_EQ(formatObdCode(number), code) << number;
}

class FaultListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Key 01314 has an empty text, which the report shows as having no description. 70035 and
        // 70039 are status texts under faultStatusKey keys.
        dir.compile("Codes.dat",
                    "00532\tNapięcie zasilania B+\n"
                    "00668\tNapięcie zasilania zacisk 30\n"
                    "01262\tzawór ograniczenia ciśnienia doładowania N75: obwód elektryczny\n"
                    "01314\t\n"
                    "04431\tłącznik świateł cofania\n"
                    "70035\tsygnał za niski\n"
                    "70039\tzwarcie do masy\n");
        dir.compile("CodesObd2.dat",
                    "00256\tCzujnik przepływu powietrza A: obwód\n"
                    "01262\tObwód elementu w formie OBD\n");
    }

    // The record's count is taken from the number of codes. lines is a copy, so earlier lines can
    // be passed in without touching the caller's vector.
    FaultReportLines compose(std::vector<uint32_t> codes, std::vector<uint8_t> status, bool obd,
                             FaultReportLines lines = {}, bool clear = true) {
        composeFaultList({static_cast<uint32_t>(codes.size()), codes, status, obd}, dir.path(),
                         lines, clear);
        return lines;
    }

    ProgramDir dir;
};

// With no codes the report is a single line, not a count of zero.
TEST_F(FaultListTest, NoFaultsGiveOneLine) {
    EXPECT_EQ(compose({}, {}, false),
              FaultReportLines{"Brak kodów - wykonać zwykłe czynności sprawdzające"});
}

TEST_F(FaultListTest, LinesCarryDescriptionAndStatus) {
    // A status text is shown only next to a found description. 00005 has status 35, whose text
    // exists, yet shows only the placeholder. Status 36 has no text, so 00668 shows its
    // description alone.
    EXPECT_EQ(compose({532, 1314, 668, 5}, {35, 39, 36, 35}, false),
              (FaultReportLines{
                  "Ilość kodów błędów: 4",
                  "",
                  "1. 00532 - Napięcie zasilania B+ - sygnał za niski",
                  "2. 01314 - brak opisu kodu",
                  "3. 00668 - Napięcie zasilania zacisk 30",
                  "4. 00005 - brak opisu kodu",
              }));
}

TEST_F(FaultListTest, ObdFormShowsTheCodeAndNoStatus) {
    // In OBD form the description is looked up in CodesObd2.dat under the decimal key of the
    // number (0x0100 is 256). The OBD code follows that key, and no status text is shown.
    EXPECT_EQ(compose({0x0100, 0x0101}, {35, 35}, true),
              (FaultReportLines{
                  "Ilość kodów błędów: 2",
                  "",
                  "1. 00256 P0100 - Czujnik przepływu powietrza A: obwód",
                  "2. 00257 P0101 - brak opisu kodu",
              }));
}

// Without clearing, the two earlier lines stay and the single no-faults line is appended after
// them, giving three.
TEST_F(FaultListTest, ClearFlagDecidesWhetherEarlierLinesStay) {
    const FaultReportLines earlier{"Silnik", ""};
    EXPECT_EQ(compose({}, {}, false, earlier, false).size(), 3u);
    EXPECT_EQ(compose({}, {}, false, earlier, true).size(), 1u);
}

// The record claims 25 faults but holds 20. Only the 20 stored faults are counted and listed: 20
// numbered lines plus the count and the blank line make 22.
TEST_F(FaultListTest, CountBeyondTheRecordListsWhatIsStored) {
    const std::array<uint32_t, 20> codes{};
    const std::array<uint8_t, 20> status{};
    FaultReportLines lines;
    composeFaultList({25, codes, status, false}, dir.path(), lines, true);
    EXPECT_EQ(lines.front(), "Ilość kodów błędów: 20");
    EXPECT_EQ(lines.size(), 22u);
}

// With no data files in the directory every lookup misses, and the code is still listed with the
// placeholder text.
TEST_F(FaultListTest, MissingFilesMeanNoDescriptions) {
    FaultReportLines lines;
    const std::array<uint32_t, 1> codes{532};
    const std::array<uint8_t, 1> status{35};
    composeFaultList({1, codes, status, false}, dir / "elsewhere", lines, true);
    EXPECT_EQ(lines.back(), "1. 00532 - brak opisu kodu");
}

TEST_F(FaultListTest, TestedElementNames) {
    using enum OutputTestScreen;
    // The name is the description cut before its colon, if it has one, with the first letter
    // capitalised, including a Polish letter as for 04431.
    EXPECT_EQ(testedElementName(1262, Kw1281, false, dir.path()),
              "Zawór ograniczenia ciśnienia doładowania N75");
    EXPECT_EQ(testedElementName(4431, Kwp2000, false, dir.path()), "Łącznik świateł cofania");
    EXPECT_EQ(testedElementName(1262, Kwp2000, true, dir.path()), "Obwód elementu w formie OBD");
    // OBD texts serve only the KWP2000 and CAN test screen.
    EXPECT_EQ(testedElementName(1262, Kw1281, true, dir.path()),
              "Zawór ograniczenia ciśnienia doładowania N75");
    // Unknown numbers fall back to a placeholder whose wording differs between the two screens.
    EXPECT_EQ(testedElementName(999, Kw1281, false, dir.path()), "00999 - brak opisu kodu");
    EXPECT_EQ(testedElementName(999, Kwp2000, false, dir.path()), "00999 - brak opisu");
}

TEST(SlowCodeTexts, LinesAndKeys) {
    ProgramDir dir;
    dir.compile("SLCodes.dat", "0000\tkoniec\n2312\tczujnik temperatury płynu chłodzącego\n");
    // Each of the four bytes is written as its decimal digits, so a byte of 12 makes the key five
    // characters long.
    EXPECT_EQ(slowCodeKey(std::array<uint8_t, 4>{2, 3, 1, 2}), "2312");
    EXPECT_EQ(slowCodeKey(std::array<uint8_t, 4>{1, 12, 3, 4}), "11234");
    EXPECT_EQ(slowCodeLine("2312", dir.path()), "2312 czujnik temperatury płynu chłodzącego");
    EXPECT_EQ(slowCodeLine("1234", dir.path()), "1234 - brak opisu kodu");
    // 0000 has a text in the file, yet it gives an empty line, unlike a code that is unknown.
    EXPECT_EQ(slowCodeLine("0000", dir.path()), "");
}

TEST(Param37Texts, LookupByValueText) {
    ProgramDir dir;
    dir.compile("Param37.dat", "0\twyłączony\n1\twłączony\n12\tregulacja\n");
    // The value is matched as a whole key, so "1" and "12" are told apart, and the absent "7"
    // gives an empty string.
    EXPECT_EQ(param37Text("1", dir.path()), "włączony");
    EXPECT_EQ(param37Text("12", dir.path()), "regulacja");
    EXPECT_EQ(param37Text("7", dir.path()), "");
}

}  // namespace
}  // namespace hd
