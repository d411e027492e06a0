/*
 * Tests KWP2000 services on simulated one-unit profiles, on either the K-line or CAN. unitProfile
 * builds the JSON, and connectTo connects to the unit and checks the connect result. injected adds
 * an injected fault aimed at request "1A 9B", so each case's effect shows up in the result of
 * readIdentification. The Kwp2000Answers fixture builds a fresh in-process link for each profile
 * to cover answers with particular shapes.
 */
#include <gtest/gtest.h>

#include "link/kwp2000/kwp2000_services.h"
#include "support/kwp2000_connection.h"

namespace hd {
namespace {

using test::Kwp2000Connection;
using test::SimTransport;
namespace kwp = kwp2000;

// One unit, the gearbox on the K-line or the ABS unit on CAN unless another
// address is given, with the given keys added.
struct UnitPlace {
    bool can;
    // The default uses can, which is declared before it, so {true} gives address 0x03 and {false}
    // gives 0x02, while {can, 0x01} sets the address directly.
    uint8_t address = can ? 0x03 : 0x02;
};

std::string unitProfile(UnitPlace place, const std::string& keys = "") {
    char address[3];
    // Writes two uppercase hex digits, e.g. 0x03 becomes "03", as the profile's address string.
    std::snprintf(address, sizeof address, "%02X", place.address);
    // keys is inserted just before the unit's closing brace, so it must start with a comma, as
    // injected and the fixture tests provide.
    return std::string(R"({"kwp2000Units": [{"address": ")") + address + R"(", "line": ")" +
           (place.can ? "can" : "kline") + R"(", "partNumber": "1K0907379AC", "coding": 21)" +
           keys + "}]}";
}

std::unique_ptr<Kwp2000Connection> connectTo(SimTransport transport, UnitPlace place,
                                             const std::string& keys) {
    auto link = std::make_unique<Kwp2000Connection>(transport, unitProfile(place, keys));
    // The connect result must be 4 on CAN and 3 on the K-line. EXPECT lets the link be returned
    // even when this check fails.
    EXPECT_EQ(link->connect(place.address, place.can ? line_kind::Can : line_kind::KLine),
              place.can ? 4 : 3);
    return link;
}

std::string injected(const std::string& kind, unsigned count = 1) {
    // count defaults to 1, so a single-fault case needs no count argument.
    return R"(, "inject": [{"kind": ")" + kind + R"(", "request": "1A 9B", "count": )" +
           std::to_string(count) + "}]";
}

class Kwp2000Faults : public ::testing::TestWithParam<SimTransport> {};

// Each case gets a fresh link and reads the identification once. Pending answers up to the limit
// still end in 0, while kMaxPendingAnswers + 1 gives -3. Two not-ready answers give 0 and three
// give -3. Frames from other units give 0.
TEST_P(Kwp2000Faults, EachInjectedFaultGivesItsResult) {
    const struct {
        const char* name;
        bool can;
        std::string keys;
        int result;
    } cases[] = {
        {"K-line: wrong checksum", false, injected("badChecksum"), -3},
        {"K-line: no answer", false, injected("noAnswer"), -3},
        {"K-line: three pending answers", false, injected("pending", 3), 0},
        {"K-line: pending without end", false, injected("pending", kMaxPendingAnswers + 1), -3},
        {"CAN: three pending answers", true, injected("pending", 3), 0},
        {"CAN: pending without end", true, injected("pending", kMaxPendingAnswers + 1), -3},
        {"CAN: not ready twice", true, injected("notReady", 2), 0},
        {"CAN: not ready three times", true, injected("notReady", 3), -3},
        {"CAN: break in the answer", true, injected("breakInAnswer"), 3},
        {"CAN: disconnect in the answer", true, injected("disconnectInAnswer"), 2},
        {"CAN: stops acknowledging", true, injected("stopAcknowledging"), -3},
        {"CAN: acknowledges but never answers", true, injected("noAnswer"), -3},
        {"CAN: other units' frames all along", true, R"(, "inject": [{"kind": "foreignFrames"}])",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto link = connectTo(GetParam(), {c.can}, c.keys);
        EXPECT_EQ(kwp::readIdentification(link->port(), link->session), c.result);
    }
}

TEST_P(Kwp2000Faults, NoUnitNoConnection) {
    for (const bool can : {false, true}) {
        // An empty profile has no unit on either line, so connect returns 0.
        Kwp2000Connection link(GetParam(), R"({})");
        EXPECT_EQ(link.connect(0x03, can ? line_kind::Can : line_kind::KLine), 0);
    }
}

// The empty first argument leaves the instance names without a prefix, and the lambda names each
// test after its transport.
INSTANTIATE_TEST_SUITE_P(, Kwp2000Faults,
                         ::testing::Values(SimTransport::InProcess, SimTransport::Rfc2217Server),
                         [](const auto& transport) { return toString(transport.param); });

// Edge cases of the services on units with particular answers.
class Kwp2000Answers : public ::testing::Test {
protected:
    void connect(UnitPlace place, const std::string& keys) {
        link.reset();  // the old simulation first: it puts the clock back to real time
        link = connectTo(SimTransport::InProcess, place, keys);
    }
    LinkPort& port() { return link->port(); }
    DiagSession& session() { return link->session; }

    std::unique_ptr<Kwp2000Connection> link;
};

// The unit reports 25 faults and only the first 20 are stored, so the last stored code is 1019.
// Reading the fault details still succeeds.
TEST_F(Kwp2000Answers, AFaultAnswerOf25FaultsStores20) {
    std::string faults;
    for (int i = 0; i < 25; ++i)
        faults += std::string(i ? ", " : "") + R"({"code": )" + std::to_string(1000 + i) +
                  R"(, "status": 35})";
    connect({true}, R"(, "faultCodes": [)" + faults + "]");
    ASSERT_EQ(kwp::readFaultCodes(port(), session()), 0);
    EXPECT_EQ(session().faultCount, 20u);
    EXPECT_EQ(session().faultCodes[19], 1019u);
    ASSERT_EQ(kwp::readFaultDetails(port(), session()), 0);
}

TEST_F(Kwp2000Answers, IdentificationByte0x35SelectsLongCoding) {
    // codingKind 53 is 0x35. The long coding given as "0F 01 A0" is stored without spaces as
    // "0F01A0".
    connect({true}, R"(, "codingKind": 53, "longCoding": "0F 01 A0")");
    ASSERT_EQ(kwp::readIdentification(port(), session()), 0);
    EXPECT_EQ(session().identification.codingForm, CodingForm::Long);
    EXPECT_EQ(session().identification.longCoding, "0F01A0");
}

TEST_F(Kwp2000Answers, TheFunctionListChoosesTheOutputTestForm) {
    const struct {
        const char* functions;
        uint8_t sequential, selective;
    } cases[] = {
        {"[2, 7]", 1, 0},  // 71 B8 01 02 01 07
        {"[7, 2]", 1, 0},
        {"[7]", 0, 1},
        {"[]", 0, 0},
    };
    // With function 2 in the list the sequential form is chosen whatever the order. Function 7
    // alone gives the selective form, and an empty list gives neither.
    for (const auto& c : cases) {
        connect({false}, R"(, "functions": )" + std::string(c.functions));
        ASSERT_EQ(kwp::readFunctionList(port(), session()), 0);
        EXPECT_EQ(session().available.hasOutputTests, c.sequential) << c.functions;
        EXPECT_EQ(session().available.hasSelectiveOutputTests, c.selective) << c.functions;
    }
}

TEST_F(Kwp2000Answers, TheReadinessCodeOfAnEngineUnit) {
    // Status b 129 is 0x81, which gives the code "10000001" on both lines. The text for index 0
    // differs between CAN and the K-line.
    const std::string group100 =
        R"(, "groups": [{"group": 100, "values": [{"type": 16, "a": 255, "b": 129}]}])";
    for (const bool can : {false, true}) {
        connect({can, 0x01}, group100);
        ASSERT_EQ(kwp::readReadiness(port(), session()), 0);
        EXPECT_EQ(session().readinessCode, "10000001");
        EXPECT_EQ(session().readinessResults[0], can ? "Usterka lub test przerwany" : "Usterka");
        EXPECT_EQ(session().readinessResults[1], "Sprawny");
    }
}

TEST_F(Kwp2000Answers, AnAnswerSplitOverMessagesIsReadFromTheFirst) {
    // Six faults are answered over three messages. Byte 1 of the slots is expected to be 0x80 in
    // the first two and 0x00 in the last.
    connect({true}, R"(, "faultCodes": [{"code": 1, "status": 1}, {"code": 2, "status": 2},
        {"code": 3, "status": 3}, {"code": 4, "status": 4}, {"code": 5, "status": 5},
        {"code": 6, "status": 6}], "inject": [{"kind": "splitAnswer", "request": "18", "count": 3}])");
    ASSERT_EQ(kwp::readFaultCodes(port(), session()), 0);
    const auto& slots = session().kwpAnswers;
    EXPECT_EQ(slots[0].bytes[1], 0x80);
    EXPECT_EQ(slots[1].bytes[1], 0x80);
    EXPECT_EQ(slots[2].bytes[1], 0x00);
    // The first message announces six faults but holds two whole ones.
    EXPECT_EQ(session().faultCount, 2u);
    EXPECT_EQ(session().faultCodes[1], 2u);
}

}  // namespace
}  // namespace hd
