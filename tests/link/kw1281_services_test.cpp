/*
 * Tests the KW1281 diagnostic services against simulated units, most of them built from the demo
 * vehicle profile and the rest from small inline JSON profiles. Kw1281Connection opens the
 * simulation, and a unit must be connected and identified before any other service is called on
 * its session. Each service function takes the port and the shared DiagSession, which carries the
 * request inputs in and the decoded results out. The tests then compare those results with the
 * profile's JSON. The helpers turn profile values into the text forms the session stores.
 */
#include "link/kw1281/kw1281_services.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/kw1281_connection.h"
#include "support/scripted_lines.h"

namespace hd {
namespace {

using nlohmann::json;
using test::Kw1281Connection;
using test::SimTransport;

// Looks through the unit list in order and compares address strings such as "01". If no unit
// matches it throws invalid_argument naming the address, so a fixture that needs a missing unit
// fails while it is being built.
const json& demoUnit(const json& profile, const char* address) {
    for (const json& unit : profile.at("kw1281Units"))
        if (unit.at("address") == address) return unit;
    throw std::invalid_argument(address);
}

uint8_t addressOf(const json& unit) {
    // Reads the profile's address string as hexadecimal, so "17" becomes 0x17 (23) and "01"
    // becomes 1; stoul throws on text that is not hex.
    return static_cast<uint8_t>(std::stoul(unit.at("address").get<std::string>(), nullptr, 16));
}

std::string padded(std::string text, size_t length) {
    // Pads with spaces only when the text is shorter, so profile text that is already long enough
    // must match exactly.
    if (text.size() < length) text.resize(length, ' ');
    return text;
}

std::string fiveDigits(const json& value) {
    // Zero-pads to five digits, so 7501 becomes "07501" and 12 becomes "00012", the form the
    // session keeps for codings and workshop codes.
    std::string digits = std::to_string(value.get<unsigned>());
    return std::string(5 - digits.size(), '0') + digits;
}

// A measured record against its profile value: type, a and a b within its bounds.
void expectValue(const MeasuredValue& record, const json& value) {
    EXPECT_EQ(record.type, value.at("type"));
    EXPECT_EQ(record.raw[0], value.at("a"));
    const json& b = value.at("b");
    // A profile b that is an object gives a range from min to max, and a plain number must match
    // exactly because it is then both bounds.
    EXPECT_GE(record.raw[1], b.is_object() ? b.at("min") : b);
    EXPECT_LE(record.raw[1], b.is_object() ? b.at("max") : b);
}

// Parameterised over the transport, so each test using GetParam runs once per SimTransport value.
class Kw1281DemoVehicle : public ::testing::TestWithParam<SimTransport> {
protected:
    // text is declared before profile, so it is initialised first and profile can parse it. A
    // missing file gives an empty string, and json::parse throws on it.
    const std::string text = sim::readVehicleProfileText(DEMO_PROFILE_PATH).value_or("");
    const json profile = json::parse(text);
};

// Uses one connection for all demo units in profile order, and ends communication with each unit
// before connecting to the next.
TEST_P(Kw1281DemoVehicle, EveryUnitIdentifiesItselfAndReportsItsFaults) {
    Kw1281Connection link(GetParam(), text);
    ASSERT_TRUE(link.port().isOpen());
    for (const json& unit : profile.at("kw1281Units")) {
        SCOPED_TRACE(unit.at("address").get<std::string>());
        // Each unit must be reachable over the same port, and connect must report 2 each time.
        ASSERT_EQ(link.connect(addressOf(unit)), 2);
        // A unit with an extended identification says so in its first byte.
        const bool extended = unit.contains("extendedIdentification");
        ASSERT_EQ(kw1281ReadIdentification(link.port(), link.session), extended ? 0x80 : 0);
        if (extended) {
            ASSERT_EQ(kw1281ReadExtendedIdentification(link.port(), link.session), 0);
        }
        const ControlUnitIdentification& id = link.session.identification;
        // The part number is sent in 12 characters, the component text in 24 at least.
        EXPECT_EQ(id.partNumber, padded(unit.at("partNumber"), 12));
        EXPECT_EQ(id.componentText, padded(unit.at("component"), 24));
        if (unit.contains("coding")) {
            EXPECT_EQ(id.coding, fiveDigits(unit.at("coding")));
            EXPECT_EQ(id.workshopCode, fiveDigits(unit.at("workshopCode")));
            // The coding width follows the value: 127 fits one byte and 128 or more needs two, the
            // same split that kw1281CodingBlock shows for coding 200.
            EXPECT_EQ(id.codingBytes, unit.at("coding").get<unsigned>() > 127 ? 2 : 1);
        } else {
            // A lone 00 in the coding block: no coding, no workshop code.
            EXPECT_EQ(id.coding, "");
            EXPECT_EQ(id.workshopCode, "");
            EXPECT_EQ(id.codingBytes, 0);
        }
        if (extended) {
            EXPECT_EQ(id.extraLines[0], unit.at("extendedIdentification")[0]);
            EXPECT_EQ(id.extraLines[1], unit.at("extendedIdentification")[1]);
        }

        ASSERT_EQ(kw1281ReadFaultCodes(link.port(), link.session), 0);
        // A unit with no faultCodes key falls back to an empty array, so faultCount must then be
        // 0. Codes and statuses are compared in profile order.
        const json& faults = unit.value("faultCodes", json::array());
        ASSERT_EQ(link.session.faultCount, faults.size());
        for (size_t i = 0; i < faults.size(); ++i) {
            EXPECT_EQ(link.session.faultCodes[i], faults[i].at("code"));
            EXPECT_EQ(link.session.faultStatus[i], faults[i].at("status"));
        }
        // The link must stay up after the reads, and ending the communication frees the line for
        // the next unit's connect.
        EXPECT_EQ(kw1281KeepAlive(link.port(), link.session), 0);
        EXPECT_EQ(kw1281EndCommunication(link.port(), link.session), 0);
    }
}

std::string transportName(const ::testing::TestParamInfo<SimTransport>& transport) {
    // Names each instance after its transport, so failures show which transport was used.
    return test::toString(transport.param);
}

// Runs the identification test both in process and through the RFC 2217 server.
INSTANTIATE_TEST_SUITE_P(Transports, Kw1281DemoVehicle,
                         ::testing::Values(SimTransport::InProcess, SimTransport::Rfc2217Server),
                         transportName);

// The measuring block of `group` as the profile gives it; a unit with header
// blocks answers the first request with its header, the next with the values.
void expectGroup(Kw1281Connection& link, const json& unit, const json& group) {
    // Tags failures with the group number, because one unit is checked over several groups.
    SCOPED_TRACE(group.at("group").get<int>());
    // Byte 1 of blockRequest holds the group number that kw1281ReadMeasuringBlock asks for.
    link.session.blockRequest[1] = group.at("group");
    if (unit.value("headerBlocks", false)) {
        ASSERT_EQ(kw1281ReadMeasuringBlock(link.port(), link.session), 3);
    }
    ASSERT_EQ(kw1281ReadMeasuringBlock(link.port(), link.session), 0);
    const json& values = group.at("values");
    // The value count must match the profile exactly before each value is compared, and every
    // value must also come back with a non-empty text.
    ASSERT_EQ(link.session.blockValueCount, values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        expectValue(link.session.blockValues[i], values[i]);
        EXPECT_NE(link.session.blockValues[i].valueText, "");
    }
}

// Eight digits, bit 7 first: the readiness code of a status byte.
std::string readinessCode(unsigned status) {
    // Builds the code from the most significant bit down, so status 0x81 (129) gives "10000001".
    std::string code;
    for (int bit = 7; bit >= 0; --bit)
        code += (status >> bit & 1) ? '1' : '0';
    return code;
}

// Runs on one in-process link. For each unit it checks the groups, group 0, readiness, login,
// adaptation, single readings and output tests the profile lists, and that requests for anything
// not listed return 1.
TEST_F(Kw1281DemoVehicle, EveryUnitServesWhatItsProfileHoldsAndRefusesTheRest) {
    constexpr uint8_t kNowhere = 99;  // no group, channel or reading of any demo unit
    Kw1281Connection link(SimTransport::InProcess, text);
    LinkPort& port = link.port();
    DiagSession& session = link.session;
    for (const json& unit : profile.at("kw1281Units")) {
        SCOPED_TRACE(unit.at("address").get<std::string>());
        ASSERT_EQ(link.connect(addressOf(unit)), 2);
        ASSERT_EQ(link.identify(), 0);

        for (const json& group : unit.at("groups"))
            expectGroup(link, unit, group);
        // A group the unit does not have is refused with result 1.
        session.blockRequest[1] = kNowhere;
        EXPECT_EQ(kw1281ReadMeasuringBlock(port, session), 1);
        session.blockRequest[1] = 0;
        const json& group0 = unit.value("group0", json::array());
        // Group 0 is answered only when the profile has a group0 list; each returned value then
        // has state 2 and raw[0] equal to the profile entry.
        ASSERT_EQ(kw1281ReadMeasuringBlock(port, session), group0.empty() ? 1 : 0);
        for (size_t i = 0; i < group0.size(); ++i) {
            EXPECT_EQ(session.blockValues[i].state, 2);
            EXPECT_EQ(session.blockValues[i].raw[0], group0[i]);
        }

        // Readiness comes from the b of the first value of group 100. A unit without group 100
        // must refuse the readiness read with 1.
        const json* readiness = nullptr;
        for (const json& group : unit.at("groups"))
            if (group.at("group") == 100) readiness = &group.at("values")[0].at("b");
        ASSERT_EQ(kw1281ReadReadiness(port, session), readiness ? 0 : 1);
        if (readiness) {
            EXPECT_EQ(session.readinessCode, readinessCode(*readiness));
        }

        // A missing loginCode gives 0, and login must then fail with 1. Units that do list a code
        // accept it with 0.
        session.inputs.loginCode = unit.value("loginCode", 0u);
        EXPECT_EQ(kw1281Login(port, session), unit.contains("loginCode") ? 0 : 1);

        // Every profiled channel returns its stored value, and a count equal to the length of its
        // "values" list, which is 0 when that list is absent.
        for (const json& channel : unit.value("adaptation", json::array())) {
            session.inputs.adaptationChannel = channel.at("channel");
            ASSERT_EQ(kw1281ReadAdaptation(port, session), 0);
            EXPECT_EQ(session.adaptationValue, channel.at("value"));
            EXPECT_EQ(session.adaptationValueCount, channel.value("values", json::array()).size());
        }
        session.inputs.adaptationChannel = kNowhere;
        EXPECT_EQ(kw1281ReadAdaptation(port, session), 1);

        // The reading comes back as decimal text and stoi turns it into a number, which throws if
        // the text is not numeric. It is then checked against a fixed value or a min and max
        // range.
        for (const json& reading : unit.value("singleReadings", json::array())) {
            session.singleReadingChannel = reading.at("channel");
            ASSERT_EQ(kw1281SingleReading(port, session), 0);
            const json& value = reading.at("value");
            EXPECT_GE(std::stoi(session.singleReadingValue),
                      value.is_object() ? value.at("min") : value);
            EXPECT_LE(std::stoi(session.singleReadingValue),
                      value.is_object() ? value.at("max") : value);
        }
        session.singleReadingChannel = kNowhere;
        EXPECT_EQ(kw1281SingleReading(port, session), 1);

        // Each call moves to the next element in profile order, so the session's element must
        // equal the profile entries one by one.
        for (const json& element : unit.value("outputTests", json::array())) {
            ASSERT_EQ(kw1281OutputTest(port, session), 0);
            EXPECT_EQ(session.outputTestElement, element);
            // The session keeps the link alive while the user looks at the element.
            ASSERT_EQ(kw1281KeepAlive(port, session), 0);
        }
        // After the last element the unit ends the tests and the communication.
        EXPECT_EQ(kw1281OutputTest(port, session), 3);
    }
}

// Connects to the demo engine unit 01 and identifies it before each test. Members are initialised
// in declaration order, so link exists before port and session bind references into it.
class Kw1281DemoEngine : public Kw1281DemoVehicle {
protected:
    void SetUp() override {
        ASSERT_EQ(link.connect(0x01), 2);
        ASSERT_EQ(link.identify(), 0);
    }
    // demoUnit throws when the demo profile has no unit "01", so the fixture cannot be built
    // without it.
    const json& engine = demoUnit(profile, "01");
    Kw1281Connection link{SimTransport::InProcess, text};
    LinkPort& port = link.port();
    DiagSession& session = link.session;
};

TEST_F(Kw1281DemoEngine, BasicSettingsShowTheGroupsOfTheMeasuringBlocks) {
    // Basic setting of group 1 returns the same values as the first measuring group in the
    // profile, and its first value carries the unit text "obr/min".
    session.blockRequest[1] = 1;
    ASSERT_EQ(kw1281ReadBasicSetting(port, session), 0);
    const json& values = engine.at("groups")[0].at("values");
    ASSERT_EQ(session.blockValueCount, values.size());
    expectValue(session.blockValues[0], values[0]);
    EXPECT_EQ(session.blockValues[0].unit, "obr/min");
    session.blockRequest[1] = 0;
    // Group 0 in basic settings yields 10 values, and group 5 is refused with 1.
    ASSERT_EQ(kw1281ReadBasicSetting(port, session), 0);
    EXPECT_EQ(session.blockValueCount, 10);
    session.blockRequest[1] = 5;
    EXPECT_EQ(kw1281ReadBasicSetting(port, session), 1);
}

TEST_F(Kw1281DemoEngine, ReadinessRowsAWrongLoginAndAdaptationTestAndSave) {
    ASSERT_EQ(kw1281ReadReadiness(port, session), 0);
    EXPECT_EQ(session.readinessCode, "10000001");  // status byte 0x81 of block 100
    // Each result string follows one character of the code, with index 0 for bit 7. So "10000001"
    // puts "Usterka" at indexes 0 and 7 and "Sprawny" at index 1.
    EXPECT_EQ(session.readinessResults[0], "Usterka");
    EXPECT_EQ(session.readinessResults[1], "Sprawny");
    EXPECT_EQ(session.readinessResults[7], "Usterka");

    // One more than the profile's login code is a wrong code, and the login is refused with 1.
    session.inputs.loginCode = engine.at("loginCode").get<uint16_t>() + 1;
    EXPECT_EQ(kw1281Login(port, session), 1);

    const json& channel = engine.at("adaptation")[0];
    session.inputs.adaptationChannel = channel.at("channel");
    ASSERT_EQ(kw1281ReadAdaptation(port, session), 0);
    ASSERT_EQ(session.adaptationValueCount, channel.at("values").size());
    expectValue(session.adaptationValues[0], channel.at("values")[0]);
    // The channel's max is the highest value the unit accepts. Testing it returns it in
    // adaptationValue, but a read afterwards still shows the stored value.
    const uint16_t highest = channel.at("max");
    session.inputs.adaptationNewValue = highest;
    ASSERT_EQ(kw1281TestAdaptation(port, session), 0);
    EXPECT_EQ(session.adaptationValue, highest);
    ASSERT_EQ(kw1281ReadAdaptation(port, session), 0);
    EXPECT_EQ(session.adaptationValue, channel.at("value"));  // a test stores nothing
    // One above max is refused by both test and save with 1, and only a save of an allowed value
    // changes what later reads return.
    session.inputs.adaptationNewValue = highest + 1;
    EXPECT_EQ(kw1281TestAdaptation(port, session), 1);
    EXPECT_EQ(kw1281SaveAdaptation(port, session), 1);
    session.inputs.adaptationNewValue = highest;
    ASSERT_EQ(kw1281SaveAdaptation(port, session), 0);
    ASSERT_EQ(kw1281ReadAdaptation(port, session), 0);
    EXPECT_EQ(session.adaptationValue, highest);
}

TEST_F(Kw1281DemoEngine, ClearingAndCoding) {
    // After clearing, a reread still finds one fault, code 16684.
    ASSERT_EQ(kw1281ClearFaultCodes(port, session), 0);
    ASSERT_EQ(kw1281ReadFaultCodes(port, session), 0);
    ASSERT_EQ(session.faultCount, 1u) << "the fault that is still there stays";
    EXPECT_EQ(session.faultCodes[0], 16684u);

    // The new coding 7501 and workshop code 4321 come back as "07501" and "04321". A second
    // identification read still shows 07501, so the simulated unit keeps the written coding.
    session.inputs.coding.value = 7501;
    session.inputs.coding.workshopCode = 4321;
    ASSERT_EQ(kw1281WriteCoding(port, session), 0);
    // The unit answers the coding with its identification.
    ASSERT_EQ(kw1281ReadCodingIdentification(port, session), 0);
    EXPECT_EQ(session.identification.coding, "07501");
    EXPECT_EQ(session.identification.workshopCode, "04321");
    ASSERT_EQ(kw1281ReadIdentificationAgain(port, session), 0);
    EXPECT_EQ(session.identification.coding, "07501");
}

// The first byte is the block length and the workshop code 0x1234 closes the block. The coding is
// sent doubled: 1 goes out as 0x02 and 200 as 0x01 0x90 (400). One byte is used for coding 1 with
// a unit width of 1 or 0. Two bytes are used when coding 200 is sent to a one-byte unit, and when
// a two-byte unit gets coding 1, which becomes 0x00 0x02.
TEST(Kw1281Coding, TheBlockWidthFollowsTheValueOrTheUnitsOwnWidth) {
    const struct {
        uint16_t coding;
        uint8_t unitBytes;
        std::vector<uint8_t> block;
    } cases[] = {
        {1, 1, {0x06, 0x00, 0x10, 0x02, 0x12, 0x34}},
        {1, 0, {0x06, 0x00, 0x10, 0x02, 0x12, 0x34}},
        {200, 1, {0x07, 0x00, 0x10, 0x01, 0x90, 0x12, 0x34}},
        {1, 2, {0x07, 0x00, 0x10, 0x00, 0x02, 0x12, 0x34}},
    };
    for (const auto& c : cases) {
        // Only the first length() bytes of the block's buffer are compared.
        const Kw1281Block block = kw1281CodingBlock(c.coding, 0x1234, c.unitBytes);
        EXPECT_EQ(std::vector<uint8_t>(block.bytes.begin(), block.bytes.begin() + block.length()),
                  c.block)
            << c.coding << " " << int(c.unitBytes);
    }
}

// Both a one-byte and a two-byte unit store coding 3 and workshop code 12, read back as "00003"
// and "00012". Ending each session lets the same link connect to the next unit.
TEST(Kw1281Coding, UnitsOfEitherWidthStoreTheCodingSent) {
    const std::string profile = R"({"kw1281Units": [
        {"address": "08", "coding": 5, "codingBytes": 1, "workshopCode": 7},
        {"address": "17", "coding": 1, "codingBytes": 2, "workshopCode": 7}]})";
    Kw1281Connection link(SimTransport::InProcess, profile);
    for (const uint8_t address : {0x08, 0x17}) {
        ASSERT_EQ(link.connect(address), 2);
        ASSERT_EQ(link.identify(), 0);
        link.session.inputs.coding.value = 3;
        link.session.inputs.coding.workshopCode = 12;
        ASSERT_EQ(kw1281WriteCoding(link.port(), link.session), 0);
        ASSERT_EQ(kw1281ReadCodingIdentification(link.port(), link.session), 0);
        EXPECT_EQ(link.session.identification.coding, "00003") << int(address);
        EXPECT_EQ(link.session.identification.workshopCode, "00012") << int(address);
        ASSERT_EQ(kw1281EndCommunication(link.port(), link.session), 0);
    }
}

// A refused write returns kw1281_result::Refused, and keep-alive and a new identification read
// must still succeed afterwards. Unit 08 keeps "00005", and unit 17 has no coding and reads back
// an empty string. Coding 3 is in 08's acceptedCodings and is stored.
TEST(Kw1281Coding, ARefusedCodingLeavesTheUnitAsItWasAndTheLinkUp) {
    const std::string profile = R"({"kw1281Units": [
        {"address": "08", "coding": 5, "workshopCode": 7, "acceptedCodings": [3, 5]},
        {"address": "17", "partNumber": "4B0920900N"}]})";
    const struct {
        uint8_t address;
        uint32_t coding;
        int result;
        const char* codingAfter;
    } cases[] = {
        {0x08, 4, kw1281_result::Refused, "00005"},  // not among the unit's codings
        {0x17, 3, kw1281_result::Refused, ""},       // a unit without coding
        {0x08, 3, 0, "00003"},
    };
    Kw1281Connection link(SimTransport::InProcess, profile);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coding);
        ASSERT_EQ(link.connect(c.address), 2);
        ASSERT_EQ(link.identify(), 0);
        link.session.inputs.coding.value = c.coding;
        link.session.inputs.coding.workshopCode = 12;
        ASSERT_EQ(kw1281WriteCoding(link.port(), link.session), c.result);
        if (c.result == 0) {
            ASSERT_EQ(kw1281ReadCodingIdentification(link.port(), link.session), 0);
        } else {
            ASSERT_EQ(kw1281KeepAlive(link.port(), link.session), 0);
            ASSERT_EQ(kw1281ReadIdentificationAgain(link.port(), link.session), 0);
        }
        EXPECT_EQ(link.session.identification.coding, c.codingAfter);
        ASSERT_EQ(kw1281EndCommunication(link.port(), link.session), 0);
    }
}

TEST(Kw1281FaultCodes, OnlyTheFirstTwentyAreKept) {
    std::string faults;
    // Builds 22 faults, with codes 1000 to 1021 and status equal to the index, joined with commas.
    for (int i = 0; i < 22; ++i)
        faults += (i ? ", " : "") + std::string(R"({"code": )") + std::to_string(1000 + i) +
                  R"(, "status": )" + std::to_string(i) + "}";
    Kw1281Connection link(
        SimTransport::InProcess,
        R"({"kw1281Units": [{"address": "17", "faultCodes": [)" + faults + "]}]}");
    ASSERT_EQ(link.connect(0x17), 2);
    ASSERT_EQ(link.identify(), 0);
    ASSERT_EQ(kw1281ReadFaultCodes(link.port(), link.session), 0);
    // Only the first 20 in order are kept, so the last kept code is 1019 with status 19.
    EXPECT_EQ(link.session.faultCount, 20u);
    EXPECT_EQ(link.session.faultCodes[19], 1019u);
    EXPECT_EQ(link.session.faultStatus[19], 19);
}

TEST(Kw1281Answers, AUnitThatNeverStopsSendingTextIsALostLink) {
    // Scale 1000 speeds up the simulated clock so the tester's timeouts pass quickly. The scale is
    // put back to 1 at the end.
    clock::setScale(1000);
    auto owned = std::make_unique<test::EchoingKLine>();
    // Scripts 50 text blocks with odd counters 1 to 99. After each block come the unit's
    // complements for the tester's acknowledge, which carries counter + 1.
    for (uint8_t counter = 1; counter < 100; counter += 2) {
        // A text block, then the complements of the tester's acknowledge.
        owned->unitBytes.insert(owned->unitBytes.end(), {0x04, counter, 0xF6, 'A', 0x03, 0xFC,
                                                         kw1281::complement(counter + 1), 0xF6});
    }
    // The reference is taken before ownership moves to the port, because owned is empty after the
    // move.
    const test::EchoingKLine& line = *owned;
    LinkPort port;
    port.open(std::move(owned));
    DiagSession session;
    // A unit that keeps sending text blocks makes the identification read give up with NoAnswer.
    EXPECT_EQ(kw1281ReadIdentification(port, session), kw1281_result::NoAnswer);
    EXPECT_FALSE(line.unitBytes.empty());  // the tester gave up before the unit did
    clock::setScale(1);
}

}  // namespace
}  // namespace hd
