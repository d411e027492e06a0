// The help content files: descrambling, the three-phase reading of an entry,
// the vehicle match, the parts of a line, picture names, the compiler of
// their sources with the index rows it checks, and the help shipped.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "data/coded_text_file.h"
#include "data/help_content_file.h"
#include "tools/datatool/help_source.h"

namespace hd {
namespace {

// The scrambled bytes of UTF-8 text.
std::string scrambled(std::string_view text) {
    // sevenBitValues turns the UTF-8 text into the values the file stores and reports a failure
    // into error. On failure, value_or gives an empty string, so the test goes on with empty
    // content.
    std::string error;
    const auto values = sevenBitValues(text, error);
    EXPECT_EQ(error, "");
    return scrambleHelpValues(values.value_or(""));
}

// Collects every descrambled line HelpContentReader yields, until nextLine returns false.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::istringstream in(bytes);
    HelpContentReader reader(in);
    std::vector<std::string> lines;
    for (std::string line; reader.nextLine(line);)
        lines.push_back(line);
    return lines;
}

TEST(HelpContentFile, DescramblesLinesWithPolishLettersAndDropsCarriageReturns) {
    const std::string bytes = scrambled("Zażółć gęślą jaźń\r\nŁÓDŹ\n\nostatnia bez końca linii");
    // Looking for a plain ASCII pair checks that the text does not pass through unchanged.
    EXPECT_EQ(bytes.find("Za"), std::string::npos) << "the text is scrambled";
    EXPECT_EQ(linesOf(bytes), (std::vector<std::string>{"Zażółć gęślą jaźń", "ŁÓDŹ", "",
                                                        "ostatnia bez końca linii"}));
    // Each byte depends on its place in the file: the same text further on
    // gives other bytes.
    EXPECT_NE(scrambled("xxAAAA").substr(2), scrambled("AAAA"));
}

// Plain ASCII is scrambled directly, without sevenBitValues. The 501 characters past the limit are
// dropped, not returned as another line, so "b" comes second.
TEST(HelpContentFile, LinesAreCutAt999Characters) {
    const std::string longLine(1500, 'a');
    const auto lines = linesOf(scrambleHelpValues(longLine + "\nb\n"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(kHelpLineLimit, 'a'));
    EXPECT_EQ(lines[1], "b");
}

TEST(HelpContentFile, HeadingHasSingleBlanksAndNoneAtTheEnd) {
    // The parts are joined with single blanks in argument order. Runs of blanks inside a part
    // collapse, an empty part adds nothing, and no blank is left at the end.
    EXPECT_EQ(helpHeading("VW", "Golf  ", "1.9", "", ""), "VW Golf 1.9");
    EXPECT_EQ(helpHeading("Skoda", "Octavia   'RS'", "2.0 TDI", "2006", "Silnik"),
              "Skoda Octavia 'RS' 2.0 TDI 2006 Silnik");
}

TEST(HelpContentFile, VehicleMatch) {
    // The heading has seven words, so the full-length groups below fall under the word-for-word
    // rule, and the short groups under the substring rule.
    const std::string heading = "Volkswagen Golf IV 1.9 TDI 2001 Silnik";
    const struct {
        const char* line;
        bool matches;
    } cases[] = {
        {"[Golf 1.9]", true},  // words as substrings, anywhere
        {"[1.9 Golf]", true},  // in any order
        {"[olf 2001]", true},  // parts of words too
        {"[Golf 2.0]", false},
        {"[Passat] [Golf 1.9]", true},                        // one group of several
        {"[Volkswagen Golf IV 1.9 TDI 2001 Silnik]", true},   // five or more: word for word
        {"[Volkswagen Golf IV 1.9 TDI 2001]", false},         // ... all of them
        {"[Volkswagen Golf IV TDI 1.9 2001 Silnik]", false},  // ... in order
        {"[Volkswagen  Golf IV 1.9 TDI 2001 Silnik]", true},  // doubled blanks are one
        {"[]", false},
        {"[  ]", false},
        {"Golf 1.9 without brackets", false},
        {"[Golf 1.9", true},  // an unclosed group runs to the end of the line
    };
    for (const auto& entry : cases)
        EXPECT_EQ(vehicleLineMatches(entry.line, heading), entry.matches) << entry.line;
}

TEST(HelpContentFile, ThreePhaseReading) {
    // One entry. The first vehicle line after the topic fails to match and the second one matches.
    // The line between the topic and the vehicle lines is never drawn, and neither is anything
    // after [koniec].
    const std::string file = scrambled(
        "[Golf 1.9]\n"  // a vehicle line before the topic is not looked at
        "TEMAT - Odczyt\n"
        "obca treść\n"
        "[Passat]\n"
        "[Golf 1.9] [Polo]\n"
        "pierwsza\n"
        "<Bdruga B>\n"
        "[koniec]\n"
        "za końcem\n");
    // The callback returns false once stopAfter lines have been collected, which ends the drawing
    // early.
    const auto read = [&](std::string_view topic, std::string_view heading, size_t stopAfter) {
        std::istringstream in(file);
        std::vector<std::string> drawn;
        const auto vehicleLine = readHelpEntry(in, topic, heading, [&](const std::string& line) {
            drawn.push_back(line);
            return drawn.size() < stopAfter;
        });
        return std::pair(vehicleLine, drawn);
    };
    const std::string golf = "Volkswagen Golf IV 1.9 TDI 2001 Silnik";
    // The first value is the one-based file line of the matching vehicle line, 5 here. The lines
    // drawn are those after it, up to but not including [koniec].
    EXPECT_EQ(
        read("TEMAT - Odczyt", golf, 10),
        std::pair(std::optional<size_t>(5), std::vector<std::string>{"pierwsza", "<Bdruga B>"}));
    EXPECT_EQ(read("TEMAT - Odczyt", golf, 1).second, std::vector<std::string>{"pierwsza"});
    // An unknown topic and a heading that no vehicle line matches both give nullopt.
    EXPECT_EQ(read("TEMAT - Kasowanie", golf, 10).first, std::nullopt);
    EXPECT_EQ(read("TEMAT - Odczyt", "Seat Ibiza 1.4", 10).first, std::nullopt);
}

TEST(HelpContentFile, LineParts) {
    using enum HelpStyle;
    const struct {
        const char* line;
        std::vector<HelpTextPart> parts;
        bool marked;
    } cases[] = {
        {"zwykły tekst > 90", {{Plain, "zwykły tekst > 90"}}, false},
        {"", {{Plain, ""}}, false},
        {"a <Rb R>c", {{Plain, "a "}, {Red, "b "}, {Plain, "c"}}, true},
        {"<HNagłówekH>", {{Heading, "Nagłówek"}}, true},
        {"<Bx B><Ry R>", {{Bold, "x "}, {Red, "y "}}, true},
        {"<Bbez końca", {{Bold, "bez końca"}}, true},
        {"<Bw <Rśrodku B>", {{Bold, "w <Rśrodku "}}, true},  // no marks inside marks
    };
    for (const auto& entry : cases) {
        const HelpLine line = parseHelpLine(entry.line);
        EXPECT_FALSE(line.picture) << entry.line;
        EXPECT_EQ(line.marked, entry.marked) << entry.line;
        ASSERT_EQ(line.parts.size(), entry.parts.size()) << entry.line;
        for (size_t i = 0; i < line.parts.size(); ++i) {
            EXPECT_EQ(line.parts[i].style, entry.parts[i].style) << entry.line;
            EXPECT_EQ(line.parts[i].text, entry.parts[i].text) << entry.line;
        }
    }
}

TEST(HelpContentFile, PictureNames) {
    const struct {
        const char* line;
        std::string name;
        std::optional<std::string> path;
    } cases[] = {
        {"<IMGSRC=gniazdo.png>", "gniazdo.png", "gniazdo.png"},
        {"<IMGSRC=Golf\\wtyk.png> opis", "Golf\\wtyk.png", "Golf/wtyk.png"},
        {"<IMGSRC=bez_konca.png", "bez_konca.png", "bez_konca.png"},
        {"IMGSRC", "", std::nullopt},
        {"<IMGSRC=../Help.db>", "../Help.db", std::nullopt},
        {"<IMGSRC=a\\..\\..\\x.png>", "a\\..\\..\\x.png", std::nullopt},
        {"<IMGSRC=/etc/hostname>", "/etc/hostname", std::nullopt},
        {"<IMGSRC=\\\\serwer\\x.png>", "\\\\serwer\\x.png", std::nullopt},
        {"<IMGSRC=a..b.png>", "a..b.png", "a..b.png"},
    };
    for (const auto& entry : cases) {
        const HelpLine line = parseHelpLine(entry.line);
        ASSERT_TRUE(line.picture) << entry.line;
        EXPECT_EQ(*line.picture, entry.name);
        EXPECT_EQ(helpPictureRelativePath(*line.picture), entry.path) << entry.line;
    }
}

TEST(HelpContentFile, ContentFileOfEachMake) {
    // The full make name has a content file, while its short form gives an empty name, as does a
    // make without one.
    EXPECT_EQ(helpContentFileForMake("Volkswagen"), "VW.sys");
    EXPECT_EQ(helpContentFileForMake("Skoda"), "Skoda.sys");
    EXPECT_EQ(helpContentFileForMake("VW"), "");
    EXPECT_EQ(helpContentFileForMake("Opel"), "");
}

// A source with two topics. The @ lines are index rows and # lines are comments, and the compiled
// file keeps neither.
constexpr std::string_view kSource =
    "# komentarz\n"
    "TEMAT - Odczyt kodów\n"
    "@ Volkswagen | Golf IV | 2001 | Silnik | 1.9 TDI\n"
    "@ Volkswagen | Passat  B5 | 1999 | Silnik | 1.9 TDI\n"
    "[Golf 1.9] [Passat 1.9]\n"
    "<HOdczytH>\n"
    "[koniec]\n"
    "TEMAT - Kasowanie inspekcji\n"
    "@ Volkswagen | Golf IV | 2001 | Zestaw wskaźników | 1.9 TDI\n"
    "[Volkswagen Golf IV 1.9 TDI 2001 Zestaw wskaźników]\n"
    "tekst\n"
    "[koniec]\n";

TEST(HelpSource, CompilesTheContentAndItsIndexRows) {
    const datatool::HelpSource source = datatool::parseHelpSource(kSource);
    ASSERT_EQ(source.error, "");
    ASSERT_EQ(source.rows.size(), 3u);
    // The fields are kept as written, doubled blank included. The topic is taken from the
    // preceding topic line without its prefix.
    EXPECT_EQ(source.rows[1].row, (datatool::HelpIndexRow{"Volkswagen", "Passat  B5", "1999",
                                                          "Silnik", "1.9 TDI", "Odczyt kodów"}));
    EXPECT_EQ(source.rows[2].row[static_cast<size_t>(HelpColumn::Topic)], "Kasowanie inspekcji");
    // The file name passed in is checked against each row's make, so the make must have entries in
    // that file.
    const datatool::CompileResult compiled = datatool::compileHelpContent(source, "VW.sys");
    ASSERT_EQ(compiled.error, "");
    EXPECT_EQ(linesOf(compiled.bytes),
              (std::vector<std::string>{"TEMAT - Odczyt kodów", "[Golf 1.9] [Passat 1.9]",
                                        "<HOdczytH>", "[koniec]", "TEMAT - Kasowanie inspekcji",
                                        "[Volkswagen Golf IV 1.9 TDI 2001 Zestaw wskaźników]",
                                        "tekst", "[koniec]"}));
}

TEST(HelpSource, RefusesWhatTheProgramCouldNotFindOrRead) {
    // Errors name the one-based source line. For a failed lookup that is the index row's line, and
    // the quoted heading puts the engine before the year, although the row is written year first.
    const auto errorOf = [](std::string source, std::string_view file = "VW.sys") {
        return datatool::compileHelpContent(datatool::parseHelpSource(source), file).error;
    };
    const std::string entry = "TEMAT - Odczyt\n@ Volkswagen | Golf | 2001 | Silnik | 1.9\n";
    EXPECT_EQ(errorOf("@ Volkswagen | Golf | 2001 | Silnik | 1.9\n"),
              "line 1: an index row before the first topic line");
    EXPECT_EQ(errorOf("TEMAT - Odczyt\n@ Volkswagen | Golf | 2001 | Silnik\n"),
              "line 2: an index row reads @ make | model | year | unit | engine");
    EXPECT_EQ(errorOf("TEMAT - Odczyt\n@ Volkswagen | | 2001 | Silnik | 1.9\n"),
              "line 2: an index row reads @ make | model | year | unit | engine");
    // The byte offset counts from zero: the letters before ö are bytes 0 and 1.
    EXPECT_EQ(errorOf("Größe\n"),
              "line 1: character at byte 2 is neither ASCII nor a Polish letter");
    // One character over the reader's 999 limit: the compiler refuses a line that the reader would
    // cut.
    EXPECT_EQ(errorOf(std::string(1000, 'x')), "line 1: longer than 999 characters");
    // No vehicle line for the row, or only one after the entry's end.
    EXPECT_EQ(
        errorOf(entry + "[Passat]\n[koniec]\n"),
        "line 2: the program would not find \"Volkswagen Golf 1.9 2001 Silnik\" in this entry");
    EXPECT_EQ(
        errorOf(entry + "[koniec]\nTEMAT - Inne\n[Golf]\n[koniec]\n"),
        "line 2: the program would not find \"Volkswagen Golf 1.9 2001 Silnik\" in this entry");
    // An earlier topic that holds this one's marker takes the reading.
    EXPECT_EQ(
        errorOf("TEMAT - Odczyt kodów\n[Golf]\n[koniec]\n" + entry + "[Golf]\n[koniec]\n"),
        "line 5: the program would not find \"Volkswagen Golf 1.9 2001 Silnik\" in this entry");
    EXPECT_EQ(errorOf(entry + "[Golf]\n[koniec]\n", "Seat.sys"),
              "line 2: the make Volkswagen has no entries in Seat.sys");
    // The same entry, with a matching vehicle line and in a file that has the make, compiles
    // cleanly.
    EXPECT_EQ(errorOf(entry + "[Golf]\n[koniec]\n"), "");
}

// The help shipped in texts/: every picture it names is drawn from a source
// there, and each compiled content file reads back as its source's lines.
TEST(ShippedHelp, PicturesExistAndContentFilesReadBack) {
    // Both paths come from the build, and the compiled content files must already exist in the bin
    // directory.
    const std::filesystem::path texts = HARMODYNE_TEXTS_DIR;
    const std::filesystem::path bin = HARMODYNE_BIN_DIR;
    std::set<std::string> named;
    size_t entries = 0;
    for (const char* make : {"Audi", "Seat", "Skoda", "VW"}) {
        std::ifstream in(texts / (std::string(make) + ".sys.txt"), std::ios::binary);
        const std::string source{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
        std::vector<std::string> expected;
        std::istringstream lines(source);
        for (std::string line; std::getline(lines, line);) {
            // The expected lines are the source without its comment and index-row lines, the same
            // rule the compile test above shows.
            if (line.starts_with('#') || line.starts_with('@')) continue;
            expected.push_back(line);
            // Adding the bool to a size_t counts the topic lines.
            entries += line.starts_with(kHelpTopicPrefix);
            if (const auto picture = parseHelpLine(line).picture) named.insert(*picture);
        }
        std::ifstream compiled(bin / (std::string(make) + ".sys"), std::ios::binary);
        EXPECT_EQ(
            linesOf({std::istreambuf_iterator<char>(compiled), std::istreambuf_iterator<char>()}),
            expected)
            << make;
    }
    // A missing source and a missing compiled file both read as no lines, so they would match.
    // These lower bounds keep such a case from passing.
    EXPECT_GE(entries, 40u);
    EXPECT_GE(named.size(), 10u);
    for (const std::string& picture : named) {
        // Pictures are named as .png but kept as .svg sources in the picture folder, so the check
        // swaps the four-character extension.
        ASSERT_TRUE(picture.ends_with(".png")) << picture;
        EXPECT_TRUE(std::filesystem::exists(texts / kHelpPictureFolder /
                                            (picture.substr(0, picture.size() - 4) + ".svg")))
            << picture;
    }
}

}  // namespace
}  // namespace hd
