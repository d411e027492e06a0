/*
 * Checks the K-line connection logic: the address byte, key-word classification, KWP target
 * addresses, and what connecting sets in the DiagSession against simulated units described by JSON
 * profiles. The Kw1281Connection helper runs the simulation in process and exposes port and
 * session. The last tests call connectControlUnit and setKw1281Availability directly on a bare
 * session.
 */
#include "link/connection.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/fake_backend.h"
#include "support/kw1281_connection.h"

namespace hd {
namespace {

using test::Kw1281Connection;
using test::SimTransport;

// Bit 7 is set when the low seven bits have an even number of ones, and any incoming bit 7 is
// ignored. 0x03 has two ones and gives 0x83, 0x15 has three and stays, and 0x81 gives 0x01.
TEST(KLineAddressByte, SetsBit7ForOddParity) {
    const std::pair<uint8_t, uint8_t> cases[] = {{0x01, 0x01}, {0x03, 0x83}, {0x17, 0x97},
                                                 {0x56, 0xD6}, {0x15, 0x15}, {0x81, 0x01}};
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(kLineAddressByte(address), expected) << int(address);
}

// The key word puts the second key byte high: "01 8A" gives 0x8A01. The cases show which words
// count as KWP2000, which as KW1281, and 0x9494 as neither.
TEST(KeyWords, TellTheProtocolFamilies) {
    const struct {
        uint16_t keyWord;
        bool kwp2000;
        bool kw1281;
    } cases[] = {{0x8A01, false, true}, {0x8FEF, true, false},  {0x8501, false, true},
                 {0x8F6B, true, false}, {0x9494, false, false}, {0x0B01, false, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(isKwp2000KeyWord(c.keyWord), c.kwp2000) << std::hex << c.keyWord;
        EXPECT_EQ(isKw1281KeyWord(c.keyWord), c.kw1281) << std::hex << c.keyWord;
    }
}

// Addresses missing from the table, 0x0A and 0x00 here, give 0.
TEST(KwpTargetAddress, ComesFromTheTableOrIsZero) {
    const std::pair<uint8_t, uint8_t> cases[] = {{0x01, 0x10}, {0x17, 0x61}, {0x56, 0x80},
                                                 {0x7F, 0x8C}, {0x0A, 0x00}, {0x00, 0x00}};
    for (const auto& [address, target] : cases)
        EXPECT_EQ(kwpTargetAddress(address), target) << int(address);
}

// The JSON profile of one KW1281 unit at the given address (default 17) with the given key bytes.
std::string unitWithKeyBytes(const char* keyBytes, const char* address = "17") {
    return std::string(R"({"kw1281Units": [{"address": ")") + address +
           R"(", "partNumber": "1J0920906L", "keyBytes": ")" + keyBytes + R"("}]})";
}

// connect returns 2 for a KW1281 key word, 3 for KWP2000 and 1 for neither; the session records
// the result and the key word either way, with target 0x61 for address 0x17 and source 0xF1.
TEST(KLineConnection, KeyBytesDecideTheResult) {
    const struct {
        const char* keyBytes;
        int result;
        uint16_t keyWord;
    } cases[] = {{"01 8A", 2, 0x8A01},
                 {"EF 8F", 3, 0x8FEF},
                 {"01 85", 2, 0x8501},
                 {"6B 8F", 3, 0x8F6B},
                 {"94 94", 1, 0x9494}};
    for (const auto& c : cases) {
        Kw1281Connection link(SimTransport::InProcess, unitWithKeyBytes(c.keyBytes));
        EXPECT_EQ(link.connect(0x17), c.result) << c.keyBytes;
        EXPECT_EQ(link.session.connectResult, c.result);
        EXPECT_EQ(link.session.keyword, c.keyWord);
        EXPECT_EQ(link.session.kwpTargetAddress, 0x61);
        EXPECT_EQ(link.session.kwpSourceAddress, 0xF1);
    }
}

TEST(KLineConnection, TheComplementOfKeyByte2FollowsIt) {
    Kw1281Connection link(SimTransport::InProcess, unitWithKeyBytes("01 8A"));
    std::ostringstream text;
    ByteTrace trace(text);
    link.port().setTrace(&trace);
    ASSERT_EQ(link.connect(0x17), 2);
    link.port().setTrace(nullptr);
    trace.flush();
    const std::string lines = text.str();
    // The trace marks received bytes with "<" and sent ones with ">"; the search for 0x75, which
    // is ~0x8A, starts after key byte 2, so it must come later.
    const size_t keyByte2 = lines.find("<  8A");
    ASSERT_NE(keyByte2, std::string::npos) << lines;
    EXPECT_NE(lines.find(">  75", keyByte2), std::string::npos) << lines;
}

TEST(KLineConnection, AnAddressWithoutKwpTargetIsStillInitialised) {
    Kw1281Connection link(SimTransport::InProcess, unitWithKeyBytes("01 8A", "0A"));
    // A stale target is preset so the test shows that connect overwrites it with the table's 0.
    link.session.kwpTargetAddress = 0x33;
    EXPECT_EQ(link.connect(0x0A), 2);
    EXPECT_EQ(link.session.kwpTargetAddress, 0x00);
}

// A unit that sends no sync byte, one with a wrong sync byte, and an address with no unit all end
// in 0.
TEST(KLineConnection, NoUnitOrNoValidSyncByteGivesNoAnswer) {
    const std::pair<const char*, uint8_t> cases[] = {
        {R"({"kw1281Units": [{"address": "17", "inject": {"noSync": true}}]})", 0x17},
        {R"({"kw1281Units": [{"address": "17", "inject": {"syncByte": "54"}}]})", 0x17},
        {R"({"kw1281Units": [{"address": "17"}]})", 0x25},
    };
    for (const auto& [profile, address] : cases) {
        Kw1281Connection link(SimTransport::InProcess, profile);
        const ProtocolDuration start = clock::now();
        EXPECT_EQ(link.connect(address), 0) << profile;
        // The idle wait, the 5-baud address and the 4000 ms for the key bytes
        // (4.35 s), with room for a busy machine.
        EXPECT_LT(clock::now() - start, std::chrono::milliseconds(6000)) << profile;
    }
}

// Line kind 7 returns 0, resets the session's earlier result, and writes nothing to the backend.
TEST(KLineConnection, OtherLineKindsLeaveTheLinkUntouched) {
    test::FakeBackendLog log;
    LinkPort port;
    port.open(std::make_unique<test::FakeBackend>(log));
    DiagSession session;
    session.connectResult = 2;
    EXPECT_EQ(connectControlUnit(port, session, 7), 0);
    EXPECT_EQ(session.connectResult, 0);
    EXPECT_TRUE(log.entries.empty());
}

// For each address every basic service flag is set and the three extended ones are cleared, even a
// preset hasLongAdaptation. obdCodeFormat goes back to 0. Readiness is withheld only for 0x17.
TEST(Kw1281Availability, EverythingButTheKwp2000FunctionsReadinessOnEngines) {
    for (const uint8_t address : {0x01, 0x11, 0x21, 0x31, 0x17}) {
        DiagSession session;
        session.controlUnitAddress = address;
        session.obdCodeFormat = 1;
        session.available.hasLongAdaptation = 1;
        setKw1281Availability(session);
        const AvailabilityFlags& a = session.available;
        for (const auto* flag :
             {&a.hasBasicSetting, &a.hasOutputTests, &a.hasAdaptation, &a.hasCoding, &a.hasLogin,
              &a.hasFaultCodes, &a.hasSingleReading, &a.hasMeasuringBlocks, &a.hasIdentification})
            EXPECT_EQ(flag->load(), 1);
        for (const auto* flag :
             {&a.hasSelectiveOutputTests, &a.hasExtendedIdentification, &a.hasLongAdaptation})
            EXPECT_EQ(flag->load(), 0);
        EXPECT_EQ(a.hasReadiness, address == 0x17 ? 0 : 1) << int(address);
        EXPECT_EQ(session.obdCodeFormat, 0);
    }
}

}  // namespace
}  // namespace hd
