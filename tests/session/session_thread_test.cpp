// The session thread against the simulated vehicle: the event sequences of
// its request loops on KW1281, KWP2000 on the K-line and KWP2000 on CAN.

#include "session/session_thread.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "link/connection.h"
#include "support/event_waiter.h"
#include "support/recording_backend.h"
#include "support/sim_port.h"

namespace hd {
namespace {

using std::chrono::milliseconds;
using test::EventWaiter;
using test::SimTransport;
using test::SimulatedVehiclePort;

std::string demoProfile() {
    // The path comes from DEMO_PROFILE_PATH; the whole file is returned as one string for the
    // simulated vehicle.
    std::ifstream in(DEMO_PROFILE_PATH);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs one session thread against a simulated vehicle; start must be called first, as every helper
// uses thread.
class SessionThreadTest : public ::testing::Test {
protected:
    void start(uint8_t address, uint8_t lineKind, const std::string& profile = demoProfile(),
               SessionMode mode = SessionModeDiagnosis) {
        sim = std::make_unique<SimulatedVehiclePort>(SimTransport::InProcess, profile,
                                                     test::Tester::SessionThread);
        // Address and mode are written into the session after construction but before
        // start(lineKind), so the run sees them.
        thread = std::make_unique<SessionThread>(sim->port, session, companions, events);
        session.controlUnitAddress = address;
        session.sessionMode = mode;
        ASSERT_TRUE(thread->start(lineKind));
    }
    // Ends the thread before the fixture's members it holds references to are destroyed.
    void TearDown() override { thread.reset(); }

    // Writes a request and waits until its event has come `times` times in all.
    bool request(uint16_t code, int event, size_t times = 1) {
        // `times` is the total count of the event so far, not new ones, so waiting for a repeat
        // needs the current count plus one.
        session.request = code;
        return events.waitFor(event, times);
    }
    void expectRunEnded() {
        thread->wait();
        EXPECT_EQ(companions.sessionThreadDone, 1);
        // A finished run has set its done flag and dropped the link.
        EXPECT_EQ(session.linkActive, 0);
    }

    std::unique_ptr<SimulatedVehiclePort> sim;
    DiagSession session;
    SessionCompanions companions;
    EventWaiter events;
    std::unique_ptr<SessionThread> thread;
};

TEST_F(SessionThreadTest, Kw1281ConnectsIdentifiesAndKeepsTheLinkAlive) {
    start(0x01, line_kind::KLine);
    // Three keep-alives show the link is held; the first two events must be the connection and the
    // identification.
    ASSERT_TRUE(events.waitFor(EvLinkAlive, 3));
    const auto all = events.events();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], EvKw1281Connected);
    EXPECT_EQ(all[1], EvKw1281Identification);
    EXPECT_EQ(companions.protocolKind, ProtocolKind::Kw1281);
    EXPECT_EQ(companions.sessionThreadDone, 0);
    EXPECT_EQ(session.available.hasReadiness, 1);
    // After its reads the thread has set the request back to idle.
    EXPECT_EQ(session.request, Kw1281Idle);
}

TEST_F(SessionThreadTest, Kw1281IdentificationWithMoreGivesThePartialThenTheFullEvent) {
    start(0x25, line_kind::KLine);  // the immobiliser has an extended identification
    ASSERT_TRUE(events.waitFor(EvLinkAlive));
    const auto all = events.events();
    const std::vector<int> expected{EvKw1281Connected, EvKw1281IdentificationPartial,
                                    EvKw1281MoreIdentification, EvLinkAlive};
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 4), expected);
    EXPECT_FALSE(session.identification.extraLines[0].empty());
}

TEST_F(SessionThreadTest, Kw1281RequestsAndTheLoopsThatAnotherCodeStops) {
    start(0x01, line_kind::KLine);
    ASSERT_TRUE(events.waitFor(EvLinkAlive));
    EXPECT_TRUE(request(Kw1281ReadFaultCodes, EvKw1281Faults));
    EXPECT_GT(session.faultCount, 0u);

    session.blockRequest[1] = 1;
    // Three readings of the block prove the request keeps repeating until another code replaces
    // it.
    ASSERT_TRUE(request(Kw1281StartBlock, EvKw1281BlockValues, 3));  // a loop: it repeats
    const size_t alive = events.count(EvLinkAlive);
    // Waits for one keep-alive beyond those counted, i.e. the first after the loop ended.
    ASSERT_TRUE(request(Kw1281Idle, EvLinkAlive, alive + 1));  // 82 ends it after the reading
    const size_t readings = events.count(EvKw1281BlockValues);
    // A further keep-alive with no new reading shows the loop has really stopped.
    ASSERT_TRUE(events.waitFor(EvLinkAlive, alive + 2));
    EXPECT_EQ(events.count(EvKw1281BlockValues), readings);

    // Codes of the other family and unused codes are never served: nothing is
    // sent or posted, and without keep-alives the unit drops the link, which
    // the next exchange finds.
    session.request = Kwp2000ReadFaultCodes;
    // Lets the exchange already running finish before the event log is cleared.
    ASSERT_TRUE(test::letProtocolTimePass(milliseconds(500)));  // the exchange in progress ends
    events.clear();
    // A code of the other protocol and an unused code, each left standing for 1.5 s of simulated
    // time.
    for (uint16_t unserved : {uint16_t(Kwp2000ReadFaultCodes), uint16_t(15)}) {
        session.request = unserved;
        ASSERT_TRUE(test::letProtocolTimePass(milliseconds(1500)));
    }
    EXPECT_TRUE(events.events().empty());
    EXPECT_TRUE(request(Kw1281Idle, EvKw1281LinkLost));
    expectRunEnded();
}

TEST_F(SessionThreadTest, Kw1281CodingIsAnnouncedOnlyWhenTheUnitTakesIt) {
    // The unit accepts only codings 3 and 5, so 4 is refused and 3 accepted.
    start(0x08, line_kind::KLine,
          R"({"kw1281Units": [{"address": "08", "coding": 5, "workshopCode": 7,
                               "acceptedCodings": [3, 5]}]})");
    ASSERT_TRUE(events.waitFor(EvLinkAlive));
    session.handOver(Kw1281WriteCoding, {.coding = {.value = 4, .workshopCode = 12}});
    ASSERT_TRUE(events.waitFor(EvCodingRefused));
    // The refusal keeps the link: the session goes back to its keep-alive.
    ASSERT_TRUE(events.waitFor(EvLinkAlive, events.count(EvLinkAlive) + 1));
    EXPECT_EQ(events.count(EvKw1281CodingAccepted), 0u);
    EXPECT_EQ(session.linkActive, 1);

    session.handOver(Kw1281WriteCoding, {.coding = {.value = 3, .workshopCode = 12}});
    ASSERT_TRUE(events.waitFor(EvKw1281CodingAccepted));
    ASSERT_TRUE(events.waitFor(EvLinkAlive, events.count(EvLinkAlive) + 1));
    // The unit's identification, which answers the coding, is read after the announcement.
    const auto afterCoding = events.eventsFrom(EvKw1281CodingAccepted);
    ASSERT_GE(afterCoding.size(), 3u);
    EXPECT_EQ(std::vector<int>(afterCoding.begin(), afterCoding.begin() + 3),
              (std::vector<int>{EvKw1281CodingAccepted, EvKw1281Identification, EvLinkAlive}));
    // The stored coding is the unit's answer, written as five digits.
    EXPECT_EQ(session.identification.coding, "00003");
    EXPECT_EQ(events.count(EvKw1281LinkLost), 0u);
}

TEST_F(SessionThreadTest, Kw1281EndOfCommunicationEndsTheRunQuietly) {
    start(0x17, line_kind::KLine);
    ASSERT_TRUE(events.waitFor(EvLinkAlive));
    events.clear();
    session.request = Kw1281EndSession;
    // Ending the session by request finishes the run without a link-lost event.
    expectRunEnded();
    EXPECT_EQ(events.count(EvKw1281LinkLost), 0u);
}

TEST_F(SessionThreadTest, Kwp2000OnTheKLineStartsTheSessionAndReadsWhatTheUnitOffers) {
    start(0x02, line_kind::KLine);
    // The second keep-alive guarantees the six startup events are all in the log.
    ASSERT_TRUE(events.waitFor(EvLinkAlive, 2));
    const std::vector<int> expected{EvKwp2000Connected, EvSessionStarted, EvIdentification,
                                    EvIdentification2,  EvFunctionList,   EvLinkAlive};
    const auto all = events.events();
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 6), expected);
    EXPECT_EQ(companions.protocolKind, ProtocolKind::Kwp2000KLine);
    EXPECT_TRUE(request(Kwp2000ReadFaultCodes, EvFaultDetails));  // 251, then the details
    // The event right after EvFaults is the details of those faults.
    EXPECT_EQ(events.eventsFrom(EvFaults).at(1), EvFaultDetails);
    events.clear();
    session.request = Kwp2000EndSession;
    expectRunEnded();
    EXPECT_EQ(events.count(EvLinkLost), 0u);
}

TEST_F(SessionThreadTest, ARefusedKwp2000IdentificationIsRepeatedSilently) {
    auto profile = nlohmann::json::parse(demoProfile());
    for (auto& unit : profile["kwp2000Units"])
        if (unit["address"] == "02") unit["inject"] = {{{"kind", "refused"}, {"request", "1A 9B"}}};
    start(0x02, line_kind::KLine, profile.dump());
    ASSERT_TRUE(events.waitFor(EvSessionStarted));
    // Ten seconds of simulated time, long enough for several refusals without a new event.
    ASSERT_TRUE(test::letProtocolTimePass(std::chrono::seconds(10)));  // several refusals
    EXPECT_EQ(events.events(), (std::vector<int>{EvKwp2000Connected, EvSessionStarted}));
    // The request stays on identification and the link stays up while it repeats.
    EXPECT_EQ(session.request, Kwp2000Identify);
    EXPECT_EQ(session.linkActive, 1);
    EXPECT_TRUE(request(Kwp2000Idle, EvLinkAlive));  // another code ends the repetition
}

TEST(SessionThreadOnCan, KeepsTheChannelAliveAfterEveryThirdReading) {
    // Simulated time for the whole test, so the waits do not depend on the wall clock.
    const test::SimulatedTime simulated;
    auto profile = sim::parseVehicleProfile(demoProfile());
    ASSERT_TRUE(profile.vehicle) << profile.error;
    auto recording = std::make_unique<test::RecordingBackend>(std::make_unique<sim::SimPortBackend>(
        std::make_shared<sim::SimInterface>(std::move(profile.vehicle))));
    // Kept before the recording backend is moved into the port, so the written frames can still be
    // read.
    const test::RecordingBackend& sent = *recording;
    LinkPort port;
    ASSERT_TRUE(port.open(std::move(recording)));
    DiagSession session;
    SessionCompanions companions;
    EventWaiter events;
    {
        // Scoped so the thread is destroyed before the port and session it uses.
        SessionThread thread(port, session, companions, events);
        session.controlUnitAddress = 0x03;
        session.sessionMode = SessionModeDiagnosis;
        ASSERT_TRUE(thread.start(line_kind::Can));
        ASSERT_TRUE(events.waitFor(EvLinkAlive));
        EXPECT_EQ(companions.protocolKind, ProtocolKind::Kwp2000Can);
        // Frames written during the connection are left out of the pattern.
        const size_t before = test::canFramesIn(sent.written()).size();
        session.blockRequest[1] = 1;
        session.request = Kwp2000StartBlock;
        // Seven readings are enough for two full keep-alive cycles of three readings.
        ASSERT_TRUE(events.waitFor(EvBlockValues, 7));
        session.request = Kwp2000EndSession;
        thread.wait();

        // R: a measuring-block request (21 after opcode and length), K: a channel test.
        std::string pattern;
        const auto frames = test::canFramesIn(sent.written());
        for (size_t i = before; i < frames.size(); ++i) {
            const auto& f = frames[i];
            // A single-byte frame of 0xA3 counts as a channel test.
            if (f.size() == 1 && f[0] == 0xA3) pattern += 'K';
            // A data frame whose top two bits are clear and whose fourth byte is 0x21 counts as a
            // block request.
            if (f.size() >= 4 && (f[0] & 0xC0) == 0 && f[3] == 0x21) pattern += 'R';
        }
        // An idle channel test may still be on its way when the block is asked for.
        const auto start = pattern.find("KR");
        ASSERT_NE(start, std::string::npos) << pattern;
        // Nine letters: a test, three readings, a test, three readings, a test.
        EXPECT_EQ(pattern.substr(start, 9), "KRRRKRRRK") << pattern;
    }
}

TEST_F(SessionThreadTest, FailedConnections) {
    // No unit answers at 0x5A in the demo profile.
    start(0x5A, line_kind::KLine);  // no unit at this address
    EXPECT_TRUE(events.waitFor(EvNoAnswer));
    expectRunEnded();
    EXPECT_EQ(companions.protocolKind, ProtocolKind::NoAnswer);
}

TEST_F(SessionThreadTest, AnUnknownKeyWordGives220) {
    // A unit whose key bytes the thread does not know, so the run ends after reporting an unknown
    // protocol.
    start(
        0x08, line_kind::KLine,
        R"({"kw1281Units": [{"address": "08", "keyBytes": "94 94", "partNumber": "4B0820043AA"}]})");
    EXPECT_TRUE(events.waitFor(EvUnknownProtocol));
    expectRunEnded();
    EXPECT_EQ(companions.protocolKind, ProtocolKind::UnknownKeyWord);
}

TEST_F(SessionThreadTest, AForcedEndIsHonouredWithinOneExchange) {
    start(0x01, line_kind::KLine);
    ASSERT_TRUE(events.waitFor(EvLinkAlive));
    // The done flag is already set once finishRun returns.
    thread->finishRun();
    EXPECT_EQ(companions.sessionThreadDone, 1);
    thread->wait();
}

TEST_F(SessionThreadTest, ASupersededRunLeavesTheDoneFlagToTheNextRun) {
    start(0x01, line_kind::KLine);
    ASSERT_TRUE(events.waitFor(EvLinkAlive));
    // Cleared by hand: a superseded run must not set it back to 1.
    companions.sessionThreadDone = 0;  // a caller that waits for the next run
    thread->supersede();
    thread->wait();
    EXPECT_FALSE(thread->running());
    EXPECT_EQ(companions.sessionThreadDone, 0);
}

TEST_F(SessionThreadTest, InterfaceOnlyRunsServeOneSlowCodeRequest) {
    // Set before start, so the interface-only run serves this code and then ends.
    session.request = SlowReadCodes;
    start(0x00, line_kind::KLine, R"({"blinkCodeUnit": {"faultCodes": [1234]}})",
          SessionModeInterface);
    thread->wait();
    const std::vector<int> expected{EvSlowSending, EvSlowWaiting, EvSlowReadingNumber,
                                    EvSlowDigit,   EvSlowDigit,   EvSlowDigit,
                                    EvSlowDigit,   EvSlowCodeEnd};
    EXPECT_EQ(events.events(), expected);
    // The profile's fault code 1234 arrives as four digits, one per EvSlowDigit.
    EXPECT_EQ(session.slowDigits, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(companions.sessionThreadDone, 1);
}

}  // namespace
}  // namespace hd
