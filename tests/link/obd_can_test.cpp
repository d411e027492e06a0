// Generic OBD-II on CAN end to end: the link against simulated OBD units on
// the in-process vehicle, on simulated protocol time.
#include <gtest/gtest.h>

#include <map>

#include "link/obd/obd_can_link.h"
#include "sim/obd_can_node.h"
#include "support/sim_port.h"

namespace hd::obd {
namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<uint8_t>;
using sim::TimedMessage;

// 0x7E8 and 0x7E9 are the CAN identifiers the two simulated units answer from.
constexpr uint32_t kEngine = 0x7E8;
constexpr uint32_t kGearbox = 0x7E9;
const Bytes kSupportedPids{0x01, 0x00};
const Bytes kVinRequest{0x09, 0x02};

// A unit that answers from a table; what it is not asked about it keeps silent to.
class TableResponder final : public sim::ObdResponder {
public:
    explicit TableResponder(std::map<Bytes, std::vector<TimedMessage>> answers)
        : answers_(std::move(answers)) {}
    // The whole request is the lookup key, so a request that matches only part of a key gets no
    // answer.
    std::vector<TimedMessage> answer(std::span<const uint8_t> request, sim::ObdLine) override {
        const auto found = answers_.find(Bytes(request.begin(), request.end()));
        return found == answers_.end() ? std::vector<TimedMessage>{} : found->second;
    }

private:
    std::map<Bytes, std::vector<TimedMessage>> answers_;
};

Bytes vinAnswer() {
    Bytes answer{0x49, 0x02, 0x01};
    for (const char c : std::string("WVWZZZ1KZ8W123456"))
        answer.push_back(static_cast<uint8_t>(c));
    // The 20 bytes are 3 header bytes and 17 characters; a first frame carries 6 bytes and each
    // consecutive frame 7, and 6 + 7 + 7 = 20.
    return answer;  // 20 bytes: a first frame and two consecutive frames
}

// Builds a test answer of the given length, filled with 0x5A and starting with the mode byte.
Bytes longAnswer(uint8_t mode, size_t length) {
    Bytes answer(length, 0x5A);
    answer[0] = mode;
    return answer;
}

// Lets a test change a single field of an otherwise default ObdWireFaults inside an expression.
template <class Set>
sim::ObdWireFaults faults(Set set) {
    sim::ObdWireFaults wire;
    set(wire);
    return wire;
}

struct Unit {
    uint32_t identifier = kEngine;
    std::map<Bytes, std::vector<TimedMessage>> answers;
    sim::ObdWireFaults wire = {};
};

// The pids answer every unit gives to the link's opening request, `delay` after it.
std::pair<const Bytes, std::vector<TimedMessage>> supportedPids(milliseconds delay) {
    return {kSupportedPids, {{delay, {0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13}}}};
}

class ObdCan : public ::testing::Test {
protected:
    // The link is opened on vehicle_'s port, so it is destroyed before the vehicle it uses. All
    // nodes share one request log, which the fixture keeps to inspect after the run. openObdCan
    // fills units_ with the identifiers that answered its opening request.
    void start(std::vector<Unit> units, sim::InterfaceFaults interfaceFaults = {}) {
        // One simulated vehicle at a time: the last one leaves simulated time first.
        link.reset();
        vehicle_.reset();
        auto vehicle = std::make_unique<sim::Vehicle>();
        requests = vehicle->requests;
        vehicle->interfaceFaults = std::move(interfaceFaults);
        for (Unit& unit : units) {
            sim::ObdUnitSetup setup;
            setup.canResponseIdentifier = unit.identifier;
            setup.wire = unit.wire;
            setup.responder = std::make_shared<TableResponder>(std::move(unit.answers));
            vehicle->canNodes.push_back(std::make_unique<sim::ObdCanNode>(setup, requests));
        }
        vehicle_ = std::make_unique<test::SimulatedVehiclePort>(std::move(vehicle));
        link = openObdCan(vehicle_->port, &units_);
    }
    // One engine unit that answers the pids and whatever else is given.
    void startEngine(std::map<Bytes, std::vector<TimedMessage>> answers,
                     sim::ObdWireFaults wire = {}) {
        // insert does not overwrite, so a test can give its own answer to the supported-pids
        // request.
        answers.insert(supportedPids(milliseconds(5)));
        start({{kEngine, std::move(answers), wire}});
        ASSERT_TRUE(link);
    }

    std::vector<uint32_t> units_;
    std::shared_ptr<sim::RequestLog> requests;
    std::unique_ptr<ObdLink> link;

private:
    std::unique_ptr<test::SimulatedVehiclePort> vehicle_;
};

TEST_F(ObdCan, EveryUnitsAnswerToAFunctionalRequestIsCollected) {
    start({{kGearbox, {supportedPids(milliseconds(12))}},
           {kEngine, {supportedPids(milliseconds(4))}}});
    ASSERT_TRUE(link);
    EXPECT_EQ(link->protocol(), ObdProtocol::Can11Bit500k);
    EXPECT_EQ(link->pidsPerRequest(), 6u);
    // The engine answers after 4 ms and the gearbox after 12 ms, so the engine is listed first.
    EXPECT_EQ(units_, (std::vector<uint32_t>{kEngine, kGearbox}));  // in the order they answered

    const Exchange answer = link->exchange(kSupportedPids);
    EXPECT_EQ(answer.status, ExchangeStatus::Answered);
    ASSERT_EQ(answer.messages.size(), 2u);
    EXPECT_EQ(answer.messages[0], (UnitMessage{kEngine, {0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13}}));
    EXPECT_EQ(answer.messages[1].unit, kGearbox);
    EXPECT_TRUE(answer.problems.empty());
    // The engine's log holds the request sent while opening the link and this one.
    EXPECT_EQ(requests->of(kEngine), (std::vector<Bytes>{kSupportedPids, kSupportedPids}));
    EXPECT_TRUE(link->keepAlive());
}

TEST_F(ObdCan, NothingOpensWhenNoUnitAnswers) {
    start({{kEngine, {}}});
    EXPECT_FALSE(link);
    EXPECT_EQ(requests->of(kEngine), (std::vector<Bytes>{kSupportedPids}));
}

TEST_F(ObdCan, AnAnswerOfSeveralFramesToAPhysicalRequest) {
    start({{kEngine,
            {supportedPids(milliseconds(5)), {kVinRequest, {{milliseconds(8), vinAnswer()}}}}},
           {kGearbox,
            {supportedPids(milliseconds(6)),
             {kVinRequest, {{milliseconds(8), {0x49, 0x02, 0x01}}}}}}});
    ASSERT_TRUE(link);
    // Passing a unit makes the request physical, so only that unit is asked.
    const Exchange answer = link->exchange(kVinRequest, kEngine);
    EXPECT_EQ(answer.status, ExchangeStatus::Answered);
    EXPECT_EQ(answer.messages, (std::vector<UnitMessage>{{kEngine, vinAnswer()}}));
    // The physical request reached the engine alone.
    EXPECT_EQ(requests->of(kEngine).back(), kVinRequest);
    EXPECT_EQ(requests->of(kGearbox), (std::vector<Bytes>{kSupportedPids}));
}

TEST_F(ObdCan, AUnitAnswersInTheMiddleOfAnothersMessage) {
    // 100 bytes need a first frame of 6 and 14 consecutive frames of 7, since 6 + 7 × 14 = 104 ≥
    // 100.
    const Bytes engineLong = longAnswer(0x49, 100);  // 15 frames, one a millisecond
    const Bytes gearboxLong = longAnswer(0x49, 30);
    start({{kEngine,
            {supportedPids(milliseconds(5)), {kVinRequest, {{milliseconds(5), engineLong}}}}},
           {kGearbox,
            {supportedPids(milliseconds(6)),
             {kVinRequest,
              {{milliseconds(9), {0x49, 0x02, 0x00}}, {milliseconds(1), gearboxLong}}}}}});
    ASSERT_TRUE(link);
    const Exchange answer = link->exchange(kVinRequest);
    EXPECT_TRUE(answer.problems.empty());
    // Interleaved frames from the two units are put back together per unit. The messages are
    // listed in the order they are completed, so the gearbox's two messages come before the
    // engine's longer one.
    EXPECT_EQ(answer.messages,
              (std::vector<UnitMessage>{
                  {kGearbox, {0x49, 0x02, 0x00}}, {kGearbox, gearboxLong}, {kEngine, engineLong}}));
}

// Each pending answer makes the link wait again for the final answer, even when the waits are
// thousands of milliseconds long.
TEST_F(ObdCan, ResponsePendingIsWaitedThroughAsOftenAsRepeated) {
    const Bytes pending{0x7F, 0x04, 0x78};
    startEngine({{{0x04},
                  {{milliseconds(5), pending},
                   {milliseconds(4000), pending},
                   {milliseconds(4900), pending},
                   {milliseconds(3000), {0x44}}}},
                 {{0x03}, {{milliseconds(5), pending}}}});
    const Exchange cleared = link->exchange(Bytes{0x04});
    EXPECT_EQ(cleared.status, ExchangeStatus::Answered);
    EXPECT_EQ(cleared.messages, (std::vector<UnitMessage>{{kEngine, {0x44}}}));

    // Pending, then nothing: no answer.
    const Exchange codes = link->exchange(Bytes{0x03});
    EXPECT_EQ(codes.status, ExchangeStatus::NoAnswer);
    EXPECT_TRUE(codes.messages.empty());
}

// A 30 ms answer is collected and a 90 ms one is not, which places the link's answer window
// between the two.
TEST_F(ObdCan, AUnitSlowerThanP2IsNotCollected) {
    start({{kEngine,
            {supportedPids(milliseconds(5)),
             {{0x01, 0x0C}, {{milliseconds(30), {0x41, 0x0C, 0x1A, 0xF8}}}}}},
           {kGearbox,
            {supportedPids(milliseconds(6)),
             {{0x01, 0x0C}, {{milliseconds(90), {0x41, 0x0C, 0x1A, 0xF0}}}}}}});
    ASSERT_TRUE(link);
    const Exchange answer = link->exchange(Bytes{0x01, 0x0C});
    EXPECT_EQ(answer.messages, (std::vector<UnitMessage>{{kEngine, {0x41, 0x0C, 0x1A, 0xF8}}}));
}

// Each fault breaks the engine's three-frame VIN message. A lost or repeated consecutive frame
// makes the next one arrive with an unexpected sequence number, and a lost last frame leaves the
// message incomplete. The gearbox's single-frame answer is still collected, and the exchange still
// counts as answered.
TEST_F(ObdCan, ConsecutiveFrameFaultsDropThatMessageOnly) {
    auto lost = [](unsigned n) { return faults([n](auto& w) { w.lostConsecutiveFrame = n; }); };
    auto repeated = [](unsigned n) {
        return faults([n](auto& w) { w.repeatedConsecutiveFrame = n; });
    };
    auto wrong = [](unsigned n) { return faults([n](auto& w) { w.wrongSequenceNumberAt = n; }); };
    const struct {
        const char* name;
        sim::ObdWireFaults wire;
        TransportFault fault;
    } cases[] = {
        {"first consecutive frame lost", lost(1), TransportFault::WrongSequenceNumber},
        {"last consecutive frame lost", lost(2), TransportFault::MissingConsecutiveFrame},
        {"consecutive frame repeated", repeated(1), TransportFault::WrongSequenceNumber},
        {"wrong sequence number", wrong(2), TransportFault::WrongSequenceNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start({{kEngine,
                {supportedPids(milliseconds(5)), {kVinRequest, {{milliseconds(5), vinAnswer()}}}},
                c.wire},
               {kGearbox,
                {supportedPids(milliseconds(6)),
                 {kVinRequest, {{milliseconds(20), {0x49, 0x02, 0x01}}}}}}});
        ASSERT_TRUE(link);
        const Exchange answer = link->exchange(kVinRequest);
        EXPECT_EQ(answer.status, ExchangeStatus::Answered);
        EXPECT_EQ(answer.messages, (std::vector<UnitMessage>{{kGearbox, {0x49, 0x02, 0x01}}}));
        EXPECT_EQ(answer.problems, (std::vector<TransportProblem>{{kEngine, c.fault}}));
        // The link is reset at the end of each case; start() also resets it before building the
        // next vehicle.
        link.reset();
    }
}

TEST_F(ObdCan, AFrameLostInACorruptReportBreaksItsMessage) {
    // Reports: 0 the answer to 01 00, 1 the first frame, 2 and 3 the consecutive frames.
    sim::InterfaceFaults corrupt;
    // Losing report 2, the first consecutive frame, makes the next frame's sequence number wrong.
    // As the engine is the only unit, nothing is answered.
    corrupt.corruptReports = {2};
    start({{kEngine,
            {supportedPids(milliseconds(5)), {kVinRequest, {{milliseconds(5), vinAnswer()}}}}}},
          corrupt);
    ASSERT_TRUE(link);
    const Exchange answer = link->exchange(kVinRequest);
    EXPECT_EQ(answer.status, ExchangeStatus::NoAnswer);
    EXPECT_EQ(answer.problems,
              (std::vector<TransportProblem>{{kEngine, TransportFault::WrongSequenceNumber}}));
}

TEST_F(ObdCan, ARequestOfSeveralFramesFollowsTheUnitsFlowControl) {
    // Ten bytes do not fit in a single frame, so the request goes out as a first frame and a
    // consecutive frame after the unit's flow control.
    const Bytes longRequest{0x02, 0x01, 0x0C, 0x00, 0x01, 0x0D, 0x00, 0x01, 0x05, 0x00};
    const Bytes reply{0x42, 0x01, 0x0C, 0x00, 0x1A, 0xF8};
    const struct {
        const char* name;
        sim::ObdWireFaults wire;
        ExchangeStatus status;
        std::vector<TransportProblem> problems;
    } cases[] = {
        {"continue at once", {}, ExchangeStatus::Answered, {}},
        {"wait ten times",
         faults([](auto& w) { w.flowControlWaits = 10; }),
         ExchangeStatus::Answered,
         {}},
        {"wait more often than allowed",
         faults([](auto& w) { w.flowControlWaits = 11; }),
         ExchangeStatus::SendFailed,
         {{kEngine, TransportFault::FlowControlTimeout}}},
        {"overflow",
         faults([](auto& w) { w.flowControlOverflow = true; }),
         ExchangeStatus::SendFailed,
         {{kEngine, TransportFault::FlowControlOverflow}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startEngine({{longRequest, {{milliseconds(5), reply}}}}, c.wire);
        const Exchange answer = link->exchange(longRequest, kEngine);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.problems, c.problems);
        const bool arrived = c.status == ExchangeStatus::Answered;
        EXPECT_EQ(requests->of(kEngine).back() == longRequest, arrived);
        if (arrived) {
            EXPECT_EQ(answer.messages, (std::vector<UnitMessage>{{kEngine, reply}}));
        }
        link.reset();
    }
}

// Only the opening request reaches the engine. 0x7E0 is not among the units found when the link
// was opened, and an 8-byte functional request would need more than one frame.
TEST_F(ObdCan, RequestsNoUnitCouldTakeAreNotSent) {
    startEngine({});
    EXPECT_EQ(link->exchange(Bytes{0x01, 0x00}, 0x7E0).status, ExchangeStatus::SendFailed);
    EXPECT_EQ(link->exchange(Bytes(8, 0x01)).status, ExchangeStatus::SendFailed);  // functional
    EXPECT_EQ(requests->of(kEngine).size(), 1u);
}

}  // namespace
}  // namespace hd::obd
