// Mode 09 answers in their CAN and K-line forms, and the VIN explained.

#include "data/obd/obd_vehicle_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "data/obd/vin.h"

namespace hd::obd {
namespace {

using Messages = std::vector<std::vector<uint8_t>>;

// Seventeen characters from the VIN alphabet. Its ninth character is Z, which explainVin reports
// as a check digit not in use. Other tests copy this VIN and alter one character to build invalid
// cases.
constexpr std::string_view kVwVin = "WVWZZZ1KZ6W000001";

// Builds one CAN-form reply: 49, the info type, the item count, then the data unchanged. The count
// is written as passed, so tests can make it disagree with the data length and provoke an error.
std::vector<uint8_t> canAnswer(uint8_t infoType, uint8_t items, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> message(3 + data.size());
    message[0] = 0x49;
    message[1] = infoType;
    message[2] = items;
    std::copy(data.begin(), data.end(), message.begin() + 3);
    return message;
}

// The K-line VIN: three 00 bytes in front of the 17 characters.
std::vector<uint8_t> paddedVin() {
    // Twenty bytes, three zeros followed by the 17 characters, which is a multiple of four so
    // kLineAnswer can cut it into five messages.
    std::vector<uint8_t> bytes(20, 0);
    std::copy(kVwVin.begin(), kVwVin.end(), bytes.begin() + 3);
    return bytes;
}

// Copies every byte unchanged, so tests can later place any value, printable or not, by editing
// the vector.
std::vector<uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// The K-line form: four bytes per message after the message counter, sent last first
// so that the order has to come from the counter.
Messages kLineAnswer(uint8_t infoType, const std::vector<uint8_t>& data) {
    // data's size must be a multiple of four, because each step reads four bytes from at. Each
    // message is 49, the info type, a counter starting at 1, then four data bytes; the 20 padded
    // VIN bytes become counters 1 to 5.
    Messages messages;
    for (size_t at = 0; at < data.size(); at += 4) {
        messages.push_back({0x49, infoType, static_cast<uint8_t>(at / 4 + 1), data[at],
                            data[at + 1], data[at + 2], data[at + 3]});
    }
    std::reverse(messages.begin(), messages.end());
    return messages;
}

// Both forms must give the same 17 characters. The K-line form only does so if the decoder orders
// the messages by counter and drops the three leading zero bytes. The empty problem text shows
// that every character was accepted as printable.
TEST(ObdVehicleInfo, VinComesInBothForms) {
    const auto can = decodeVinInfo(Messages{canAnswer(0x02, 1, bytesOf(kVwVin))}, ObdFraming::Can);
    ASSERT_TRUE(can) << can.error;
    EXPECT_EQ(can.value->text, kVwVin);
    EXPECT_EQ(can.value->problem, "");

    const auto kLine = decodeVinInfo(kLineAnswer(0x02, paddedVin()), ObdFraming::KLine);
    ASSERT_TRUE(kLine) << kLine.error;
    EXPECT_EQ(kLine.value->text, kVwVin);
}

// The messages arrive reversed (counters 5, 4, 3, 2, 1). Erasing index 1 removes counter 4, and
// copying index 2 over index 1 leaves counter 3 twice and counter 4 missing. The CAN cases are 15
// characters, an item count of 2 for one VIN, the wrong info type 04, two replies, a 7F refusal, a
// reply with no item count, and no messages at all. Every case must fail with a non-empty error,
// and i identifies the failing case.
TEST(ObdVehicleInfo, BrokenVinAnswersAreErrors) {
    Messages missing = kLineAnswer(0x02, paddedVin());
    missing.erase(missing.begin() + 1);
    Messages repeated = kLineAnswer(0x02, paddedVin());
    repeated[1] = repeated[2];
    const std::vector<std::pair<Messages, ObdFraming>> cases = {
        {missing, ObdFraming::KLine},
        {repeated, ObdFraming::KLine},
        {{canAnswer(0x02, 1, bytesOf("WVWZZZ1KZ6W0000"))}, ObdFraming::Can},
        {{canAnswer(0x02, 2, bytesOf(kVwVin))}, ObdFraming::Can},
        {{canAnswer(0x04, 1, bytesOf(kVwVin))}, ObdFraming::Can},
        {{canAnswer(0x02, 1, bytesOf(kVwVin)), canAnswer(0x02, 1, bytesOf(kVwVin))},
         ObdFraming::Can},
        {{{0x7F, 0x09, 0x12}}, ObdFraming::Can},
        {{{0x49, 0x02}}, ObdFraming::Can},
        {{}, ObdFraming::KLine},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto decoded = decodeVinInfo(cases[i].first, cases[i].second);
        EXPECT_FALSE(decoded) << i;
        EXPECT_FALSE(decoded.error.empty()) << i;
    }
}

// A control byte does not make the decode fail: it is shown as '?', and the problem text names its
// value and its 1-based position, so index 16 is reported as position 17. explainVin must then
// reject the text that contains the '?'.
TEST(ObdVehicleInfo, UnprintableCharactersAreReportedNotPassed) {
    auto vin = bytesOf(kVwVin);
    vin[16] = 0x01;
    const auto decoded = decodeVinInfo(Messages{canAnswer(0x02, 1, vin)}, ObdFraming::Can);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.value->text, "WVWZZZ1KZ6W00000?");
    EXPECT_EQ(decoded.value->problem, "znaki spoza ASCII: znak 0x01 na pozycji 17");
    EXPECT_FALSE(explainVin(decoded.value->text).valid);
}

// Calibration IDs take 16 bytes each. 32 bytes with a count of 2 give "CAL1234567890ABC" and "ABC"
// with the trailing zeros dropped, and the same 32 bytes cut into eight K-line messages also give
// two IDs. Verification numbers take four bytes each and are shown as eight hex digits, so 8 bytes
// cannot satisfy a count of 3. Five bytes for one ID also fail.
TEST(ObdVehicleInfo, CalibrationIdsVerificationNumbersAndName) {
    auto calibrations = bytesOf("CAL1234567890ABCABC");
    calibrations.resize(32, 0);
    const auto ids =
        decodeCalibrationIds(Messages{canAnswer(0x04, 2, calibrations)}, ObdFraming::Can);
    ASSERT_TRUE(ids) << ids.error;
    ASSERT_EQ(ids.value->size(), 2u);
    EXPECT_EQ((*ids.value)[0].text, "CAL1234567890ABC");
    EXPECT_EQ((*ids.value)[1].text, "ABC");
    const auto kLineIds = decodeCalibrationIds(kLineAnswer(0x04, calibrations), ObdFraming::KLine);
    ASSERT_TRUE(kLineIds) << kLineIds.error;
    EXPECT_EQ(kLineIds.value->size(), 2u);

    const std::vector<uint8_t> numbers = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    const auto cvns =
        decodeVerificationNumbers(Messages{canAnswer(0x06, 2, numbers)}, ObdFraming::Can);
    ASSERT_TRUE(cvns) << cvns.error;
    EXPECT_EQ(*cvns.value, (std::vector<std::string>{"12345678", "9ABCDEF0"}));
    EXPECT_FALSE(decodeVerificationNumbers(Messages{canAnswer(0x06, 3, numbers)}, ObdFraming::Can));
    EXPECT_FALSE(
        decodeCalibrationIds(Messages{canAnswer(0x04, 1, bytesOf("SHORT"))}, ObdFraming::Can));

    // The name field is 20 bytes; the 17 characters here are padded with zeros at the end, and
    // that padding must not reach the text.
    auto name = bytesOf("ECM-EngineControl");
    name.resize(20, 0);
    const auto ecu = decodeEcuName(Messages{canAnswer(0x0A, 1, name)}, ObdFraming::Can);
    ASSERT_TRUE(ecu) << ecu.error;
    EXPECT_EQ(ecu.value->text, "ECM-EngineControl");
    // A three-letter acronym fills its four bytes with 00 before the "-".
    auto padded = bytesOf("TCM");
    // This 00 sits inside the name rather than at its end, yet it must vanish from the text
    // without producing a problem.
    padded.push_back(0);
    for (uint8_t byte : bytesOf("-TransmissionCtl"))
        padded.push_back(byte);
    const auto tcm = decodeEcuName(Messages{canAnswer(0x0A, 1, padded)}, ObdFraming::Can);
    ASSERT_TRUE(tcm) << tcm.error;
    EXPECT_EQ(tcm.value->text, "TCM-TransmissionCtl");
    EXPECT_EQ(tcm.value->problem, "");
}

// Each counter is two bytes with the high byte first, so counters[1] and counters[3] are the low
// bytes of counters 0 and 1. Info type 08 gives 20 counters from 40 bytes. With 0B and 36 bytes
// there are 18 counters named for compression ignition, so index 8 is named differently there.
TEST(ObdVehicleInfo, PerformanceCountersAreNamedByIgnition) {
    std::vector<uint8_t> counters(40, 0);
    counters[1] = 12;   // OBD conditions
    counters[3] = 250;  // ignition cycles
    const auto spark =
        decodeInUsePerformance(Messages{canAnswer(0x08, 20, counters)}, 0x08, ObdFraming::Can);
    ASSERT_TRUE(spark) << spark.error;
    ASSERT_EQ(spark.value->counters.size(), 20u);
    EXPECT_EQ(spark.value->counters[1].name, "Cykle zapłonu");
    EXPECT_EQ(spark.value->counters[1].value, 250);
    EXPECT_EQ(spark.value->counters[2].name, "Katalizator rząd 1 - wykonane");

    // resize keeps the first 36 bytes, including the two values set above.
    counters.resize(36);
    const auto diesel =
        decodeInUsePerformance(Messages{canAnswer(0x0B, 18, counters)}, 0x0B, ObdFraming::Can);
    ASSERT_TRUE(diesel) << diesel.error;
    EXPECT_EQ(diesel.value->ignition, IgnitionType::Compression);
    EXPECT_EQ(diesel.value->counters[8].name, "Filtr cząstek stałych - wykonane");
}

TEST(ObdVehicleInfo, SupportedInfoTypesInBothForms) {
    // In the CAN form the four bitmap bytes follow 49 00 directly, so 55 40 marks 02, 04, 06, 08
    // and 0A. The K-line form puts its message counter 01 first, so 54 marks 02, 04 and 06.
    const auto can = decodeSupportedInfoTypes(Messages{{0x49, 0x00, 0x55, 0x40, 0x00, 0x00}}, 0x00,
                                              ObdFraming::Can);
    ASSERT_TRUE(can) << can.error;
    EXPECT_EQ(*can.value, (std::vector<uint8_t>{0x02, 0x04, 0x06, 0x08, 0x0A}));
    const auto kLine = decodeSupportedInfoTypes(
        Messages{{0x49, 0x00, 0x01, 0x54, 0x00, 0x00, 0x00}}, 0x00, ObdFraming::KLine);
    ASSERT_TRUE(kLine) << kLine.error;
    EXPECT_EQ(*kLine.value, (std::vector<uint8_t>{0x02, 0x04, 0x06}));
}

// The tenth character '6' leaves two model years 30 years apart, since the year characters repeat,
// and nothing here chooses between them. The plant is the eleventh character, W.
TEST(Vin, VolkswagenVinIsExplained) {
    const VinExplained vin = explainVin(kVwVin);
    EXPECT_TRUE(vin.valid);
    EXPECT_TRUE(vin.problems.empty());
    EXPECT_EQ(vin.maker, "Volkswagen (samochody osobowe)");
    EXPECT_EQ(vin.modelYears, (std::vector<int>{2006, 2036}));
    EXPECT_EQ(vin.plant, 'W');
    EXPECT_EQ(vin.checkDigit, CheckDigitState::NotUsed);
}

TEST(Vin, NorthAmericanCheckDigitAndSingleYear) {
    // The ninth character X is the check digit that explainVin computes; putting 5 in its place
    // must give exactly one problem naming the expected X.
    const VinExplained good = explainVin("1M8GDM9AXKP042788");
    EXPECT_TRUE(good.valid);
    EXPECT_EQ(good.checkDigit, CheckDigitState::Correct);
    EXPECT_EQ(good.modelYears, (std::vector<int>{1989}));  // digit in the seventh place
    EXPECT_EQ(good.maker, "");

    const VinExplained bad = explainVin("1M8GDM9A5KP042788");
    EXPECT_FALSE(bad.valid);
    EXPECT_EQ(bad.checkDigit, CheckDigitState::Wrong);
    EXPECT_EQ(bad.expectedCheckDigit, 'X');
    ASSERT_EQ(bad.problems.size(), 1u);
    EXPECT_NE(bad.problems[0].find("powinna być X"), std::string::npos);

    // A letter in the seventh place: the later cycle.
    const std::string later = "1VWAA7A3?CC000001";
    std::string fixed = later;
    fixed[8] = *vinCheckDigit(later.substr(0, 8) + "0" + later.substr(9));
    const VinExplained recent = explainVin(fixed);
    EXPECT_TRUE(recent.valid) << fixed;
    EXPECT_EQ(recent.modelYears, (std::vector<int>{2012}));
    EXPECT_EQ(recent.maker, "Volkswagen (USA)");
}

// Every rejected VIN must leave both the maker and the years empty, and must give the specific
// reason first. The reasons cover the letters I, O and Q, a lowercase letter, lengths of 10 and
// 18, and a raw 01 byte; positions are counted from 1.
TEST(Vin, InvalidVinsSayWhatIsWrongAndGuessNothing) {
    struct BadCase {
        std::string vin;
        std::string problem;
    };
    const std::vector<BadCase> cases = {
        {"WVWZZZ1KZ6W00000I", "litera I na pozycji 17 (I, O i Q nie występują w VIN)"},
        {"WVWZZZ1KZ6W0000o1", "znak 'o' na pozycji 16 spoza 0-9/A-Z"},
        {"WVWZZZ1KZ6", "VIN ma 10 znaków zamiast 17"},
        {"WVWZZZ1KZ6W000001X", "VIN ma 18 znaków zamiast 17"},
        {std::string("WVWZZZ1KZ6W00000\x01", 17), "bajt 1 na pozycji 17 spoza 0-9/A-Z"},
    };
    for (const BadCase& c : cases) {
        const VinExplained vin = explainVin(c.vin);
        EXPECT_FALSE(vin.valid) << c.vin;
        EXPECT_EQ(vin.maker, "");
        EXPECT_TRUE(vin.modelYears.empty());
        ASSERT_FALSE(vin.problems.empty());
        EXPECT_EQ(vin.problems[0], c.problem);
    }
}

}  // namespace
}  // namespace hd::obd
