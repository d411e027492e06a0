#include "data/long_coding_file.h"

#include <gtest/gtest.h>

#include "data_fixture.h"

namespace hd {
namespace {

using Kind = LongCodingRow::Kind;

// A row as "Bit n: description" or "Field name: item | item".
std::vector<std::string> shown(std::span<const LongCodingRow> rows) {
    std::vector<std::string> lines;
    for (const LongCodingRow& row : rows) {
        if (row.kind == Kind::Bit) {
            lines.push_back("Bit " + std::to_string(row.bit) + ":" + row.description);
            continue;
        }
        std::string line = "Field " + row.name + ":";
        for (const LongCodingItem& item : row.items)
            line += " " + item.text + "=" + std::to_string(item.value);
        lines.push_back(line);
    }
    return lines;
}

TEST(LongCodingFile, BitRowsAndDropDownsOfEachByteInFileOrder) {
    const auto description = LongCodingDescription::parse(
        "LC,0,0,Silnik\r\n"
        "LC,0,5,\r\n"
        "LC,1,7,Hak\n"
        "LC,0,0-3,01,Hatchback\n"
        "LC,0,0-3,0A,Kombi\n"
        "LC,0,4-7,10,Europa\n"
        "LC,0,4-7,20,USA\n"
        "LC,0,6,ABS\n"
        "LC,0,4-7,30,Japonia\n"
        "LC,12,3,Dalej");
    ASSERT_TRUE(description.describesAnything());
    EXPECT_EQ(shown(description.rowsOf(0)),
              (std::vector<std::string>{
                  "Bit 0:Silnik",
                  "Bit 5: ",  // no description: a blank
                  "Field 0-3: 01 Hatchback=1 0A Kombi=10", "Field 4-7: 10 Europa=16 20 USA=32",
                  "Bit 6:ABS",
                  "Field 4-7: 30 Japonia=48",  // not consecutive: a drop-down of its own
              }));
    EXPECT_EQ(shown(description.rowsOf(1)), (std::vector<std::string>{"Bit 7:Hak"}));
    EXPECT_EQ(shown(description.rowsOf(12)), (std::vector<std::string>{"Bit 3:Dalej"}));
    EXPECT_TRUE(description.rowsOf(2).empty());
}

// Lines that cannot be read are left out; the others stay.
TEST(LongCodingFile, DamagedLinesAreLeftOut) {
    const struct {
        const char* line;
        std::vector<std::string> rowsOfByte3;
    } cases[] = {
        {"LC,3,2,Tekst", {"Bit 2:Tekst"}},
        {"LC, 3 ,2,Tekst", {"Bit 2:Tekst"}},
        {"LC,3", {"Bit 3:3"}},  // the last field stands for every missing one
        {"LC,3,bity,1F", {"Field bity: 1F 1F=31"}},
        {"LC,3,bity,xx,Opis", {}},
        {"LC,3,bity,,Opis", {}},
        {"LC,3,bity,123456789,Opis", {}},  // more than 32 bits
        {"LC,3,8,Opis", {}},
        {"LC,3,,Opis", {}},
        {"LC,x3,1,Opis", {}},
        {"LC,-3,1,Opis", {}},
        {"LC,99999999999999999999999,1,Opis", {}},
        {"lc,3,1,Opis", {}},
        {"LC3,1,Opis", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto description =
            LongCodingDescription::parse(std::string("LC,0,0,Przed\n") + c.line + "\nLC,4,1,Po");
        EXPECT_EQ(shown(description.rowsOf(3)), c.rowsOfByte3);
        EXPECT_EQ(description.rowsOf(0).size(), 1u);
        EXPECT_EQ(description.rowsOf(4).size(), 1u);
    }
}

TEST(LongCodingFile, FilesThatDescribeNothing) {
    test::ProgramDir dir;
    EXPECT_FALSE(LongCodingDescription::read(dir / "missing.lc").describesAnything());
    const std::string binary("\x00\xFF\x7F\nLC\x00,1,1\n\x89PNG\r\n", 18);
    EXPECT_FALSE(LongCodingDescription::read(dir.write("binary.lc", binary)).describesAnything());
    EXPECT_FALSE(LongCodingDescription::parse("# komentarz\n\n").describesAnything());

    const auto withMark = LongCodingDescription::read(dir.write("bom.lc", "\xEF\xBB\xBFLC,0,1,A"));
    EXPECT_EQ(shown(withMark.rowsOf(0)), (std::vector<std::string>{"Bit 1:A"}));

    // Rows to the 4 MB limit are read; past it nothing is, not a cut last row.
    std::string rows = "LC,1,2,Opis\n#";
    rows.resize((4u << 20) - 1, 'x');
    rows += '\n';
    const auto atLimit = LongCodingDescription::read(dir.write("pelny.lc", rows));
    EXPECT_FALSE(atLimit.tooLarge());
    EXPECT_EQ(shown(atLimit.rowsOf(1)), (std::vector<std::string>{"Bit 2:Opis"}));
    const auto over = LongCodingDescription::read(dir.write("duzy.lc", rows + "x"));
    EXPECT_TRUE(over.tooLarge());
    EXPECT_FALSE(over.describesAnything());
    EXPECT_FALSE(withMark.tooLarge());
}

}  // namespace
}  // namespace hd
