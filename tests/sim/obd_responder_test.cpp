/*
 * Builds simulated OBD units from JSON with obdProfileFrom and checks their byte-level answers,
 * their timing, the shipped profiles and how profile errors are reported. Most tests build an
 * Exchange table and pass each entry to expectAnswers. That helper sends the same request once
 * functionally through answer and once physically through answerPhysical, and compares only the
 * bytes. Units are made from the kEngine profile, and withKeys replaces some of its top-level
 * keys. The clearing and live-value tests depend on the order of calls, because a request such as
 * 04 changes the state that later answers read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "link/port/clock.h"
#include "sim/obd_profile.h"
#include "sim/obd_responder.h"
#include "support/simulated_time.h"

namespace hd::sim {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Messages = std::vector<std::vector<uint8_t>>;

// Turns whitespace-separated hex tokens into bytes with base-16 stoul. For example, "41 0D 28"
// gives {0x41, 0x0D, 0x28}, and an empty string gives an empty vector.
std::vector<uint8_t> hex(const std::string& text) {
    std::istringstream in(text);
    std::vector<uint8_t> bytes;
    std::string pair;
    while (in >> pair)
        bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

// Converts each expected message text separately, so the split of an answer into messages is part
// of what the tests compare.
Messages hexMessages(std::initializer_list<const char*> texts) {
    Messages messages;
    for (const char* text : texts)
        messages.push_back(hex(text));
    return messages;
}

// Drops the delay of each TimedMessage so tables can compare bytes only. The timing tests read
// delay directly instead.
Messages bytesOf(const std::vector<TimedMessage>& messages) {
    Messages bytes;
    for (const TimedMessage& message : messages)
        bytes.push_back(message.bytes);
    return bytes;
}

// An engine unit with two stored codes, four on the K-line test below, a
// freeze frame, readiness and monitor tests.
const char* const kEngine = R"({
  "name": "ECM-EngineControl", "engine": "spark", "vin": "WVWZZZ1KZ6W612345",
  "calibrationIds": ["1K0907115AB"], "cvns": ["A1 B2 C3 D4"],
  "inUsePerformance": [10, 20, 30],
  "pids": {"05": "7B", "0C": {"min": 3200, "max": 9600, "period": 60, "bytes": 2},
           "0D": "28", "14": [{"min": 20, "max": 180, "period": 2}, "80"], "2F": "9E"},
  "storedCodes": ["P0301", "C0035"], "pendingCodes": ["P0420"], "permanentCodes": ["P0301"],
  "freezeFrame": {"code": "P0301", "pids": {"05": "7B", "0C": "0D 48"}},
  "readiness": {"supported": ["misfire", "components", "catalyst", "evaporativeSystem"],
                "incomplete": ["catalyst"]},
  "monitorTests": [
    {"monitor": "01", "test": "01", "unitScaling": "0A", "value": 3689, "min": 3000, "max": 4500},
    {"monitor": "01", "test": "85", "unitScaling": "10", "value": 85, "min": 0, "max": 200},
    {"monitor": "A2", "test": "0B", "unitScaling": "24", "value": 3, "min": 0, "max": 25}]
})";

// json::update replaces each named top-level key as a whole. For example, "storedCodes" swaps the
// entire list, and an "inject" object replaces any earlier one rather than merging into it.
json withKeys(const char* unit, const std::string& keys) {
    json parsed = json::parse(unit);
    parsed.update(json::parse(keys));
    return parsed;
}

// Wraps the unit in a one-element obdUnits array and takes the first CAN unit's responder. at(0)
// throws if the profile yields no CAN unit.
std::shared_ptr<ObdResponder> unitFrom(const json& unit) {
    return obdProfileFrom(json{{"obdUnits", json::array({unit})}}).canUnits.at(0).responder;
}

// Passed as the last field of an Exchange, so the table entry shows that the functional request
// gets no answer.
constexpr bool kSilentToFunctional = true;

// A request and the unit's answer to it sent to the unit alone, which is its
// answer to a functional request too unless that one gets silence.
struct Exchange {
    // Request bytes as hex text, in the format hex reads.
    const char* request;
    ObdLine line;
    // Each string is one message. Several strings mean the answer is split, for example over
    // K-line messages or behind 7F .. 78 pending replies.
    std::initializer_list<const char*> physical;  // none: silent
    bool silentToFunctional = false;
};

// The functional answer must equal the physical one unless silentToFunctional is set, in which
// case it must be empty. So every negative answer in the tables goes only to a unit addressed
// alone.
void expectAnswers(ObdResponder& unit, const Exchange& e) {
    const auto request = hex(e.request);
    const char* line = e.line == ObdLine::Can ? "CAN" : "K-line";
    const Messages physical = hexMessages(e.physical);
    EXPECT_EQ(bytesOf(unit.answer(request, e.line)), e.silentToFunctional ? Messages{} : physical)
        << e.request << " functional on " << line;
    EXPECT_EQ(bytesOf(unit.answerPhysical(request, e.line)), physical)
        << e.request << " physical on " << line;
}

constexpr ObdLine kCan = ObdLine::Can;
constexpr ObdLine kKLine = ObdLine::KLine;

// Support bitmaps give each PID one bit, starting at the top bit of the first byte. In the "41 00"
// answer, 88 marks 01 and 05, 18 marks 0C and 0D, 10 marks 14, and the final 01 marks 20 as
// answered. Unknown PIDs are left out if at least one PID in the request is answered ("01 0D 99").
// A request with only unknown PIDs, with seven PIDs or with none gets 7F 01 12. On the K-line, a
// request with more than one PID is refused.
TEST(SimObdUnit, AnswersWhatItHasAndRefusesTheRestOnlyWhenAskedAlone) {
    const auto unit = unitFrom(json::parse(kEngine));
    const Exchange exchanges[] = {
        // Bitmaps from PIDs 01 05 0C 0D 14 2F 41; the last bit of each says the next is answered.
        {"01 00", kCan, {"41 00 88 18 10 01"}},
        {"01 20", kCan, {"41 20 00 02 00 01"}},
        {"01 40", kCan, {"41 40 80 00 00 00"}},
        {"01 60", kCan, {"7F 01 12"}, kSilentToFunctional},
        {"01 00 20 40 60", kCan, {"41 00 88 18 10 01 20 00 02 00 01 40 80 00 00 00"}},
        {"01 0D 05", kCan, {"41 0D 28 05 7B"}},
        {"01 0D 99", kCan, {"41 0D 28"}},
        {"01 99", kCan, {"7F 01 12"}, kSilentToFunctional},
        {"01 05 05 05 05 05 05 05", kCan, {"7F 01 12"}, kSilentToFunctional},
        {"01", kCan, {"7F 01 12"}, kSilentToFunctional},
        // MIL on with two stored codes; misfire and components, catalyst and EVAP, catalyst
        // incomplete.
        {"01 01", kCan, {"41 01 82 05 05 01"}},
        {"01 41", kCan, {"41 41 00 05 05 01"}},
        {"01 0D", kKLine, {"41 0D 28"}},
        {"01 0D 05", kKLine, {"7F 01 12"}, kSilentToFunctional},
        {"05 00", kCan, {"7F 05 11"}, kSilentToFunctional},
        {"06 00", kKLine, {"7F 06 11"}, kSilentToFunctional},
        {"03 00", kCan, {"7F 03 12"}, kSilentToFunctional},
    };
    for (const Exchange& e : exchanges)
        expectAnswers(*unit, e);
}

// Each code takes two bytes, and its letter goes in the top two bits: P0301 gives 03 01, C0035
// gives 40 35, B1234 gives 92 34 and U0100 gives C1 00. On CAN one message starts with the count
// (04). On the K-line there is no count, each message holds three codes, and the last message is
// padded with zeros. An empty pending list still answers.
TEST(SimObdUnit, GivesCodesInOneMessageOnCanAndThreeToAMessageOnTheKLine) {
    const auto unit = unitFrom(withKeys(
        kEngine, R"({"storedCodes": ["P0301", "C0035", "B1234", "U0100"], "pendingCodes": []})"));
    const Exchange exchanges[] = {
        {"03", kCan, {"43 04 03 01 40 35 92 34 C1 00"}},
        {"03", kKLine, {"43 03 01 40 35 92 34", "43 C1 00 00 00 00 00"}},
        {"07", kCan, {"47 00"}},
        {"07", kKLine, {"47 00 00 00 00 00 00"}},
        {"0A", kCan, {"4A 01 03 01"}},
    };
    for (const Exchange& e : exchanges)
        expectAnswers(*unit, e);
}

// The bitmap for frame 0, "48 10 00 00", marks PIDs 02, 05 and 0C. PID 02 returns the code that
// stored the frame (03 01 for P0301). Several PID and frame pairs can share one request. A PID not
// in the frame, frame 01, or a PID with no frame byte gets 7F 02 12.
TEST(SimObdUnit, GivesFreezeFrameZeroWithTheCodeThatStoredIt) {
    const auto unit = unitFrom(json::parse(kEngine));
    const Exchange exchanges[] = {
        {"02 00 00", kCan, {"42 00 00 48 10 00 00"}},
        {"02 02 00 0C 00", kCan, {"42 02 00 03 01 0C 00 0D 48"}},
        {"02 0D 00", kCan, {"7F 02 12"}, kSilentToFunctional},
        {"02 0C 01", kCan, {"7F 02 12"}, kSilentToFunctional},
        {"02 0C", kCan, {"7F 02 12"}, kSilentToFunctional},
        {"02 05 00", kKLine, {"42 05 00 7B"}},
    };
    for (const Exchange& e : exchanges)
        expectAnswers(*unit, e);
}

// The "06 01" answer holds both tests of monitor 01, each row led by the monitor ID. In the first
// row, test 01, scaling 0A, value 0E 69 = 3689, minimum 0B B8 = 3000 and maximum 11 94 = 4500. The
// "06 00" bitmap ends in 01, and "06 A0" shows monitor A2 through bit 40.
TEST(SimObdUnit, GivesMonitorTestsEachWithItsMonitor) {
    const auto unit = unitFrom(json::parse(kEngine));
    const Exchange exchanges[] = {
        {"06 00", kCan, {"46 00 80 00 00 01"}},
        {"06 A0", kCan, {"46 A0 40 00 00 00"}},
        {"06 01", kCan, {"46 01 01 0A 0E 69 0B B8 11 94 01 85 10 00 55 00 00 00 C8"}},
        {"06 21", kCan, {"7F 06 12"}, kSilentToFunctional},
    };
    for (const Exchange& e : exchanges)
        expectAnswers(*unit, e);
}

// On CAN each item comes in one message behind a count byte. For example, the 17 VIN characters
// follow "49 02 01", and the calibration ID is padded to 16 bytes. On the K-line the VIN is padded
// at the front with three zeros to 20 bytes and sent as five numbered four-byte pieces, which
// matches the count of 05 that "09 01" gives. In the same way "09 07" gives 02 for the two in-use
// pieces.
TEST(SimObdUnit, GivesVehicleInformationInOneMessageOnCanAndInNumberedPiecesOnTheKLine) {
    const auto unit = unitFrom(json::parse(kEngine));
    const Exchange exchanges[] = {
        {"09 00", kCan, {"49 00 55 40 00 00"}},
        {"09 00", kKLine, {"49 00 01 FF C0 00 00"}},
        {"09 02", kCan, {"49 02 01 57 56 57 5A 5A 5A 31 4B 5A 36 57 36 31 32 33 34 35"}},
        {"09 01", kKLine, {"49 01 05"}},
        {"09 02",
         kKLine,
         {"49 02 01 00 00 00 57", "49 02 02 56 57 5A 5A", "49 02 03 5A 31 4B 5A",
          "49 02 04 36 57 36 31", "49 02 05 32 33 34 35"}},
        {"09 04", kCan, {"49 04 01 31 4B 30 39 30 37 31 31 35 41 42 00 00 00 00 00"}},
        {"09 06", kCan, {"49 06 01 A1 B2 C3 D4"}},
        {"09 05", kKLine, {"49 05 01"}},
        {"09 08", kCan, {"49 08 03 00 0A 00 14 00 1E"}},
        {"09 07", kKLine, {"49 07 02"}},
        {"09 08", kKLine, {"49 08 01 00 0A 00 14", "49 08 02 00 1E 00 00"}},
        // The acronym in four bytes, "-", the name in fifteen.
        {"09 0A", kCan, {"49 0A 01 45 43 4D 00 2D 45 6E 67 69 6E 65 43 6F 6E 74 72 6F 6C 00 00"}},
        {"09 0B", kCan, {"7F 09 12"}, kSilentToFunctional},
        {"09 03", kCan, {"7F 09 12"}, kSilentToFunctional},
        {"09", kCan, {"7F 09 12"}, kSilentToFunctional},
    };
    for (const Exchange& e : exchanges)
        expectAnswers(*unit, e);
}

// This test runs only after the 04 answer, so each exchange reads the state that clearing leaves.
// Stored and pending codes and the freeze frame are gone, permanent P0301 stays, the MIL byte
// drops to 00, and every supported monitor is marked incomplete again.
TEST(SimObdUnit, ClearingLeavesThePermanentCodesAndMonitorsToRunAgain) {
    const auto unit = unitFrom(json::parse(kEngine));
    EXPECT_EQ(bytesOf(unit->answer(hex("04"), kCan)), hexMessages({"44"}));
    const Exchange exchanges[] = {
        {"03", kCan, {"43 00"}},
        {"07", kCan, {"47 00"}},
        {"0A", kCan, {"4A 01 03 01"}},
        {"01 01", kCan, {"41 01 00 05 05 05"}},
        {"02 02 00", kCan, {"42 02 00 00 00"}},
        {"02 0C 00", kCan, {"7F 02 12"}, kSilentToFunctional},
    };
    for (const Exchange& e : exchanges)
        expectAnswers(*unit, e);
}

// The functional 04 gets 7F 04 22 rather than silence. The codes are unchanged afterwards, as the
// following 03 answer shows: two codes padded to three slots on the K-line.
TEST(SimObdUnit, WithTheEngineRunningRefusesToClearEvenAFunctionalRequest) {
    const auto unit = unitFrom(withKeys(kEngine, R"({"engineRunning": true})"));
    EXPECT_EQ(bytesOf(unit->answer(hex("04"), kCan)), hexMessages({"7F 04 22"}));
    EXPECT_EQ(bytesOf(unit->answer(hex("03"), kKLine)), hexMessages({"43 03 01 40 35 00 00"}));
}

// noAnswer set to true silences every request, while a list of modes silences only those modes.
// refuse sets the negative code for a mode. pending sends count 7F .. 78 replies before the real
// answer, only for the listed modes, or for all modes when none are listed. A functional request
// to an unknown PID gets neither the pending replies nor the refusal.
TEST(SimObdUnit, InjectedMisbehaviour) {
    const struct {
        const char* inject;
        Exchange exchange;
    } cases[] = {
        {R"({"noAnswer": true})", {"01 0D", kCan, {}}},
        {R"({"noAnswer": ["09"]})", {"09 02", kKLine, {}}},
        {R"({"noAnswer": ["09"]})", {"01 0D", kKLine, {"41 0D 28"}}},
        {R"({"refuse": {"01": "21"}})", {"01 0D", kCan, {"7F 01 21"}}},
        {R"({"refuse": {"01": "11"}})", {"01 0D", kCan, {"7F 01 11"}}},
        {R"({"pending": {"count": 2, "modes": ["09"]}})",
         {"09 06", kCan, {"7F 09 78", "7F 09 78", "49 06 01 A1 B2 C3 D4"}}},
        {R"({"pending": {"count": 2, "modes": ["09"]}})", {"01 0D", kCan, {"41 0D 28"}}},
        {R"({"pending": {"count": 1}})",
         {"01 99", kCan, {"7F 01 78", "7F 01 12"}, kSilentToFunctional}},
    };
    for (const auto& c : cases) {
        const auto unit =
            unitFrom(withKeys(kEngine, std::string(R"({"inject": )") + c.inject + "}"));
        SCOPED_TRACE(c.inject);
        expectAnswers(*unit, c.exchange);
    }
}

// Twelve rounds check that the delays stay within range on every call: 2 to 10 ms for a CAN answer
// and 25 to 50 ms for each K-line message. answerDelayMs sets an exact delay. With pending, the
// first 78 reply keeps the normal CAN delay and each later message waits delayMs.
TEST(SimObdUnit, AnswersInARealUnitsTimeUnlessMadeSlowerOrKeptPending) {
    const auto unit = unitFrom(json::parse(kEngine));
    for (int i = 0; i < 12; ++i) {
        const auto can = unit->answer(hex("01 0D"), kCan);
        ASSERT_EQ(can.size(), 1u);
        EXPECT_GE(can[0].delay, 2ms);
        EXPECT_LE(can[0].delay, 10ms);
        for (const TimedMessage& message : unit->answer(hex("03"), kKLine)) {
            EXPECT_GE(message.delay, 25ms);
            EXPECT_LE(message.delay, 50ms);
        }
    }
    const auto slow = unitFrom(withKeys(kEngine, R"({"inject": {"answerDelayMs": 80}})"));
    EXPECT_EQ(slow->answer(hex("01 0D"), kCan).at(0).delay, 80ms);

    const auto pending =
        unitFrom(withKeys(kEngine, R"({"inject": {"pending": {"count": 2, "delayMs": 3000}}})"));
    const auto messages = pending->answer(hex("01 0D"), kCan);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_LE(messages[0].delay, 10ms);
    EXPECT_EQ(messages[1].delay, 3000ms);
    EXPECT_EQ(messages[2].delay, 3000ms);
}

// The answer to "01 0C 14" is 41 0C, two RPM bytes, then 14 and its two bytes, for seven bytes in
// all. clock::sleepFor moves the simulated time 5 s per round. More than five distinct RPM values
// in twelve samples shows the value moves, and each stays within its min and max. The second byte
// of PID 14 stays at the fixed "80" from its list.
TEST(SimObdUnit, LiveValuesMoveOverProtocolTimeWithinTheirBounds) {
    const test::SimulatedTime simulated;
    const clock::Participant participant;
    const auto unit = unitFrom(json::parse(kEngine));
    std::set<unsigned> rpmSeen;
    for (int second = 0; second < 60; second += 5) {
        const auto answer = bytesOf(unit->answer(hex("01 0C 14"), kCan));
        ASSERT_EQ(answer.size(), 1u);
        ASSERT_EQ(answer[0].size(), 7u);
        const unsigned rpmRaw = answer[0][2] << 8 | answer[0][3];
        EXPECT_GE(rpmRaw, 3200u);
        EXPECT_LE(rpmRaw, 9600u);
        EXPECT_GE(answer[0][5], 20);
        EXPECT_LE(answer[0][5], 180);
        EXPECT_EQ(answer[0][6], 0x80);
        rpmSeen.insert(rpmRaw);
        clock::sleepFor(5s);
    }
    EXPECT_GT(rpmSeen.size(), 5u);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// SIM_PROFILE_FOLDER is a macro that must be defined when the tests are built.
ObdProfile shippedProfile(const char* name) {
    return obdProfileFrom(json::parse(fileText(std::string(SIM_PROFILE_FOLDER) + "/" + name)));
}

// The demo vehicle has two CAN units answering on 7E8 and 7E9 and no K-line. A VIN answer longer
// than seven bytes does not fit one CAN frame, so it checks the multi-frame path. Each K-line
// profile must give its own protocol and key bytes, put its first unit at address 10, and send the
// VIN in five pieces.
TEST(ObdProfile, TheShippedVehiclesSpeakOnTheirLines) {
    const ObdProfile demo = shippedProfile("demo-vehicle.json");
    ASSERT_EQ(demo.canUnits.size(), 2u);
    EXPECT_FALSE(demo.kLine);
    EXPECT_EQ(demo.canUnits[0].canResponseIdentifier, 0x7E8u);
    EXPECT_EQ(demo.canUnits[1].canResponseIdentifier, 0x7E9u);
    const auto vin = bytesOf(demo.canUnits[0].responder->answer(hex("09 02"), kCan));
    ASSERT_EQ(vin.size(), 1u);
    EXPECT_GT(vin[0].size(), 7u) << "the VIN needs consecutive frames";
    const auto mode06 = bytesOf(demo.canUnits[0].responder->answer(hex("06 21"), kCan));
    ASSERT_EQ(mode06.size(), 1u);
    EXPECT_EQ(mode06[0], hex("46 21 80 20 00 C0 00 00 00 B3")) << "the failed catalyst test";

    const struct {
        const char* file;
        ObdKLineProtocol protocol;
        std::array<uint8_t, 2> keyBytes;
    } kLineCars[] = {
        {"obd-iso9141.json", ObdKLineProtocol::Iso9141, {0x08, 0x08}},
        {"obd-iso14230.json", ObdKLineProtocol::Iso14230, {0xE9, 0x8F}},
    };
    for (const auto& car : kLineCars) {
        const ObdProfile profile = shippedProfile(car.file);
        EXPECT_TRUE(profile.canUnits.empty()) << car.file;
        ASSERT_TRUE(profile.kLine) << car.file;
        EXPECT_EQ(profile.kLine->protocol, car.protocol) << car.file;
        EXPECT_EQ(profile.kLine->keyBytes, car.keyBytes) << car.file;
        ASSERT_FALSE(profile.kLine->units.empty());
        EXPECT_EQ(profile.kLine->units[0].kLineAddress, 0x10);
        const auto vinMessages = profile.kLine->units[0].responder->answer(hex("09 02"), kKLine);
        EXPECT_EQ(vinMessages.size(), 5u) << car.file;
    }
}

// Wire faults are listed under "inject" next to the answer injections, but they are read into
// unit.wire of the unit's setup. kLineAddress "11" here is read as 0x11.
TEST(ObdProfile, ReadsTheTransportFaultsForTheTransports) {
    const json profile = {
        {"obdLine", "iso14230"},
        {"obdUnits", json::array({withKeys(kEngine, R"({"kLineAddress": "11", "inject": {
            "lostConsecutiveFrame": 2, "repeatedConsecutiveFrame": 1, "wrongSequenceNumberAt": 3,
            "flowControlWaits": 2, "flowControlOverflow": true, "badChecksums": [0, 4]}})")})}};
    const ObdProfile read = obdProfileFrom(profile);
    ASSERT_TRUE(read.kLine);
    const ObdUnitSetup& unit = read.kLine->units.at(0);
    EXPECT_EQ(unit.kLineAddress, 0x11);
    EXPECT_EQ(unit.wire.lostConsecutiveFrame, 2u);
    EXPECT_EQ(unit.wire.repeatedConsecutiveFrame, 1u);
    EXPECT_EQ(unit.wire.wrongSequenceNumberAt, 3u);
    EXPECT_EQ(unit.wire.flowControlWaits, 2u);
    EXPECT_TRUE(unit.wire.flowControlOverflow);
    EXPECT_EQ(unit.wire.badChecksums, (std::set<unsigned>{0, 4}));
}

// Each case must throw std::invalid_argument with a message that begins with the path followed by
// ": ". The rfind at position 0 only matches at the very start. Checked values include an unknown
// obdLine, a one-byte obdKeyBytes, a VIN one character short, a PID max above what two bytes hold,
// a lost-frame index of 0, and two units in one profile.
TEST(ObdProfile, AWrongValueNamesItsPlace) {
    const auto unit = [](const std::string& keys) {
        return json{{"obdUnits", json::array({withKeys(kEngine, keys)})}};
    };
    const struct {
        json profile;
        const char* named;
    } cases[] = {
        {json{{"obdLine", "j1850"}}, "obdLine"},
        {json{{"obdLine", "iso9141"},
              {"obdKeyBytes", "08"},
              {"obdUnits", json::array({json::object()})}},
         "obdKeyBytes"},
        {json{{"obdUnits", "ECM"}}, "obdUnits"},
        {unit(R"({"canId": "7E0"})"), "obdUnits[0].canId"},
        {unit(R"({"kLineAddress": "1"})"), "obdUnits[0].kLineAddress"},
        {unit(R"({"engine": "steam"})"), "obdUnits[0].engine"},
        {unit(R"({"vin": "WVWZZZ1KZ6W61234"})"), "obdUnits[0].vin"},
        {unit(R"({"name": "EngineControlModule"})"), "obdUnits[0].name"},
        {unit(R"({"cvns": ["A1 B2 C3"]})"), "obdUnits[0].cvns[0]"},
        {unit(R"({"storedCodes": ["P0301", "X0301"]})"), "obdUnits[0].storedCodes[1]"},
        {unit(R"({"pendingCodes": ["P4301"]})"), "obdUnits[0].pendingCodes[0]"},
        {unit(R"({"pids": {"0C": {"min": 1, "max": 70000, "bytes": 2}}})"),
         "obdUnits[0].pids.0C.max"},
        {unit(R"({"pids": {"20": "00 00 00 00"}})"), "obdUnits[0].pids.20"},
        {unit(R"({"pids": {"XY": "00"}})"), "obdUnits[0].pids.XY"},
        {unit(R"({"pids": {"14": [{"min": 1, "max": 2}, "8"]}})"), "obdUnits[0].pids.14[1]"},
        {unit(R"({"freezeFrame": {"pids": {}}})"), "obdUnits[0].freezeFrame"},
        {unit(R"({"readiness": {"supported": ["particulateFilter"]}})"),
         "obdUnits[0].readiness.supported[0]"},
        {unit(R"({"readiness": {"supported": ["misfire"], "incomplete": ["catalyst"]}})"),
         "obdUnits[0].readiness.incomplete"},
        {unit(R"({"monitorTests": [{"monitor": "20", "test": "01", "unitScaling": "01",
            "value": 1, "min": 0, "max": 2}]})"),
         "obdUnits[0].monitorTests[0].monitor"},
        {unit(R"({"inject": {"pending": {"count": "3"}}})"), "obdUnits[0].inject.pending.count"},
        {unit(R"({"inject": {"refuse": {"04": "2"}}})"), "obdUnits[0].inject.refuse.04"},
        {unit(R"({"inject": {"lostConsecutiveFrame": 0}})"),
         "obdUnits[0].inject.lostConsecutiveFrame"},
        {json{{"obdUnits", json::array({json::object(), json::object()})}}, "obdUnits"},
    };
    for (const auto& c : cases) {
        try {
            obdProfileFrom(c.profile);
            // Reached only if obdProfileFrom returns normally, which would mean the broken profile
            // was accepted.
            ADD_FAILURE() << "accepted " << c.profile.dump();
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).rfind(std::string(c.named) + ": ", 0), 0u)
                << e.what() << " should name " << c.named;
        }
    }
}

}  // namespace
}  // namespace hd::sim
