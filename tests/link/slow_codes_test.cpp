/*
 * Exercises runSlowCodeRequest, which carries out the one request stored in session.request over a
 * LinkPort and posts progress codes to an event sink. Digits it reads land in session.slowDigits
 * and session.slowDigitCount. The end-to-end suite drives a simulated vehicle both in process and
 * through the RFC 2217 server. The in-process suite adds slow timing, interface faults and stops
 * written while a reading runs. SlowCodeReports feeds scripted report bytes through a FakeBackend
 * to pin down how digits are placed. Every run sets session.request before the call, and clears
 * the waiter when it reuses one.
 */
#include "link/slow_codes/slow_codes.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/event_waiter.h"
#include "support/fake_backend.h"
#include "support/sim_port.h"

namespace hd {
namespace {

using test::EventWaiter;
using test::SimTransport;
using test::SimulatedVehiclePort;

// With two fault codes, readings give 2312, then 1240, then 0000 as the end code. After a clear
// they give the one output test, 1261.
const std::string kVehicle =
    R"({"blinkCodeUnit": {"faultCodes": [2312, 1240], "outputTests": [1261]}})";
// A full code posts four EvSlowDigit events, one per digit, between the reading number and
// EvSlowCodeEnd.
const std::vector<int> kOneCode{EvSlowSending, EvSlowWaiting, EvSlowReadingNumber, EvSlowDigit,
                                EvSlowDigit,   EvSlowDigit,   EvSlowDigit,         EvSlowCodeEnd};

class SlowCodesEndToEnd : public ::testing::TestWithParam<SimTransport> {
protected:
    // The simulated port is returned to the test so that it outlives every run made on it; the
    // transport comes from the test parameter.
    std::unique_ptr<SimulatedVehiclePort> connect(const std::string& profile) {
        auto sim = std::make_unique<SimulatedVehiclePort>(GetParam(), profile);
        EXPECT_TRUE(sim->port.isOpen());
        return sim;
    }
    // Events are cleared first so the result holds only this request's events, and request is
    // stored before runSlowCodeRequest reads it.
    std::vector<int> run(LinkPort& port, uint16_t request) {
        events.clear();
        session.request = request;
        runSlowCodeRequest(port, session, events);
        return events.events();
    }
    // Joins the first slowDigitCount digits; the digits 2, 3, 1, 2 with a count of 4 give "2312".
    std::string digits() const {
        std::string text;
        for (int i = 0; i < session.slowDigitCount; ++i)
            text += std::to_string(session.slowDigits[i]);
        return text;
    }
    DiagSession session;
    EventWaiter events;
};

TEST_P(SlowCodesEndToEnd, ReadsEveryCodeThenTheEndCode) {
    auto sim = connect(kVehicle);
    // Only SlowReadStart posts EvSlowLineReady. Each SlowReadCodes after it yields the next code,
    // and linkActive is back to 0 after every run.
    EXPECT_EQ(run(sim->port, SlowReadStart), std::vector<int>{EvSlowLineReady});
    for (const char* code : {"2312", "1240", "0000"}) {
        EXPECT_EQ(run(sim->port, SlowReadCodes), kOneCode);
        EXPECT_EQ(digits(), code);
        EXPECT_EQ(session.linkActive, 0);
    }
    EXPECT_EQ(run(sim->port, SlowStop), std::vector<int>{EvSlowStopped});
}

TEST_P(SlowCodesEndToEnd, ClearingStepsThroughTheOutputTests) {
    auto sim = connect(kVehicle);
    // A clear moves the readings from the fault codes to the output test: 1261 first, then the end
    // code 0000.
    EXPECT_EQ(run(sim->port, SlowClearCodes), std::vector<int>{EvSlowClearSent});
    EXPECT_EQ(run(sim->port, SlowReadCodes), kOneCode);
    EXPECT_EQ(digits(), "1261");
    EXPECT_EQ(run(sim->port, SlowReadCodes), kOneCode);
    EXPECT_EQ(digits(), "0000");
}

// The interface's own timing and faults on simulated time; through
// harmodyne-sim the main paths above show that its reports cross intact.
using SlowCodesInProcess = SlowCodesEndToEnd;

TEST_P(SlowCodesInProcess, AFifteenSecondShortOutlastsNoReportWait) {
    auto sim = connect(kVehicle);
    session.slowShortTime = 15000;  // longer than the 10 s the run waits for each report
    const std::vector<int> posted = run(sim->port, SlowReadCodes);
    // With the longer short, the run posts EvSlowSending three times, yet it still ends with the
    // whole code 2312.
    EXPECT_EQ(std::count(posted.begin(), posted.end(), EvSlowSending), 3);
    EXPECT_EQ(posted.back(), EvSlowCodeEnd);
    EXPECT_EQ(digits(), "2312");
}

TEST_P(SlowCodesInProcess, EndingsReportedByTheInterface) {
    const struct {
        const char* profile;
        std::vector<int> events;
    } cases[] = {
        {R"({})", {EvSlowSending, EvSlowWaiting, EvSlowNoAnswer}},
        {R"({"blinkCodeUnit": {"badSignal": true}})",
         {EvSlowSending, EvSlowWaiting, EvSlowReadingNumber, EvSlowBadSignal}},
    };
    for (const auto& c : cases) {
        auto sim = connect(c.profile);
        EXPECT_EQ(run(sim->port, SlowReadCodes), c.events) << c.profile;
    }
}

TEST_P(SlowCodesInProcess, AReportWithABadChecksumIsSkippedAndTheReadingGoesOn) {
    auto sim = connect(
        R"({"blinkCodeUnit": {"faultCodes": [2312]}, "interface": {"corruptReports": [2]}})");
    // The spoiled report is the one that would post EvSlowReadingNumber; the digits still arrive
    // and make 2312.
    const std::vector<int> withoutReadingNumber{EvSlowSending, EvSlowWaiting, EvSlowDigit,
                                                EvSlowDigit,   EvSlowDigit,   EvSlowDigit,
                                                EvSlowCodeEnd};
    EXPECT_EQ(run(sim->port, SlowReadCodes), withoutReadingNumber);
    EXPECT_EQ(digits(), "2312");
}

TEST_P(SlowCodesInProcess, AnInterfaceThatStopsAnsweringEndsTheRunWithoutAnEvent) {
    auto sim = connect(
        R"({"blinkCodeUnit": {"faultCodes": [2312]}, "interface": {"silentAfterReports": 3}})");
    // After three reports the interface says nothing more. The run ends after the reading number
    // with no closing event, and linkActive is still reset.
    EXPECT_EQ(run(sim->port, SlowReadCodes),
              (std::vector<int>{EvSlowSending, EvSlowWaiting, EvSlowReadingNumber}));
    EXPECT_EQ(session.linkActive, 0);
}

// Leaving the screen writes the stop while the reading waits for a report.
class StopAfterWaiting final : public EventSink {
public:
    explicit StopAfterWaiting(DiagSession& session) : session_(session) {}
    void postEvent(uint8_t code) override {
        // Recording comes before the stop is written, so the events stay in the order they were
        // posted.
        events.postEvent(code);
        if (code == EvSlowWaiting) session_.request = SlowStop;
    }
    EventWaiter events;

private:
    DiagSession& session_;
};

TEST_P(SlowCodesInProcess, AStopWrittenDuringTheReadingEndsItAndTheInterfaceFallsQuiet) {
    auto sim = connect(kVehicle);
    StopAfterWaiting stopping(session);
    session.request = SlowReadCodes;
    runSlowCodeRequest(sim->port, session, stopping);
    EXPECT_EQ(stopping.events.events(),
              (std::vector<int>{EvSlowSending, EvSlowWaiting, EvSlowStopped}));
    EXPECT_EQ(session.linkActive, 0);
    // The interface dropped the rest of the code: a new reading starts from its first report.
    EXPECT_EQ(run(sim->port, SlowReadCodes), kOneCode);
}

// The user leaves a second after the interface's last report, from the
// screens' thread, while the reading waits for the next one. Protocol times.
class LeaveWhileSilent final : public EventSink {
public:
    explicit LeaveWhileSilent(DiagSession& session) : session_(session) {}
    // Joins the user thread before it is destroyed, because destroying a joinable std::thread
    // calls std::terminate.
    ~LeaveWhileSilent() override {
        if (user_.joinable()) user_.join();
    }
    void postEvent(uint8_t code) override {
        events.postEvent(code);
        if (code == EvSlowStopped) stopped = clock::now();
        // Only EvSlowReadingNumber starts the user thread, and it is posted once per reading here,
        // so user_ is assigned only once.
        if (code != EvSlowReadingNumber) return;
        user_ = clock::startParticipant([this] {
            clock::sleepFor(std::chrono::seconds(1));
            left = clock::now();
            session_.request = SlowStop;
        });
    }
    EventWaiter events;
    ProtocolDuration left{};
    ProtocolDuration stopped{};

private:
    DiagSession& session_;
    std::thread user_;
};

TEST_P(SlowCodesInProcess, LeavingWhileTheInterfaceIsSilentSendsTheStopAtOnce) {
    auto sim = connect(
        R"({"blinkCodeUnit": {"faultCodes": [2312]}, "interface": {"silentAfterReports": 3}})");
    LeaveWhileSilent user(session);
    session.request = SlowReadCodes;
    runSlowCodeRequest(sim->port, session, user);
    // EvSlowStopped follows the interface's stop command.
    EXPECT_EQ(user.events.events(),
              (std::vector<int>{EvSlowSending, EvSlowWaiting, EvSlowReadingNumber, EvSlowStopped}));
    EXPECT_EQ(session.linkActive, 0);
    // A nonzero left shows that the user thread really ran. The gap under 100 ms shows the stop
    // went out as soon as the request changed.
    ASSERT_GT(user.left.count(), 0);
    EXPECT_LT(user.stopped - user.left, std::chrono::milliseconds(100))
        << "not only after the 10 s wait for a report";
}

// Each instance is named after its transport, so a failing test shows which transport it ran on.
std::string transportName(const ::testing::TestParamInfo<SimTransport>& transport) {
    return test::toString(transport.param);
}

// The end-to-end paths run on both transports. The fault and timing cases below need the interface
// in process.
INSTANTIATE_TEST_SUITE_P(Transports, SlowCodesEndToEnd,
                         ::testing::Values(SimTransport::InProcess, SimTransport::Rfc2217Server),
                         transportName);
INSTANTIATE_TEST_SUITE_P(Transports, SlowCodesInProcess, ::testing::Values(SimTransport::InProcess),
                         transportName);

class SlowCodeReports : public ::testing::Test {
protected:
    // Runs a reading whose reports come from a script.
    std::vector<int> read(std::vector<uint8_t> reports) {
        // Each reading gets a fresh port over a FakeBackend that plays back the queued bytes. The
        // clock runs 1000 times faster during the run and is set back to 1 afterwards, because the
        // scale is shared by every test.
        test::FakeBackendLog log;
        auto backend = std::make_unique<test::FakeBackend>(log);
        backend->queue(std::move(reports));
        LinkPort port;
        port.open(std::move(backend));
        clock::setScale(1000);  // the final silence lasts 10 s of protocol time
        session.request = SlowReadCodes;
        runSlowCodeRequest(port, session, events);
        clock::setScale(1);
        return events.events();
    }
    DiagSession session;
    EventWaiter events;
};

TEST_F(SlowCodeReports, TheLaterDigitAtAPositionWinsAndTheCountFollowsThePosition) {
    // Position 1 first gets 5, then 7, and the later digit stays; position 0 then gets 3. The
    // reports for position 4, for another report kind and for an unknown sub-code post nothing.
    // That leaves three EvSlowDigit events and a count of 1, which is the last accepted position
    // plus one.
    const auto posted = read({0x05, 0xF5, 0x04, 0x01, 0x05, 0x04,  // position 1: 5
                              0x05, 0xF5, 0x04, 0x01, 0x07, 0x06,  // position 1: 7
                              0x05, 0xF5, 0x04, 0x00, 0x03, 0x01,  // position 0: 3
                              0x05, 0xF5, 0x04, 0x04, 0x09, 0x0B,  // position 4: no place, ignored
                              0x05, 0xF1, 0x07, 0x00, 0x00, 0xFD,  // not a slow-code report
                              0x05, 0xF5, 0x09, 0x00, 0x00, 0x03});  // unknown sub-code
    EXPECT_EQ(posted, (std::vector<int>{EvSlowDigit, EvSlowDigit, EvSlowDigit}));
    EXPECT_EQ(session.slowDigits[1], 7);
    EXPECT_EQ(session.slowDigits[0], 3);
    EXPECT_EQ(session.slowDigitCount, 1);
    EXPECT_EQ(session.linkActive, 0);
}

TEST_F(SlowCodeReports, AReportTooShortForItsFieldsIsSkippedAndTheReadingGoesOn) {
    // The short reports are dropped without ending the reading. The end report still posts
    // EvSlowCodeEnd, and the count stays 2 from position 1.
    const auto posted = read({0x05, 0xF5, 0x04, 0x01, 0x05, 0x04,  // position 1: 5
                              0x04, 0xF5, 0x04, 0x01, 0xFE,        // no digit
                              0x03, 0xF5, 0x04, 0xFC,              // neither position nor digit
                              0x03, 0xF5, 0x07, 0xFF});            // the code ends
    EXPECT_EQ(posted, (std::vector<int>{EvSlowDigit, EvSlowCodeEnd}));
    EXPECT_EQ(session.slowDigits[1], 5);
    EXPECT_EQ(session.slowDigitCount, 2);
}

TEST(SlowCodeRequests, ACodeOutsideTheFamilyEndsTheRunWithoutAnEvent) {
    test::FakeBackendLog log;
    LinkPort port;
    port.open(std::make_unique<test::FakeBackend>(log));
    DiagSession session;
    EventWaiter events;
    // Kw1281Idle lies outside the slow-code requests, so the run posts nothing and writes nothing
    // to the backend.
    session.request = Kw1281Idle;
    runSlowCodeRequest(port, session, events);
    EXPECT_TRUE(events.events().empty());
    EXPECT_TRUE(log.written.empty());
}

}  // namespace
}  // namespace hd
