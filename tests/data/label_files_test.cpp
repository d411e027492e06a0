#include "data/label_files.h"

#include <gtest/gtest.h>

#include "data_fixture.h"

namespace hd {
namespace {

using test::ProgramDir;

TEST(LabelFiles, ShortensTheIdentificationToNineCharacters) {
    ProgramDir dir;
    dir.write("Etykiety/06A906032.ety", "");
    dir.write("Etykiety/1K0907379.ety", "");
    dir.write("Etykiety/1J090737.ety", "");
    dir.write("Etykiety/8E0920930CX.ety", "");

    const std::pair<std::string_view, std::string_view> found[] = {
        {"06A906032HN", "06A906032"},
        {"  1K0907379AC  ", "1K0907379"},
        {"8E0920930CX", "8E0920930CX"},
    };
    for (const auto& [identification, name] : found) {
        const LabelFileMatch match = findLabelFile(identification, dir.path());
        EXPECT_TRUE(match.found) << identification;
        EXPECT_EQ(match.name, name);
    }
    // Only the eight-character name exists: too short to count.
    EXPECT_FALSE(findLabelFile("1J0907379P", dir.path()).found);
    EXPECT_FALSE(findLabelFile("1J090737", dir.path()).found);
    EXPECT_FALSE(findLabelFile("06A906032HN", dir / "Etykiety").found);
}

TEST(LabelFiles, NamesFromTheUnitNeverLeaveTheLabelFolder) {
    ProgramDir dir;
    dir.write("secret-file.ety", "");
    dir.write("secret-file.adp", "");
    dir.write("Etykiety/1K0907530.ety", "");
    dir.write("Etykiety/1K0907530.adp", "");
    const std::string tooLong(100, 'A');
    const std::string_view unsafe[] = {
        "../secret-file",
        "..\\secret-file",
        "1K0907530/../../secret-file",
        "/etc/passwd",
        "1K09\x01"
        "07530",
        std::string_view("1K09\0"
                         "07530",
                         10),
        "1K0907530\x1b[2J",
        "1K0907530\xC4\x85",
        "1K0907530*",
        "",
        "..",
        tooLong,
    };
    for (std::string_view identification : unsafe) {
        EXPECT_FALSE(findLabelFile(identification, dir.path()).found) << identification;
        EXPECT_FALSE(labelFilePath(identification, ".adp", dir.path())) << identification;
    }
    EXPECT_TRUE(isSafeLabelName("1K0 907 530.A-B"));
    EXPECT_TRUE(labelFilePath("1K0907530 ", ".adp", dir.path()));
    EXPECT_FALSE(labelFilePath("1K0907530AB", ".adp", dir.path()));  // never shortened
}

TEST(LabelFiles, LookupMatchesNumberAndFieldExactly) {
    ProgramDir dir;
    const auto file =
        dir.compile("Etykiety/x.ety",
                    "12,1\tTemperatura płynu chłodzącego#Wartość zadana:\\n80-105 st. C\n"
                    "12,2\tNapięcie akumulatora\n"
                    "3,4\t-\n");
    EXPECT_EQ(lookupLabel(12, 1, file),
              "Temperatura płynu chłodzącego#Wartość zadana:\n80-105 st. C");
    EXPECT_EQ(lookupLabel(12, 2, file), "Napięcie akumulatora");
    EXPECT_EQ(lookupLabel(1, 1, file), "-");
    EXPECT_EQ(lookupLabel(120, 1, file), "-");
    EXPECT_EQ(lookupLabel(12, 3, file), "-");
    EXPECT_EQ(lookupLabel(12, 12, file), "-");
    EXPECT_EQ(lookupLabel(3, 4, file), "-");
    EXPECT_EQ(lookupLabel(12, 1, dir / "missing.ety"), "-");
}

TEST(LabelFiles, LinesUpToTheLongerPieceLimitAndBrokenLines) {
    ProgramDir dir;
    const std::string longText(1500, 'w');
    const auto file = dir.compile("long.adp", "1,1\t" + longText + "\n2,1\tpo długim\n");
    EXPECT_EQ(lookupLabel(1, 1, file), longText);
    EXPECT_EQ(lookupLabel(2, 1, file), "po długim");

    const auto broken =
        dir.write("broken.ety", "bez przecinka\r\n12,\r\n12\r\n,1,\r\n" + std::string(5000, ','));
    EXPECT_EQ(lookupLabel(12, 1, broken), "-");
    EXPECT_EQ(lookupLabel(0, 1, broken), "-");
}

TEST(LabelFiles, TestSelectionNumbersItsDescriptions) {
    ProgramDir dir;
    // The compiler takes only "H,L" keys; a hand-made file may hold anything.
    const auto file =
        dir.compile("1K0959433CT.sel", "3,17\tPodnośnik szyby: test\n3,160\tZamek centralny\n");
    const TestSelection selection = readTestSelection(file);
    EXPECT_EQ(selection.lines,
              (std::vector<std::string>{"3,17 Podnośnik szyby: test", "3,160 Zamek centralny"}));
    EXPECT_EQ(selection.codes, (std::vector<std::string>{"3,17", "3,160"}));
    EXPECT_EQ(selection.descriptions,
              (std::vector<std::string>{"1. Podnośnik szyby: test", "2. Zamek centralny"}));

    const TestSelection missing = readTestSelection(dir / "none.sel");
    EXPECT_TRUE(missing.lines.empty() && missing.codes.empty() && missing.descriptions.empty());
}

TEST(LabelFiles, SelectedElementNumberIs256TimesHighPlusLow) {
    const std::pair<std::string_view, uint32_t> cases[] = {
        {"3,17", 785}, {"0,0", 0},           {"255,255", 65535}, {" 3 , 17 ", 785}, {"x,17", 17},
        {"3,y", 768},  {"3", 768},           {",5", 5},          {"-1,5", 5},       {"3,17,9", 768},
        {"", 0},       {"99999999999,1", 1}, {"70000,2", 2},     {"3;17", 0},
    };
    for (const auto& [code, element] : cases)
        EXPECT_EQ(selectedElementNumber(code), element) << code;
}

TEST(LabelFiles, ExtractWord) {
    struct Case {
        std::string_view text;
        unsigned n;
        std::string_view word;
    };
    const Case cases[] = {
        {"opis#podpowiedź", 1, "opis"},
        {"opis#podpowiedź", 2, "podpowiedź"},
        {"bez znaku", 1, "bez znaku"},
        {"bez znaku", 2, "bez znaku"},
        {"a#b", 3, "b"},
        {"a#b#c", 2, "b"},
        {"#b", 1, ""},
        {"a#", 2, ""},
        {"", 1, ""},
        {"a#b", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractWord(c.text, c.n, '#'), c.word) << c.text << " " << c.n;
}

TEST(LabelFiles, FieldDescriptions) {
    const BlockFieldDescription withHint =
        blockFieldDescription("Obroty biegu jałowego#Zakres:\\n760-880 /min", "Prędkość obrotowa");
    EXPECT_EQ(withHint.description, "Obroty biegu jałowego");
    EXPECT_EQ(withHint.hint, "Zakres:\n760-880 /min");

    const BlockFieldDescription plain = blockFieldDescription("Kąt wyprzedzenia", "Kąt");
    EXPECT_EQ(plain.description, "Kąt wyprzedzenia");
    EXPECT_EQ(plain.hint, "Kąt wyprzedzenia");

    EXPECT_EQ(blockFieldDescription("-", "Temperatura").description, "Temperatura");
    EXPECT_EQ(blockFieldDescription("", "Temperatura").description, "Temperatura");
    EXPECT_EQ(blockFieldDescription("-#wskazówka", "Temperatura").hint, "wskazówka");

    EXPECT_EQ(adaptationFieldDescription("-", "Obroty"), "Obroty");
    EXPECT_EQ(adaptationFieldDescription("", "Obroty"), "Obroty");
    EXPECT_EQ(adaptationFieldDescription("Obroty biegu jałowego", "Obroty"),
              "Obroty biegu jałowego");
}

}  // namespace
}  // namespace hd
