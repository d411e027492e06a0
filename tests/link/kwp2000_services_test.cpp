/*
 * Runs each demo KWP2000 unit from the demo profile through the KWP2000 service functions and
 * checks the results against the unit's JSON entry. The parameterized fixture builds a
 * Kwp2000Connection, connects over CAN or K-line and starts the diagnostic session before every
 * test. Each test then drives one service group (identification, faults, measuring blocks, basic
 * settings, output tests, adaptation, login and coding, keep-alive) on the shared LinkPort and
 * DiagSession. The service calls read inputs from session().inputs or blockRequest and leave their
 * results in session fields, so the order of calls within a test matters.
 */
#include "link/kwp2000/kwp2000_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>

#include "support/demo_profile.h"
#include "support/kwp2000_connection.h"

namespace hd {
namespace {

using nlohmann::json;
using test::Kwp2000Connection;
using test::SimTransport;
namespace kwp = kwp2000;

// Zero-pads a number to a fixed width, e.g. digits(12345, 6) gives "012345"; a wider number keeps
// all of its digits.
std::string digits(uint64_t number, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(number));
    return text;
}

// True when the unit's "functions" array lists this function number; a unit with no "functions"
// key offers nothing.
bool offers(const json& unit, int function) {
    const json functions = unit.value("functions", json::array());
    return std::find(functions.begin(), functions.end(), function) != functions.end();
}

// Each demo KWP2000 unit, on its own line, over the demo backend and through
// harmodyne-sim; every test connects afresh and starts the diagnostic session.
class DemoKwp2000Unit : public ::testing::TestWithParam<std::tuple<SimTransport, const char*>> {
protected:
    // A fatal assertion here stops the test before its body, so every test body may assume an open
    // port and a started session. The connect result expected for CAN differs from the one
    // expected for K-line, and the unit's "line" entry picks which applies.
    void SetUp() override {
        link = std::make_unique<Kwp2000Connection>(std::get<0>(GetParam()), profileText);
        ASSERT_TRUE(link->port().isOpen());
        const bool can = unit.at("line") == "can";
        ASSERT_EQ(link->connect(test::unitAddress(unit), can ? line_kind::Can : line_kind::KLine),
                  can ? 4 : 3);
        ASSERT_EQ(kwp::startSession(port(), session()), 0);
    }
    LinkPort& port() { return link->port(); }
    DiagSession& session() { return link->session; }
    const json& faults() const { return unit.at("faultCodes"); }
    // Returns a copy, with an empty array when the key is missing, so callers can loop over it
    // without checking.
    const json list(const char* key) const { return unit.value(key, json::array()); }
    bool longCoded() const { return unit.contains("longCoding"); }

    // These members are built in declaration order before SetUp runs, and each one depends on the
    // one above it: profile parses profileText, and unit is taken from profile by the parameter's
    // unit id.
    const std::string profileText = test::demoProfileText();
    const json profile = json::parse(profileText);
    const json unit = test::profileUnit(profile, "kwp2000Units", std::get<1>(GetParam()));
    std::unique_ptr<Kwp2000Connection> link;
};

TEST_P(DemoKwp2000Unit, IdentifiesItselfAndTellsItsFunctions) {
    ASSERT_EQ(kwp::readIdentification(port(), session()), 0);
    const ControlUnitIdentification& id = session().identification;
    EXPECT_EQ(id.partNumber, test::inField(unit.at("partNumber"), 12));
    EXPECT_EQ(id.versionText, unit.at("version"));
    EXPECT_EQ(id.componentText, test::inField(unit.at("component"), 20));
    // The workshop code is compared zero-padded to six digits, while importer and device number
    // are compared unpadded.
    EXPECT_EQ(id.workshopCode, digits(unit.at("workshopCode"), 6));
    EXPECT_EQ(id.importer, std::to_string(unit.at("importer").get<unsigned>()));
    EXPECT_EQ(id.deviceNumber, std::to_string(unit.at("deviceNumber").get<unsigned>()));
    // The second extra line holds a fixed label followed by the device number.
    EXPECT_EQ(id.extraLines[1], "Urządzenie " + id.deviceNumber);
    // A unit with a "longCoding" entry reports long coding with a fixed label in coding and the
    // hex string without its spaces. Any other unit reports a seven-digit short coding and an
    // empty long coding.
    if (longCoded()) {
        EXPECT_EQ(id.codingForm, CodingForm::Long);
        EXPECT_EQ(id.coding, "długie");
        std::string hex = unit.at("longCoding");
        std::erase(hex, ' ');
        EXPECT_EQ(id.longCoding, hex);
    } else {
        EXPECT_EQ(id.codingForm, CodingForm::Short);
        EXPECT_EQ(id.coding, digits(unit.at("coding"), 7));
        EXPECT_EQ(id.longCoding, "");
    }

    const json options = unit.value("extendedIdentification", json::object());
    // The second identification read succeeds only for units whose extended identification has
    // group "91". That read fills the two hardware texts from that group's "counted" entries, and
    // every other unit gets 1.
    const int second = kwp::readIdentification2(port(), session());
    if (options.contains("91")) {
        ASSERT_EQ(second, 0);
        EXPECT_EQ(id.hardwareTexts[0], options.at("91")[0].at("counted"));
        EXPECT_EQ(id.hardwareTexts[1], options.at("91")[1].at("counted"));
    } else {
        EXPECT_EQ(second, 1);
    }

    ASSERT_EQ(kwp::readFunctionList(port(), session()), 0);
    const AvailabilityFlags& a = session().available;
    EXPECT_EQ(a.hasBasicSetting, offers(unit, 1));
    EXPECT_EQ(a.hasOutputTests, offers(unit, 2));
    // Selective output tests are reported only when function 7 is offered without function 2, so
    // the two kinds never show together.
    EXPECT_EQ(a.hasSelectiveOutputTests, offers(unit, 7) && !offers(unit, 2));
    EXPECT_EQ(a.hasAdaptation, offers(unit, 3));
    // Coding is available either through function 4 or because the unit is long-coded.
    EXPECT_EQ(a.hasCoding, offers(unit, 4) || longCoded());
    EXPECT_EQ(a.hasLogin, offers(unit, 5));
    // These four services are reported as available for every unit, whatever its function list
    // says.
    for (const auto& always : {&a.hasFaultCodes, &a.hasExtendedIdentification, &a.hasIdentification,
                               &a.hasMeasuringBlocks})
        EXPECT_EQ(*always, 1);

    // Returns 1 only when the unit has no extended identification options at all.
    ASSERT_EQ(kwp::readExtendedIdentification(port(), session()), options.empty() ? 1 : 0);
    // The index in this table is the index into id.extended, so group "9C" is extended[1] and "90"
    // is extended[5].
    const char* kOptions[] = {"86", "9C", "87", "91", "97", "90"};
    for (size_t group = 0; group < std::size(kOptions); ++group)
        EXPECT_EQ(id.extended[group].present, options.contains(kOptions[group])) << group;
    if (options.contains("90")) {
        EXPECT_EQ(id.extended[5].texts[0], options.at("90")[0]);
    }
    // For the "9C" group the first two texts are fixed values, and the fifth is the three numbers
    // of the profile's fifth entry joined by single spaces.
    if (options.contains("9C")) {
        const auto& flash = id.extended[1].texts;
        EXPECT_EQ(flash[0], "00000000");
        EXPECT_EQ(flash[1], "3");
        const json& block = options.at("9C")[4].at("block");
        EXPECT_EQ(flash[4], std::to_string(block[0].get<unsigned>()) + " " +
                                std::to_string(block[1].get<unsigned>()) + " " +
                                std::to_string(block[2].get<unsigned>()));
    }
}

TEST_P(DemoKwp2000Unit, ReadsItsFaultsWithTheirDetailsAndClearsThem) {
    // Codes and statuses must come back in the profile's order, one for one.
    ASSERT_EQ(kwp::readFaultCodes(port(), session()), 0);
    ASSERT_EQ(session().faultCount, faults().size());
    for (size_t i = 0; i < faults().size(); ++i) {
        EXPECT_EQ(session().faultCodes[i], faults()[i].at("code"));
        EXPECT_EQ(session().faultStatus[i], faults()[i].at("status"));
    }

    ASSERT_EQ(kwp::readFaultDetails(port(), session()), 0);
    for (size_t i = 0; i < faults().size(); ++i) {
        SCOPED_TRACE(i);
        const json& fault = faults()[i];
        const FaultDetail& detail = session().faultDetails[i];
        const json values = fault.value("values", json::array());
        ASSERT_EQ(detail.valueCount, values.size());
        for (size_t v = 0; v < values.size(); ++v)
            test::expectProfileValue(detail.values[v], values[v]);
        // Environment details are marked valid only for faults that have an "environment" entry.
        // Faults without one keep only their values.
        EXPECT_EQ(detail.valid, fault.contains("environment"));
        if (!fault.contains("environment")) continue;
        const json& environment = fault.at("environment");
        // Gives "(absent)" for an item the unit did not report, so absent items can be compared
        // like texts.
        const auto text = [&detail](FaultDetail::Item item) {
            return detail.present[item] ? detail.texts[item] : "(absent)";
        };
        // The status byte is shown as eight binary digits, e.g. status 35 gives "00100011".
        EXPECT_EQ(text(FaultDetail::Status),
                  std::bitset<8>(fault.at("status").get<unsigned>()).to_string());
        EXPECT_EQ(text(FaultDetail::Priority),
                  std::to_string(environment.at("priority").get<int>()));
        EXPECT_EQ(text(FaultDetail::Frequency),
                  std::to_string(environment.at("frequency").get<int>()));
        EXPECT_EQ(text(FaultDetail::Counter), std::to_string(environment.at("counter").get<int>()));
        EXPECT_EQ(text(FaultDetail::Mileage),
                  std::to_string(environment.at("mileage").get<int>()) + " km");
        // A stored date and time uses time indication 0, and an operating time uses 1 with no
        // date. With neither, the time indication itself is absent.
        if (environment.contains("storedAt")) {
            // "YYYY-MM-DD hh:mm:ss" stored; shown as day.month.year and hh:mm.ss.
            const std::string at = environment.at("storedAt");
            EXPECT_EQ(text(FaultDetail::TimeIndication), "0");
            EXPECT_EQ(text(FaultDetail::Date),
                      at.substr(8, 2) + "." + at.substr(5, 2) + "." + at.substr(0, 4));
            EXPECT_EQ(text(FaultDetail::Time),
                      at.substr(11, 2) + ":" + at.substr(14, 2) + "." + at.substr(17, 2) + ".");
        } else if (environment.contains("operatingTime")) {
            EXPECT_EQ(text(FaultDetail::TimeIndication), "1");
            EXPECT_EQ(text(FaultDetail::Time),
                      std::to_string(environment.at("operatingTime").get<unsigned>()));
            EXPECT_EQ(text(FaultDetail::Date), "(absent)");
        } else {
            EXPECT_EQ(text(FaultDetail::TimeIndication), "(absent)");
        }
    }

    // After clearing, only faults marked "present" in the profile are reported again, in profile
    // order.
    ASSERT_EQ(kwp::clearFaultCodes(port(), session()), 0);
    ASSERT_EQ(kwp::readFaultCodes(port(), session()), 0);
    std::vector<uint32_t> stillThere;  // faults that are still present come back at once
    for (const json& fault : faults())
        if (fault.value("present", false)) stillThere.push_back(fault.at("code"));
    ASSERT_EQ(session().faultCount, stillThere.size());
    EXPECT_TRUE(std::equal(stillThere.begin(), stillThere.end(), session().faultCodes.begin()));
}

TEST_P(DemoKwp2000Unit, ReadsItsMeasuringBlocksButNoReadiness) {
    for (const json& group : list("groups")) {
        SCOPED_TRACE(group.at("group").get<int>());
        // blockRequest[1] carries the group number that readMeasuringBlock asks for.
        session().blockRequest[1] = group.at("group");
        ASSERT_EQ(kwp::readMeasuringBlock(port(), session()), 0);
        const json& values = group.at("values");
        ASSERT_EQ(session().blockValueCount, values.size());
        for (size_t v = 0; v < values.size(); ++v)
            test::expectProfileValue(session().blockValues[v], values[v]);
    }
    // Group 99 is expected to be outside every demo unit's groups, so the read is refused with 1.
    session().blockRequest[1] = 99;
    EXPECT_EQ(kwp::readMeasuringBlock(port(), session()), 1);
    // None of them is an engine unit.
    EXPECT_EQ(kwp::readReadiness(port(), session()), 1);
}

TEST_P(DemoKwp2000Unit, RunsItsBasicSettings) {
    const json settings = list("basicSettings");
    // A unit without basic settings refuses the start with 1, so nothing further is tried.
    if (settings.empty()) {
        session().blockRequest[1] = 1;
        EXPECT_EQ(kwp::startBasicSetting(port(), session()), 1);
        return;
    }
    const json& group = settings[0];
    session().blockRequest[1] = group.at("group");
    ASSERT_EQ(kwp::startBasicSetting(port(), session()), 0);
    EXPECT_EQ(session().basicSettingGroup, group.at("group"));
    // blockRequest[0] reports the setting state: 1 after the start, and 2 once
    // switchOnBasicSetting has run. Only the first value of the group is compared.
    ASSERT_EQ(kwp::readBasicSetting(port(), session()), 0);
    EXPECT_EQ(session().blockRequest[0], 1);  // switched off
    ASSERT_EQ(session().blockValueCount, group.at("values").size());
    test::expectProfileValue(session().blockValues[0], group.at("values")[0]);
    ASSERT_EQ(kwp::switchOnBasicSetting(port(), session()), 0);
    ASSERT_EQ(kwp::readBasicSetting(port(), session()), 0);
    EXPECT_EQ(session().blockRequest[0], 2);
    EXPECT_EQ(kwp::stopBasicSetting(port(), session()), 0);
}

TEST_P(DemoKwp2000Unit, RunsItsOutputTests) {
    // The function list must be read first, because the branch below depends on
    // session().available.
    ASSERT_EQ(kwp::readFunctionList(port(), session()), 0);
    const json tests = list("outputTests");
    // A unit without output tests refuses the start with 1.
    if (tests.empty()) {
        EXPECT_EQ(kwp::startOutputTests(port(), session()), 1);
        return;
    }
    if (session().available.hasOutputTests) {
        // The unit steps through its elements: a step runs the reported one,
        // with its values while it runs, the next goes on to the next element.
        // After the last, a short reading.
        ASSERT_EQ(kwp::startOutputTests(port(), session()), 0);
        for (const json& test : tests) {
            // readOutputTest returns a kind code rather than 0. Each element is reported first,
            // then its values, or the end when the element has no values.
            ASSERT_EQ(kwp::readOutputTest(port(), session()), kwp::kOutputTestElement);
            EXPECT_EQ(session().outputTestElement, test.at("element"));
            ASSERT_EQ(kwp::nextOutputTest(port(), session()), 0);
            const json values = test.value("values", json::array());
            ASSERT_EQ(kwp::readOutputTest(port(), session()),
                      values.empty() ? kwp::kOutputTestsEnded : kwp::kOutputTestValues);
            if (!values.empty()) {
                ASSERT_EQ(session().outputTestValueCount, values.size());
                test::expectProfileValue(session().outputTestValues[0], values[0]);
            }
            ASSERT_EQ(kwp::advanceOutputTest(port(), session()), 0);
        }
        // One more read after the last element reports that the tests have ended.
        EXPECT_EQ(kwp::readOutputTest(port(), session()), kwp::kOutputTestsEnded);
        EXPECT_EQ(kwp::stopOutputTests(port(), session()), 0);
        return;
    }
    // Selective: the chosen element, then its values while it runs.
    ASSERT_EQ(session().available.hasSelectiveOutputTests, 1);
    const json& chosen = tests.back();
    // The element is chosen through inputs before the start, and the start sends it to the unit.
    session().inputs.outputTestElement = chosen.at("element");
    ASSERT_EQ(kwp::startOutputTests(port(), session()), 0);
    ASSERT_EQ(kwp::readOutputTest(port(), session()), kwp::kOutputTestElement);
    EXPECT_EQ(session().outputTestElement, chosen.at("element"));
    ASSERT_EQ(kwp::nextOutputTest(port(), session()), 0);
    ASSERT_EQ(kwp::readOutputTest(port(), session()), kwp::kOutputTestValues);
    ASSERT_EQ(session().outputTestValueCount, chosen.at("values").size());
    test::expectProfileValue(session().outputTestValues[0], chosen.at("values")[0]);
    EXPECT_EQ(kwp::advanceOutputTest(port(), session()), 0);
    // An element the unit does not have makes the start fail with 1.
    session().inputs.outputTestElement = 0x1234;  // not one of the unit's
    EXPECT_EQ(kwp::startOutputTests(port(), session()), 1);
}

TEST_P(DemoKwp2000Unit, ReadsTestsAndSavesAdaptationValues) {
    const json channels = list("adaptation");
    // A unit without adaptation channels refuses the start with 1.
    if (channels.empty()) {
        EXPECT_EQ(kwp::startAdaptation(port(), session()), 1);
        return;
    }
    ASSERT_EQ(kwp::startAdaptation(port(), session()), 0);
    // Before any channel is selected, the first read returns the value of the profile's first
    // channel.
    ASSERT_EQ(kwp::readAdaptation(port(), session()), 0);
    EXPECT_EQ(session().adaptationValue, channels[0].at("value"));
    for (const json& channel : channels) {
        SCOPED_TRACE(channel.at("channel").get<int>());
        session().inputs.adaptationChannel = channel.at("channel");
        ASSERT_EQ(kwp::selectAdaptationChannel(port(), session()), 0);
        ASSERT_EQ(kwp::readAdaptation(port(), session()), 0);
        EXPECT_EQ(session().adaptationValue, channel.at("value"));
        const json& values = channel.at("values");
        ASSERT_EQ(session().adaptationValueCount, values.size());
        for (size_t v = 0; v < values.size(); ++v)
            test::expectProfileValue(session().adaptationValues[v], values[v]);
        // Each channel rejects max + 1 in both test and save with 1, accepts max, and reads back
        // max after the save.
        const unsigned max = channel.at("max");
        session().inputs.adaptationNewValue = static_cast<uint16_t>(max + 1);
        EXPECT_EQ(kwp::testAdaptation(port(), session()), 1);
        EXPECT_EQ(kwp::saveAdaptation(port(), session()), 1);
        session().inputs.adaptationNewValue = static_cast<uint16_t>(max);
        ASSERT_EQ(kwp::testAdaptation(port(), session()), 0);
        ASSERT_EQ(kwp::saveAdaptation(port(), session()), 0);
        ASSERT_EQ(kwp::readAdaptation(port(), session()), 0);
        EXPECT_EQ(session().adaptationValue, max);
    }
    // Channel 250 is expected to be outside every demo unit's channels, so the selection is
    // refused.
    session().inputs.adaptationChannel = 250;
    EXPECT_EQ(kwp::selectAdaptationChannel(port(), session()), 1);
    EXPECT_EQ(kwp::stopAdaptation(port(), session()), 0);
}

TEST_P(DemoKwp2000Unit, LogsInAndTakesANewCoding) {
    ASSERT_EQ(kwp::readIdentification(port(), session()), 0);
    // The wrong code is one above the profile's code, or 1 when the unit has none, so the first
    // login is always refused. A unit without "loginCode" is never logged in, and the coding below
    // must still be accepted.
    session().inputs.loginCode = static_cast<uint16_t>(unit.value("loginCode", 0u) + 1);
    EXPECT_EQ(kwp::login(port(), session()), 1);
    if (unit.contains("loginCode")) {
        session().inputs.loginCode = unit.at("loginCode");
        EXPECT_EQ(kwp::login(port(), session()), 0);
    }

    session().inputs.coding.workshopCode = 12345;
    session().inputs.coding.importer = 321;
    session().inputs.coding.deviceNumber = 54321;
    // Long coding must keep the current length in whole bytes. A string one byte longer, or one
    // with an odd number of hex digits, is refused with 1. Flipping the first digit between '0'
    // and '1' gives a new coding of the right length.
    if (longCoded()) {
        session().inputs.coding.longCoding =
            session().identification.longCoding + "AB";  // one byte too many
        EXPECT_EQ(kwp::writeCoding(port(), session()), 1);
        session().inputs.coding.longCoding = session().identification.longCoding.substr(1);  // odd
        EXPECT_EQ(kwp::writeCoding(port(), session()), 1);
        std::string coding = session().identification.longCoding;
        coding[0] = coding[0] == '0' ? '1' : '0';
        session().inputs.coding.longCoding = coding;
    } else {
        // For short coding, the current value plus one is taken as the new coding.
        session().inputs.coding.value = unit.at("coding").get<uint32_t>() + 1;
    }
    ASSERT_EQ(kwp::writeCoding(port(), session()), 0);
    // Reading the identification again shows the written coding and the workshop data, with the
    // workshop code padded to six digits.
    ASSERT_EQ(kwp::readIdentification(port(), session()), 0);
    const ControlUnitIdentification& id = session().identification;
    if (longCoded())
        EXPECT_EQ(id.longCoding, session().inputs.coding.longCoding);
    else
        EXPECT_EQ(id.coding, digits(session().inputs.coding.value, 7));
    EXPECT_EQ(id.workshopCode, "012345");
    EXPECT_EQ(id.importer, "321");
    EXPECT_EQ(id.deviceNumber, "54321");
}

TEST_P(DemoKwp2000Unit, KeepsTheLinkAliveAndEndsIt) {
    // Sends keep-alive three times, then ends the communication; both must succeed with 0.
    EXPECT_EQ(kwp::keepAliveTimes(port(), session(), 3), 0);
    EXPECT_EQ(kwp::endCommunication(port(), session()), 0);
}

// Names each case by its unit id, so a failing case shows which unit it ran against.
std::string unitCaseName(
    const ::testing::TestParamInfo<std::tuple<SimTransport, const char*>>& unitCase) {
    return std::get<1>(unitCase.param);
}

// Runs every demo unit in process: six unit ids, each combined with the in-process transport.
INSTANTIATE_TEST_SUITE_P(InProcess, DemoKwp2000Unit,
                         ::testing::Combine(::testing::Values(SimTransport::InProcess),
                                            ::testing::Values("02", "15", "03", "19", "46", "09")),
                         unitCaseName);
// Through harmodyne-sim one unit per line shows that the RFC 2217 link carries
// both protocols unchanged; the units' own answers are covered in process.
INSTANTIATE_TEST_SUITE_P(Rfc2217Server, DemoKwp2000Unit,
                         ::testing::Combine(::testing::Values(SimTransport::Rfc2217Server),
                                            ::testing::Values("02", "19")),
                         unitCaseName);

}  // namespace
}  // namespace hd
