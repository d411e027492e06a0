// Injected faults of the simulated units and interface, and the units' own
// limits: each ends in the negative result the session thread treats as a lost
// link, within the protocol's time-outs, or is ridden out where the protocol
// allows it.

#include <gtest/gtest.h>

#include "link/kw1281/kw1281_services.h"
#include "link/port/interface_framing.h"
#include "sim/fault_options.h"
#include "support/kw1281_connection.h"

namespace hd {
namespace {

using std::chrono::milliseconds;
using test::Kw1281Connection;
using test::SimTransport;

std::string unitWith(const std::string& inject) {
    return R"({"kw1281Units": [{"address": "17", "partNumber": "1J0920906L", "coding": 4203,
        "faultCodes": [{"code": 771, "status": 30}], "inject": )" +
           inject + "}]}";
}

// Connects, identifies and reads the faults; the first result that is not 0
// (negative: the link is lost), or 0.
int connectIdentifyAndReadFaults(Kw1281Connection& link) {
    if (link.connect(0x17) != 2) return 0x7F;
    if (const int result = link.identify(); result != 0) return result;
    return kw1281ReadFaultCodes(link.port(), link.session);
}

TEST(Kw1281InjectedFaults, EndTheSessionWithinTheTimeOuts) {
    const struct {
        const char* what;
        std::string profile;
        int result;
    } cases[] = {
        // The unit falls silent after its second identification block: the
        // acknowledge for it finds nobody.
        {"silent unit", unitWith(R"({"silentAfterBlocks": 2})"), kw1281_result::NotSent},
        // ... or after the whole identification: the fault request finds nobody.
        {"silent after identification", unitWith(R"({"silentAfterBlocks": 5})"),
         kw1281_result::NotSent},
        // Bytes before the fault answer, which the tester takes for a length:
        // one too short for a block, or one that reads the line out of step
        // until the byte where the end should be.
        {"garbage 00", unitWith(R"({"garbage": {"beforeBlock": 5, "bytes": "00 FF"}})"),
         kw1281_result::NoAnswer},
        {"garbage A5", unitWith(R"({"garbage": {"beforeBlock": 5, "bytes": "A5 5A"}})"),
         kw1281_result::NoAnswer},
        // The echo of the counter byte of the tester's first acknowledge is
        // lost: the unit's complement passes for the echo, and the retry a
        // second later finds the unit no longer in the block.
        {"missing echo",
         R"({"interface": {"dropEchoes": [17]}, "kw1281Units": [{"address": "17"}]})",
         kw1281_result::NotSent},
    };
    for (const auto& c : cases) {
        Kw1281Connection link(SimTransport::InProcess, c.profile);
        const ProtocolDuration start = clock::now();
        EXPECT_EQ(connectIdentifyAndReadFaults(link), c.result) << c.what;
        // Connection and identification, then at most one byte's attempts or one
        // block's reading.
        EXPECT_LT(clock::now() - start, milliseconds(14000)) << c.what;
    }
}

TEST(Kw1281InjectedFaults, AWrongByteBeforeTheRightComplementIsRiddenOut) {
    // Complement 3 acknowledges the length byte of the tester's second block.
    Kw1281Connection link(SimTransport::InProcess, unitWith(R"({"wrongComplementAt": 3})"));
    EXPECT_EQ(connectIdentifyAndReadFaults(link), 0);
    EXPECT_EQ(link.session.faultCount, 1u);
}

TEST(Kw1281InjectedFaults, CommandLineOptionsActAsTheProfileKeys) {
    std::string error;
    const auto interfaceFault =
        sim::withInjectedFaults(unitWith("{}"), {"interface:dropEchoes=[40]"}, error);
    ASSERT_TRUE(interfaceFault) << error;
    EXPECT_EQ(sim::parseVehicleProfile(*interfaceFault).vehicle->interfaceFaults.dropEchoes,
              std::set<unsigned>{40});
    const auto unitFault =
        sim::withInjectedFaults(unitWith("{}"), {"17:silentAfterBlocks=5"}, error);
    ASSERT_TRUE(unitFault) << error;
    Kw1281Connection link(SimTransport::InProcess, *unitFault);
    EXPECT_EQ(connectIdentifyAndReadFaults(link), kw1281_result::NotSent);

    for (const char* option : {"18:noSync", "17noSync", "17:", "17:syncByte=[", "nowhere:x=1"}) {
        error.clear();
        EXPECT_FALSE(sim::withInjectedFaults(unitWith("{}"), {option}, error)) << option;
        EXPECT_NE(error.find(option), std::string::npos) << error;
    }
}

TEST(Kw1281UnitLimits, AUnitLeavesATesterThatFallsSilent) {
    Kw1281Connection link(SimTransport::InProcess, unitWith("{}"));
    ASSERT_EQ(link.connect(0x17), 2);
    ASSERT_EQ(link.identify(), 0);
    waitMs(1200);
    EXPECT_EQ(kw1281KeepAlive(link.port(), link.session), kw1281_result::NotSent);
}

TEST(Kw1281UnitLimits, AnAddressOnALineThatWasNotQuietIsNotAnswered) {
    Kw1281Connection link(SimTransport::InProcess, unitWith("{}"));
    ASSERT_EQ(link.connect(0x17), 2);
    ASSERT_EQ(link.identify(), 0);
    const uint8_t address[] = {kLineAddressByte(0x17)};
    sendCommand(link.port(), makeCommand(command::FiveBaudAddress, address));
    EXPECT_LT(link.port().readByte(4000), 0);
}

// The unit takes the complement of its second key byte only within its 55 ms
// window, to the millisecond on simulated time.
TEST(Kw1281UnitLimits, TheKeyByteComplementCountsOnlyWithinItsWindow) {
    for (const auto& [delayMs, answered] : {std::pair{55, true}, {56, false}}) {
        Kw1281Connection link(SimTransport::InProcess, unitWith("{}"));
        setLines(link.port(), lines::KLine);
        const uint8_t address[] = {kLineAddressByte(0x17)};
        sendCommand(link.port(), makeCommand(command::FiveBaudAddress, address));
        uint8_t keyBytes[3];
        ASSERT_EQ(link.port().readBytes(3, keyBytes, 4000), 0);
        waitMs(delayMs);
        ASSERT_EQ(writeByteEcho(link.port(), static_cast<uint8_t>(~keyBytes[2]), 500), 0);
        EXPECT_EQ(link.port().readByte(1000) >= 0, answered) << delayMs;
    }
}

TEST(Kw1281UnitLimits, KeepAlivesCarryTheBlockCounterThroughItsWrap) {
    Kw1281Connection link(SimTransport::InProcess, unitWith("{}"));
    ASSERT_EQ(link.connect(0x17), 2);
    ASSERT_EQ(link.identify(), 0);
    // Each exchange moves the counter by two; the unit checks every one.
    bool wrapped = false;
    for (int i = 0; i < 130 && !wrapped; ++i) {
        const uint8_t before = link.session.kw1281Block.counter();
        ASSERT_EQ(kw1281KeepAlive(link.port(), link.session), 0) << i;
        wrapped = link.session.kw1281Block.counter() < before;
    }
    EXPECT_TRUE(wrapped);
}

}  // namespace
}  // namespace hd
