// The data files the build makes from texts/: they decode to their sources,
// hold enough texts, and describe everything the demo vehicle reports.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "data/coded_text_file.h"
#include "data/fault_texts.h"
#include "data/label_files.h"
#include "data/long_coding_file.h"
#include "data_fixture.h"
#include "tools/datatool/data_file_kinds.h"
#include "tools/datatool/text_source.h"

namespace hd {
namespace {

using test::readFile;

// Build-time macros supply both paths: the directory holding the built data files and the
// directory of their text sources.
const std::filesystem::path kProgramDir = HARMODYNE_BIN_DIR;
const std::filesystem::path kTextsDir = HARMODYNE_TEXTS_DIR;

// Key to text of a shipped data file, read back through the compiler's decoder.
std::map<std::string, std::string> shippedEntries(const std::filesystem::path& name) {
    const auto file = kProgramDir / name;
    const datatool::ParsedSource parsed =
        datatool::parseSource(datatool::decodeFile(*datatool::kindOfFile(file), file));
    EXPECT_EQ(parsed.error, "") << name;
    std::map<std::string, std::string> entries;
    for (const auto& entry : parsed.entries)
        entries[entry.key] = entry.text;
    return entries;
}

// Each source's entries are rewritten in canonical line form and compared with the decoded shipped
// file. Spacing in the source therefore does not matter, but any lost, changed or reordered entry
// does. At least eight files must be checked, so an empty or wrong directory cannot pass.
TEST(ShippedTexts, EveryFileDecodesToItsSource) {
    size_t files = 0;
    for (const auto& source : std::filesystem::recursive_directory_iterator(kTextsDir)) {
        if (source.path().extension() != ".txt") continue;
        // The shipped file shares this path relative to texts/, without the .txt extension.
        const auto name = std::filesystem::relative(source.path(), kTextsDir).replace_extension();
        if (datatool::kindOfFile(name) == datatool::DataFileKind::HelpContent) continue;
        const datatool::ParsedSource parsed = datatool::parseSource(readFile(source.path()));
        ASSERT_EQ(parsed.error, "") << name;
        std::string canonical;
        for (const auto& entry : parsed.entries)
            canonical += datatool::sourceLine(entry.key, entry.text) + "\n";
        const auto file = kProgramDir / name;
        EXPECT_EQ(datatool::decodeFile(*datatool::kindOfFile(file), file), canonical) << name;
        ++files;
    }
    EXPECT_GE(files, 8u);
}

// Generic codes only: P0xxx and P2xxx of the powertrain, U0001-U0300 of the
// network; a manufacturer's code (P1xxx, hexadecimal digits) has no entry.
TEST(ShippedTexts, ObdCodesAreGenericPowertrainAndNetworkCodes) {
    const auto entries = shippedEntries(kObdFaultTextsFile);
    EXPECT_GE(entries.size(), 1200u);
    // Keys are the decimal value of the 16-bit code; for example, 00256 is 0x0100 and formats as
    // P0100. After the letter only decimal digits may appear, which rules out codes with
    // hexadecimal digits. All codes have five characters, so the U range can be compared as
    // strings.
    for (const auto& [key, text] : entries) {
        const std::string code = formatObdCode(static_cast<uint16_t>(std::stoul(key)));
        const bool generic = code.starts_with("P0") || code.starts_with("P2") ||
                             (code.starts_with("U0") && code >= "U0001" && code <= "U0300");
        EXPECT_TRUE(generic && code.find_first_not_of("0123456789", 1) == std::string::npos)
            << key << " " << code;
        EXPECT_NE(text, "");
    }
    EXPECT_TRUE(
        lookupCodedText("00256", kProgramDir / kObdFaultTextsFile).starts_with("Przepływomierz"));
}

// The fault list of a unit that reports in OBD form, one code of each range.
TEST(ShippedTexts, ObdFaultListDescribesACodeOfEachRange) {
    // These are raw two-byte codes whose top two bits choose the letter: 0x0100 has bits 00 and
    // gives P0100, and 0xC100 has bits 11 and gives U0100.
    const std::vector<std::pair<uint32_t, std::string>> samples = {
        {0x0100, "P0100"}, {0x0301, "P0301"}, {0x0420, "P0420"}, {0x0700, "P0700"},
        {0x2187, "P2187"}, {0xC100, "U0100"}, {0xC300, "U0300"}};
    std::vector<uint32_t> codes;
    for (const auto& [number, code] : samples)
        codes.push_back(number);
    // composeFaultList needs one status byte per code; zero is enough here.
    const std::vector<uint8_t> status(codes.size(), 0);
    FaultReportLines lines;
    composeFaultList({.count = static_cast<uint32_t>(codes.size()),
                      .codes = codes,
                      .status = status,
                      .obdCodeFormat = true},
                     kProgramDir, lines, true);
    ASSERT_EQ(lines.size(), samples.size() + 2);  // the count and an empty line first
    for (size_t i = 0; i < samples.size(); ++i) {
        const std::string& line = lines[i + 2];
        EXPECT_NE(line.find(samples[i].second + " - "), std::string::npos) << line;
        // Each code must be followed by " - " and a text, and the no-description fallback must not
        // appear.
        EXPECT_EQ(line.find("brak opisu"), std::string::npos) << line;
    }
}

TEST(ShippedTexts, FaultNumbersAndStatusTexts) {
    const auto entries = shippedEntries(kFaultTextsFile);
    size_t faults = 0;
    for (const auto& [key, text] : entries) {
        EXPECT_EQ(key.size(), 5u) << key;
        // Keys from 70000 to 70255 hold status texts, so they are not counted as fault texts.
        if (!key.starts_with('7') || key < "70000" || key > "70255") ++faults;
    }
    EXPECT_GE(faults, 150u);
    // Open circuit, shorts to ground and plus, implausible, limits, no signal,
    // each also intermittent.
    for (unsigned status : {36, 2, 29, 1, 28, 27, 18, 19, 3}) {
        EXPECT_TRUE(entries.contains(faultStatusKey(static_cast<uint8_t>(status)))) << status;
        EXPECT_TRUE(entries.contains(faultStatusKey(static_cast<uint8_t>(status | 0x80))))
            << status;
    }
}

TEST(ShippedTexts, EveryKeyOfAType37ValueIsFoundByItself) {
    // A lookup of "2" would otherwise find the line keyed "25".
    const auto entries = shippedEntries(kParam37TextsFile);
    // Every proper prefix of each key must itself be a key, and param37Text must return that key's
    // own text.
    for (const auto& [key, text] : entries) {
        for (size_t length = 1; length < key.size(); ++length)
            EXPECT_TRUE(entries.contains(key.substr(0, length))) << key;
        EXPECT_EQ(param37Text(key, kProgramDir), text);
    }
}

nlohmann::json demoProfile() {
    // The profile is read and parsed again on every call.
    return nlohmann::json::parse(readFile(DEMO_PROFILE_PATH));
}

TEST(ShippedTexts, DemoBlinkCodesAreDescribed) {
    const auto slowCodes = shippedEntries(kSlowCodeTextsFile);
    EXPECT_GE(slowCodes.size(), 40u);
    const nlohmann::json blinkUnit = demoProfile().at("blinkCodeUnit");
    // Every fault code and every output-test number of the blink-code unit must resolve to a text
    // other than the fallback that ends in "brak opisu kodu".
    for (const char* list : {"faultCodes", "outputTests"}) {
        for (unsigned code : blinkUnit.at(list)) {
            const std::string key = std::to_string(code);
            EXPECT_FALSE(slowCodeLine(key, kProgramDir).ends_with("brak opisu kodu"))
                << list << " " << key;
        }
    }
}

// Every unit list of the profile (kw1281Units, kwp2000Units ...): each fault
// with its status text, each tested element with its name. Units that report
// OBD-form numbers would look theirs up in CodesObd2.dat instead.
TEST(ShippedTexts, DemoUnitFaultsAndElementsAreDescribed) {
    // Only the profile's top-level arrays are unit lists. Each fault needs both its code key and
    // its status key. An output test may be a bare number or an object with an "element", and at
    // least four units must be found.
    const auto codes = shippedEntries(kFaultTextsFile);
    size_t units = 0;
    const nlohmann::json profile = demoProfile();
    for (const auto& [list, entries] : profile.items()) {
        if (!entries.is_array()) continue;
        for (const auto& unit : entries) {
            ++units;
            const std::string address = unit.value("address", "?");
            for (const auto& fault : unit.value("faultCodes", nlohmann::json::array())) {
                EXPECT_TRUE(codes.contains(faultKey(fault.at("code")))) << address << " " << fault;
                EXPECT_TRUE(codes.contains(faultStatusKey(fault.at("status"))))
                    << address << " " << fault;
            }
            for (const auto& test : unit.value("outputTests", nlohmann::json::array())) {
                const unsigned element = test.is_object() ? test.at("element") : test;
                EXPECT_TRUE(codes.contains(faultKey(element))) << address << " " << element;
            }
        }
    }
    EXPECT_GE(units, 4u);
}

// Every type-37 value anywhere in the profile (fixed bytes A and B).
void collectType37Values(const nlohmann::json& node, std::vector<unsigned>& values) {
    // A type-37 value is an object with type 37 and numeric a and b; its key is 256·a + b, so a 1
    // and b 4 give 260. Every object and array is searched, including objects that already
    // matched, so nesting depth does not matter.
    if (node.is_object() && node.value("type", 0) == 37 &&
        node.value("a", nlohmann::json()).is_number() &&
        node.value("b", nlohmann::json()).is_number())
        values.push_back(256 * node.at("a").get<unsigned>() + node.at("b").get<unsigned>());
    if (node.is_structured())
        for (const auto& child : node)
            collectType37Values(child, values);
}

TEST(ShippedTexts, DemoType37ValuesHaveTexts) {
    std::vector<unsigned> values;
    collectType37Values(demoProfile(), values);
    EXPECT_FALSE(values.empty());
    for (unsigned value : values)
        EXPECT_NE(param37Text(std::to_string(value), kProgramDir), "") << value;
}

// Returns the part number of the first unit with this address in any top-level list, or an empty
// string when no unit has that address.
std::string demoPartNumber(std::string_view address) {
    const nlohmann::json profile = demoProfile();
    for (const auto& [list, entries] : profile.items()) {
        if (!entries.is_array()) continue;
        for (const auto& unit : entries)
            if (unit.value("address", "") == address) return unit.value("partNumber", "");
    }
    return {};
}

TEST(ShippedTexts, DemoUnitsHaveTheirLabelFiles) {
    const std::string enginePart = demoPartNumber("01");
    // With the space appended, the full part number matches no file, and findLabelFile must fall
    // back to the first nine characters. Label 1,1 is then read from both the measuring file and
    // the adaptation file.
    const LabelFileMatch engine = findLabelFile(enginePart + " ", kProgramDir);
    ASSERT_TRUE(engine.found) << enginePart;
    EXPECT_EQ(engine.name, enginePart.substr(0, 9));  // found only through the shortened name
    EXPECT_EQ(lookupLabel(1, 1, measuringLabelPath(engine.name, kProgramDir)),
              "Prędkość obrotowa silnika#Bieg jałowy: 760-880 /min");
    const auto adaptation = labelFilePath(enginePart, ".adp", kProgramDir);
    ASSERT_TRUE(adaptation);
    EXPECT_EQ(lookupLabel(1, 1, *adaptation), "Prędkość obrotowa biegu jałowego");

    // The comfort module and the CAN gateway of the demo vehicle.
    const auto selection = labelFilePath(demoPartNumber("46"), ".sel", kProgramDir);
    ASSERT_TRUE(selection);
    std::vector<std::string> tests;
    ASSERT_TRUE(readCodedTextFile(tests, *selection));
    ASSERT_FALSE(tests.empty());
    EXPECT_EQ(tests.front(), "3,17 Podnośnik szyby: test silnika");

    // The long coding file is named after the part number with the suffix "8byte.lc", and it must
    // start with "LC,0,0,".
    const auto longCoding = labelFilePath(demoPartNumber("19"), "8byte.lc", kProgramDir);
    ASSERT_TRUE(longCoding);
    EXPECT_TRUE(readFile(*longCoding).starts_with("LC,0,0,"));
}

// The gateway's bytes: bit rows, both drop-downs, and a drop-down with bit rows.
TEST(ShippedTexts, DemoLongCodingDescribesBitsAndBitFields) {
    const auto file = labelFilePath(demoPartNumber("19"), "8byte.lc", kProgramDir);
    ASSERT_TRUE(file);
    const LongCodingDescription description = LongCodingDescription::read(*file);
    using Kind = LongCodingRow::Kind;
    // Lists a byte's row kinds in file order, so the checks below test both the number and the
    // order of rows.
    const auto kinds = [&](size_t byte) {
        std::vector<Kind> found;
        for (const LongCodingRow& row : description.rowsOf(byte))
            found.push_back(row.kind);
        return found;
    };
    // Bytes 0 to 2 hold eight bit rows each. Byte 3 holds two drop-downs, and byte 4 holds one
    // drop-down followed by four bits. The third item of byte 3's second drop-down has the value
    // 20.
    for (size_t byte : {0, 1, 2})
        EXPECT_EQ(kinds(byte), std::vector<Kind>(8, Kind::Bit)) << byte;
    EXPECT_EQ(kinds(3), (std::vector<Kind>{Kind::Field, Kind::Field}));
    EXPECT_EQ(kinds(4),
              (std::vector<Kind>{Kind::Field, Kind::Bit, Kind::Bit, Kind::Bit, Kind::Bit}));
    EXPECT_EQ(description.rowsOf(3)[1].items.at(2).value, 0x20u);
    EXPECT_EQ(description.rowsOf(0)[0].description, "Sterownik silnika zamontowany");
}

}  // namespace
}  // namespace hd
