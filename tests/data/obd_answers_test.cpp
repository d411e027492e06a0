// Trouble codes, readiness, mode 06 test results and refusals, from answers
// shaped as units send them on CAN and on the K-line.

#include <gtest/gtest.h>

#include <vector>

#include "data/obd/obd_answer.h"
#include "data/obd/obd_codes.h"
#include "data/obd/obd_readiness.h"
#include "data/obd/obd_test_results.h"

namespace hd::obd {
namespace {

using Messages = std::vector<std::vector<uint8_t>>;

TEST(ObdCodes, TwoBytesNameTheSystemAndFourCharacters) {
    EXPECT_EQ(troubleCode(0x01, 0x23), "P0123");
    EXPECT_EQ(troubleCode(0x41, 0x23), "C0123");
    EXPECT_EQ(troubleCode(0x81, 0x23), "B0123");
    EXPECT_EQ(troubleCode(0xC1, 0x00), "U0100");
    EXPECT_EQ(troubleCode(0x3A, 0xBF), "P3ABF");
}

TEST(ObdCodes, CanAnswerCountsItsCodes) {
    const auto codes =
        decodeTroubleCodes(Messages{{0x43, 0x02, 0x01, 0x23, 0xC1, 0x00}}, 0x03, ObdFraming::Can);
    ASSERT_TRUE(codes) << codes.error;
    EXPECT_EQ(*codes.value, (std::vector<std::string>{"P0123", "U0100"}));
    const auto none = decodeTroubleCodes(Messages{{0x47, 0x00}}, 0x07, ObdFraming::Can);
    ASSERT_TRUE(none) << none.error;
    EXPECT_TRUE(none.value->empty());
}

TEST(ObdCodes, KLineMessagesCarryThreeCodesWithPadding) {
    const Messages messages = {{0x43, 0x01, 0x23, 0x04, 0x20, 0x01, 0x71},
                               {0x43, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}};
    const auto codes = decodeTroubleCodes(messages, 0x03, ObdFraming::KLine);
    ASSERT_TRUE(codes) << codes.error;
    EXPECT_EQ(*codes.value, (std::vector<std::string>{"P0123", "P0420", "P0171", "P0300"}));
    const auto none =
        decodeTroubleCodes(Messages{{0x4A, 0, 0, 0, 0, 0, 0}}, 0x0A, ObdFraming::KLine);
    ASSERT_TRUE(none) << none.error;
    EXPECT_TRUE(none.value->empty());
}

TEST(ObdCodes, AnswersThatDoNotAddUpAreErrors) {
    struct BadCase {
        std::vector<uint8_t> message;
        ObdFraming framing;
        std::string inError;
    };
    const std::vector<BadCase> cases = {
        {{0x43, 0x03, 0x01, 0x23}, ObdFraming::Can, "liczba kodów 3"},
        {{0x43, 0x01, 0x01, 0x23, 0x00}, ObdFraming::Can, "liczba kodów 1"},
        {{0x43}, ObdFraming::Can, "za krótka"},
        {{0x43, 0x01, 0x23}, ObdFraming::KLine, "za krótka"},
        {{0x43, 0x01, 0x23, 0, 0, 0, 0, 0}, ObdFraming::KLine, "trzech kodów"},
        {{0x47, 0x00}, ObdFraming::Can, "odpowiedź innego trybu (47)"},
        {{0x7F, 0x03, 0x11}, ObdFraming::Can, "tryb nieobsługiwany"},
    };
    for (const BadCase& c : cases) {
        const auto codes = decodeTroubleCodes(Messages{c.message}, 0x03, c.framing);
        EXPECT_FALSE(codes);
        EXPECT_NE(codes.error.find(c.inError), std::string::npos) << codes.error;
    }
}

TEST(ObdAnswer, RefusalNamesTheModeAndTheReason) {
    EXPECT_EQ(checkAnswer(std::vector<uint8_t>{0x7F, 0x04, 0x22}, 0x04, 1),
              "tryb 04 (kasowanie kodów usterek): odmowa - warunki niewłaściwe");
    EXPECT_EQ(negativeReasonText(0x12), "parametr nieobsługiwany lub błędny format");
    EXPECT_EQ(negativeReasonText(0x21), "sterownik zajęty - powtórzyć żądanie");
    EXPECT_EQ(negativeReasonText(0x78), "odpowiedź w przygotowaniu");
    EXPECT_EQ(negativeReasonText(0x99), "kod odmowy 0x99");
    EXPECT_NE(checkAnswer(std::vector<uint8_t>{0x7F, 0x01, 0x22}, 0x04, 1).find("innego trybu"),
              std::string::npos);
    EXPECT_NE(checkAnswer(std::vector<uint8_t>{0x7F, 0x04}, 0x04, 1).find("niepełna"),
              std::string::npos);
    EXPECT_EQ(checkAnswer(std::vector<uint8_t>{0x44}, 0x04, 1), "");
}

std::vector<std::string> incompleteMonitors(const MonitorStatus& status) {
    std::vector<std::string> names;
    for (const MonitorState& monitor : status.monitors) {
        if (monitor.supported && !monitor.complete) names.push_back(monitor.name);
    }
    return names;
}

TEST(ObdReadiness, SinceClearedGivesMilCountAndSparkMonitors) {
    const auto status = decodeMonitorStatus(0x01, std::vector<uint8_t>{0x83, 0x07, 0x65, 0x21});
    ASSERT_TRUE(status) << status.error;
    EXPECT_EQ(status.value->mil, true);
    EXPECT_EQ(status.value->codeCount, 3);
    EXPECT_EQ(status.value->ignition, IgnitionType::Spark);
    EXPECT_EQ(status.value->monitors.size(), 11u);
    EXPECT_EQ(incompleteMonitors(*status.value),
              (std::vector<std::string>{"Katalizator", "Sondy lambda"}));
}

TEST(ObdReadiness, CompressionIgnitionNamesItsOwnMonitors) {
    // B bit 3: compression ignition; misfire incomplete (bit 4). C: NOx/SCR and PM filter.
    const auto status = decodeMonitorStatus(0x01, std::vector<uint8_t>{0x00, 0x1F, 0x42, 0x40});
    ASSERT_TRUE(status) << status.error;
    EXPECT_EQ(status.value->mil, false);
    EXPECT_EQ(status.value->ignition, IgnitionType::Compression);
    EXPECT_EQ(incompleteMonitors(*status.value),
              (std::vector<std::string>{"Wypadanie zapłonów", "Filtr cząstek stałych"}));
    for (const MonitorState& monitor : status.value->monitors)
        EXPECT_NE(monitor.name, "Katalizator");
}

TEST(ObdReadiness, ThisDriveCycleHasNoMilAndWrongShapesAreErrors) {
    const auto cycle = decodeMonitorStatus(0x41, std::vector<uint8_t>{0x00, 0x05, 0x01, 0x00});
    ASSERT_TRUE(cycle) << cycle.error;
    EXPECT_TRUE(cycle.value->thisDriveCycle);
    EXPECT_FALSE(cycle.value->mil.has_value());
    EXPECT_FALSE(cycle.value->codeCount.has_value());
    EXPECT_FALSE(decodeMonitorStatus(0x01, std::vector<uint8_t>{0x00, 0x05, 0x01}));
    EXPECT_FALSE(decodeMonitorStatus(0x0C, std::vector<uint8_t>{0x00, 0x05, 0x01, 0x00}));
}

TEST(ObdTestResults, RecordsGiveScaledValuesLimitsAndVerdicts) {
    const std::vector<uint8_t> answer = {
        0x46, 0x01, 0x01, 0x0A, 0x01, 0x90, 0x00, 0xC8, 0x02, 0x58,  // 48.8 mV in 24.4..73.2
        0x21, 0x02, 0x24, 0x00, 0x64, 0x00, 0x00, 0x00, 0x32,        // 100 counts above 50
        0xA2, 0x0B, 0x96, 0xFF, 0x9C, 0xFF, 0x38, 0x00, 0x64,        // signed -10.0 in -20.0..10.0
        0x3C, 0x01, 0x16, 0x01, 0x90, 0x00, 0x00, 0x01, 0x90,        // 0.0 °C at its maximum
    };
    const auto results = decodeTestResults(answer);
    ASSERT_TRUE(results) << results.error;
    ASSERT_EQ(results.value->size(), 4u);
    const TestResult& oxygen = (*results.value)[0];
    EXPECT_EQ(oxygen.monitorName, "Sonda lambda rząd 1 czujnik 1");
    EXPECT_EQ(oxygen.unit, "mV");
    EXPECT_EQ(oxygen.valueText, "48.8");
    EXPECT_EQ(oxygen.minimumText, "24.4");
    EXPECT_EQ(oxygen.maximumText, "73.2");
    EXPECT_TRUE(oxygen.passed);
    EXPECT_EQ((*results.value)[1].monitorName, "Katalizator - rząd 1");
    EXPECT_FALSE((*results.value)[1].passed);
    const TestResult& misfire = (*results.value)[2];
    EXPECT_EQ(misfire.monitorName, "Wypadanie zapłonów - cylinder 1");
    EXPECT_EQ(misfire.valueText, "-10.0");
    EXPECT_EQ(misfire.minimumText, "-20.0");
    EXPECT_TRUE(misfire.passed);
    EXPECT_EQ((*results.value)[3].valueText, "0.0");
    EXPECT_TRUE((*results.value)[3].passed);
}

TEST(ObdTestResults, UnknownScalingAndBrokenRecordsAreErrors) {
    const auto unknown = decodeTestResults(
        std::vector<uint8_t>{0x46, 0x01, 0x01, 0x40, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02});
    EXPECT_FALSE(unknown);
    EXPECT_NE(unknown.error.find("nieznany identyfikator jednostki 40"), std::string::npos);
    EXPECT_FALSE(decodeTestResults(
        std::vector<uint8_t>{0x46, 0x01, 0x01, 0x87, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02}));
    EXPECT_FALSE(decodeTestResults(
        std::vector<uint8_t>{0x46, 0x01, 0x01, 0x0A, 0x01, 0x90, 0x00, 0xC8, 0x02, 0x58, 0x01}));
    EXPECT_FALSE(decodeTestResults(std::vector<uint8_t>{0x46, 0x00, 0xC0, 0x00, 0x00, 0x01}));
    EXPECT_FALSE(decodeTestResults(std::vector<uint8_t>{0x7F, 0x06, 0x12}));
}

TEST(ObdTestResults, MonitorNamesCoverTheCommonRanges) {
    EXPECT_EQ(monitorIdName(0x06), "Sonda lambda rząd 2 czujnik 2");
    EXPECT_EQ(monitorIdName(0x42), "Podgrzewanie sondy lambda rząd 1 czujnik 2");
    EXPECT_EQ(monitorIdName(0x3C), "Układ EVAP - nieszczelność 0,020\"");
    EXPECT_EQ(monitorIdName(0xA1), "Wypadanie zapłonów - ogólnie");
    EXPECT_EQ(monitorIdName(0x20), "Obsługiwane OBDMID 21-40");
    EXPECT_EQ(monitorIdName(0xF5), "Monitor F5");
}

}  // namespace
}  // namespace hd::obd
