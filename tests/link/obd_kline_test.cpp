/*
 * Tests the K-line OBD link against simulated cars, covering wake-up, framing, message collection,
 * malformed input and keep-alive. ScriptedResponder turns a per-test function into a simulated
 * unit's answers. obdUnit, kLineSetup and carWith build a vehicle from such units. KLineCar opens
 * the link through the vehicle's port and slices out the bytes each exchange puts on the line.
 * RawObdUnit drives the line byte by byte for wake-ups and answers the regular simulation does not
 * produce. Each test builds a fresh car and link, opens it, then runs its exchanges.
 */
#include "link/obd/obd_kline_link.h"

#include <gtest/gtest.h>

#include <functional>

#include "link/port/interface_framing.h"
#include "sim/kline_unit_timing.h"
#include "sim/obd_kline_unit.h"
#include "support/obd_vehicle_port.h"

namespace hd::obd {
namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<uint8_t>;

// J1979 content written per test: the messages that answer a request.
class ScriptedResponder final : public sim::ObdResponder {
public:
    using Script = std::function<std::vector<sim::TimedMessage>(const Bytes& request)>;
    explicit ScriptedResponder(Script script) : script_(std::move(script)) {}
    // The request is copied into a vector so scripts can compare it with == against literal byte
    // lists; the line argument is ignored, so a unit answers the same on any line.
    std::vector<sim::TimedMessage> answer(std::span<const uint8_t> request, sim::ObdLine) override {
        return script_(Bytes(request.begin(), request.end()));
    }

private:
    Script script_;
};

// The supported PIDs and the engine speed, 30 ms after the request.
std::vector<sim::TimedMessage> engineAnswers(const Bytes& request) {
    // Only these two exact requests get answers; anything else gets no message, so the unit stays
    // silent as a unit with nothing to say would.
    if (request == Bytes{0x01, 0x00})
        return {{milliseconds(30), {0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13}}};
    if (request == Bytes{0x01, 0x0C}) return {{milliseconds(30), {0x41, 0x0C, 0x1A, 0xF8}}};
    return {};
}

// By default a unit answers with engineAnswers and has no wire faults; the responder is
// shared-owned by the setup.
sim::ObdUnitSetup obdUnit(uint8_t address, ScriptedResponder::Script script = engineAnswers,
                          sim::ObdWireFaults wire = {}) {
    sim::ObdUnitSetup unit;
    unit.kLineAddress = address;
    unit.wire = std::move(wire);
    unit.responder = std::make_shared<ScriptedResponder>(std::move(script));
    return unit;
}

sim::ObdKLineSetup kLineSetup(sim::ObdKLineProtocol protocol,
                              std::vector<sim::ObdUnitSetup> units) {
    sim::ObdKLineSetup setup;
    setup.protocol = protocol;
    // ISO 14230 units get the key bytes E9 8F unless a test overrides them; ISO 9141 keeps
    // whatever the setup type defaults to.
    if (protocol == sim::ObdKLineProtocol::Iso14230) setup.keyBytes = {0xE9, 0x8F};
    setup.units = std::move(units);
    return setup;
}

// A K-line-only car whose one K-line unit, at 0x33, is `unit`.
std::unique_ptr<sim::Vehicle> carWith(std::unique_ptr<sim::KLineUnit> unit) {
    auto vehicle = std::make_unique<sim::Vehicle>();
    vehicle->kLineUnits.push_back(std::move(unit));
    return vehicle;
}
// The unit is built with the vehicle's request log, which the tests later read per unit through
// sim.requests->of(address).
std::unique_ptr<sim::Vehicle> carWith(sim::ObdKLineSetup setup) {
    auto vehicle = std::make_unique<sim::Vehicle>();
    vehicle->kLineUnits.push_back(
        std::make_unique<sim::ObdKLineUnit>(std::move(setup), vehicle->requests));
    return vehicle;
}

// The tester's link to such a car.
struct KLineCar {
    explicit KLineCar(std::unique_ptr<sim::Vehicle> vehicle) : sim(std::move(vehicle)) {}

    bool open() {
        // openObdKLine writes the found unit addresses and the received key bytes into these
        // members; a null link means the wake-up was rejected, and keyBytes may still be set, as
        // the wake-up tests expect.
        link = openObdKLine(sim.port, &units, &keyBytes);
        return link != nullptr;
    }
    // What went onto the K-line during `exchange`.
    Exchange exchange(const Bytes& request, Bytes* sent = nullptr) {
        // sim.sent() holds everything sent so far, so the size taken before the exchange marks
        // where this exchange's bytes begin in the later copy.
        const size_t before = sim.sent().size();
        Exchange result = link->exchange(request);
        const Bytes all = sim.sent();
        if (sent) *sent = Bytes(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        return result;
    }

    test::ObdVehiclePort sim;
    std::unique_ptr<ObdLink> link;
    std::vector<uint32_t> units;
    std::optional<KeyBytes> keyBytes;
};

// Each case wakes a unit that speaks one protocol with given key bytes; only the matching OBD
// pairs give a link, and mixed halves of two valid pairs are refused.
TEST(KLineObdWakeUp, KeyBytesDecideTheProtocol) {
    using sim::ObdKLineProtocol;
    const struct {
        KeyBytes keyBytes;
        ObdKLineProtocol unitSpeaks;
        ObdProtocol found;
    } cases[] = {
        {{0x08, 0x08}, ObdKLineProtocol::Iso9141, ObdProtocol::Iso9141},
        {{0x94, 0x94}, ObdKLineProtocol::Iso9141, ObdProtocol::Iso9141},
        {{0xE9, 0x8F}, ObdKLineProtocol::Iso14230, ObdProtocol::Iso14230FiveBaud},
        {{0x6B, 0x8F}, ObdKLineProtocol::Iso14230, ObdProtocol::Iso14230FiveBaud},
        {{0x6D, 0x8F}, ObdKLineProtocol::Iso14230, ObdProtocol::Iso14230FiveBaud},
        {{0xEF, 0x8F}, ObdKLineProtocol::Iso14230, ObdProtocol::Iso14230FiveBaud},
        // A KW1281 unit's key bytes, and mixed halves of the OBD pairs: not OBD.
        {{0x01, 0x8A}, ObdKLineProtocol::Iso9141, ObdProtocol::None},
        {{0x08, 0x94}, ObdKLineProtocol::Iso9141, ObdProtocol::None},
        {{0xE9, 0x08}, ObdKLineProtocol::Iso14230, ObdProtocol::None},
    };
    for (const auto& c : cases) {
        const std::string name =
            std::to_string(c.keyBytes[0]) + " " + std::to_string(c.keyBytes[1]);
        auto setup = kLineSetup(c.unitSpeaks, {obdUnit(0x10)});
        setup.keyBytes = c.keyBytes;
        KLineCar car(carWith(std::move(setup)));
        // Stops the whole test at the first case whose open result disagrees, since the later
        // checks assume a link exists exactly when one was expected.
        ASSERT_EQ(car.open(), c.found != ObdProtocol::None) << name;
        EXPECT_EQ(car.keyBytes, c.keyBytes) << name;
        // A refused wake-up must not go on to send 01 00: the unit's request log stays empty.
        if (!car.link) {
            EXPECT_TRUE(car.sim.requests->of(0x10).empty()) << name;
            continue;
        }
        EXPECT_EQ(car.link->protocol(), c.found) << name;
        // Every K-line protocol found here asks one PID per request, unlike CAN links.
        EXPECT_EQ(car.link->pidsPerRequest(), 1u);
        EXPECT_EQ(car.units, std::vector<uint32_t>{0x10}) << name;
    }
}

// Appends the one-byte sum checksum used on the K-line, so tests can build sound or deliberately
// wrong frames.
Bytes withChecksum(Bytes message) {
    message.push_back(packetChecksum(message));
    return message;
}

// A unit at 0x33 scripted byte by byte: it wakes up with ISO 9141-2 key bytes,
// confirms with the complement of 0x33 only when told to, and answers every
// request with the same messages, as given to the last byte.
class RawObdUnit final : public sim::KLineUnit {
public:
    RawObdUnit(bool confirms, std::vector<Bytes> answer)
        : confirms_(confirms), answer_(std::move(answer)) {}
    uint8_t address() const override { return 0x33; }
    // serve runs once per wake-up: sync and key bytes, the tester's inverted key byte, the
    // optional address complement, then an answer loop until five seconds pass with no request.
    void serve(sim::KLineEndpoint& line) override {
        sim::KLineUnitTiming timing(line);
        // 0x55 is the sync byte and 08 08 the ISO 9141-2 key bytes, each sent 10 ms after the
        // last.
        for (uint8_t byte : {0x55, 0x08, 0x08}) {
            timing.pause(milliseconds(10));
            timing.transmit(byte);
        }
        // 0xF7 is 0x08 inverted; without it within 50 ms the unit drops the wake-up.
        if (timing.receiveWithin(milliseconds(50)) != 0xF7) return;
        if (confirms_) {
            timing.pause(milliseconds(30));
            // 0xCC is the inverted address 0x33; leaving it out lets the test check that the link
            // insists on it.
            timing.transmit(0xCC);
        }
        // The first request byte starts an answer; the inner loop swallows the rest of the
        // request, ending once no byte comes within 20 ms, before the scripted messages go out 30
        // ms apart.
        while (timing.receiveWithin(milliseconds(5000))) {
            while (timing.receiveWithin(milliseconds(20), {})) {
            }
            for (const Bytes& message : answer_) {
                timing.pause(milliseconds(30));
                for (uint8_t byte : message)
                    timing.transmit(byte);
            }
        }
    }

private:
    bool confirms_;
    std::vector<Bytes> answer_;
};

TEST(KLineObdWakeUp, TheUnitMustConfirmAndAnswer) {
    // The engine's answer to 01 00 with header 48 6B 10; dropping its last byte below yields a
    // frame whose checksum is gone.
    const Bytes supported = withChecksum({0x48, 0x6B, 0x10, 0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13});
    const struct {
        const char* name;
        bool confirms;
        std::vector<Bytes> answer;
        bool linked;
    } cases[] = {
        {"no complement of 0x33", false, {supported}, false},
        {"no answer to 01 00", true, {}, false},
        {"only a corrupt answer to 01 00",
         true,
         {Bytes(supported.begin(), supported.end() - 1)},
         false},
        {"confirmed and answered", true, {supported}, true},
    };
    for (const auto& c : cases) {
        KLineCar car(carWith(std::make_unique<RawObdUnit>(c.confirms, c.answer)));
        EXPECT_EQ(car.open(), c.linked) << c.name;
        // The key bytes are reported in every case, including the rejected ones, since they come
        // before the confirmation and the 01 00 check.
        EXPECT_EQ(car.keyBytes, (KeyBytes{0x08, 0x08})) << c.name;
    }
}

TEST(KLineObdExchange, RequestsGoOutWithTheProtocolsHeaderAndChecksum) {
    const struct {
        sim::ObdKLineProtocol protocol;
        Bytes onTheLine;
    } cases[] = {
        {sim::ObdKLineProtocol::Iso9141, {0x68, 0x6A, 0xF1, 0x01, 0x0C, 0xD0}},
        {sim::ObdKLineProtocol::Iso14230, {0xC2, 0x33, 0xF1, 0x01, 0x0C, 0xF3}},
    };
    for (const auto& c : cases) {
        KLineCar car(carWith(kLineSetup(c.protocol, {obdUnit(0x10)})));
        ASSERT_TRUE(car.open());
        Bytes sent;
        const Exchange answer = car.exchange({0x01, 0x0C}, &sent);
        EXPECT_EQ(sent, c.onTheLine);
        EXPECT_EQ(answer.status, ExchangeStatus::Answered);
        EXPECT_EQ(answer.messages, (std::vector<UnitMessage>{{0x10, {0x41, 0x0C, 0x1A, 0xF8}}}));
        EXPECT_TRUE(answer.problems.empty());
        // The 01 00 in the log is the one sent while opening the link, which confirms the unit
        // answers.
        EXPECT_EQ(car.sim.requests->of(0x10), (std::vector<Bytes>{{0x01, 0x00}, {0x01, 0x0C}}));
        // Eight bytes do not fit one message: nothing goes out.
        EXPECT_EQ(car.exchange(Bytes(8, 0x01), &sent).status, ExchangeStatus::SendFailed);
        // The sliced capture is empty, so the oversize request was refused before any byte was
        // written.
        EXPECT_TRUE(sent.empty());
    }
}

TEST(KLineObdExchange, TheUnitsIgnoreAnUnsoundRequest) {
    using sim::ObdKLineProtocol;
    const struct {
        const char* name;
        ObdKLineProtocol protocol;
        Bytes onTheLine;
    } cases[] = {
        {"wrong checksum", ObdKLineProtocol::Iso9141, {0x68, 0x6A, 0xF1, 0x01, 0x0C, 0xD1}},
        {"wrong header", ObdKLineProtocol::Iso9141, withChecksum({0x68, 0x6B, 0xF1, 0x01, 0x0C})},
        {"wrong checksum", ObdKLineProtocol::Iso14230, {0xC2, 0x33, 0xF1, 0x01, 0x0C, 0xF4}},
        {"wrong target", ObdKLineProtocol::Iso14230, withChecksum({0xC2, 0x10, 0xF1, 0x01, 0x0C})},
        {"cut short", ObdKLineProtocol::Iso14230, {0xC2, 0x33, 0xF1, 0x01, 0x0C}},
    };
    for (const auto& c : cases) {
        KLineCar car(carWith(kLineSetup(c.protocol, {obdUnit(0x10)})));
        ASSERT_TRUE(car.open()) << c.name;
        // The wait lets the link's own traffic settle before bytes are written straight to the
        // port, bypassing the link's framing.
        waitMs(100);
        for (uint8_t byte : c.onTheLine) {
            waitMs(6);
            // writeByteEcho returns 0 once the byte is written and its K-line echo read back
            // within 500 ms.
            ASSERT_EQ(writeByteEcho(car.sim.port, byte, 500), 0) << c.name;
        }
        // No byte within 500 ms means no unit answered the unsound frame.
        EXPECT_LT(car.sim.port.readByte(500), 0) << c.name;
        // Only the 01 00 from opening is logged: the unsound frame never reached the responder.
        EXPECT_EQ(car.sim.requests->of(0x10).size(), 1u) << c.name;
        // The same link still works afterwards, so the ignored frame left the line usable.
        EXPECT_EQ(car.exchange({0x01, 0x0C}).status, ExchangeStatus::Answered) << c.name;
    }
}

TEST(KLineObdExchange, EveryUnitsMessagesAreCollected) {
    const auto after = [](int ms) { return ProtocolDuration(milliseconds(ms)); };
    // Stored codes, three to a message; the engine answers 03 in two messages.
    const auto codes = [after](const Bytes& request) -> std::vector<sim::TimedMessage> {
        if (request == Bytes{0x03})
            return {{after(30), {0x43, 0x01, 0x33, 0x02, 0x44, 0x03, 0x55}},
                    {after(30), {0x43, 0x04, 0x66, 0x00, 0x00, 0x00, 0x00}}};
        return engineAnswers(request);
    };
    // Every message but the last is the response-pending reply 7F 01 78; the last is replaced by
    // the real engine speed answer.
    const auto answeringAfter = [after](std::vector<int> delays) {
        return [after, delays](const Bytes& request) -> std::vector<sim::TimedMessage> {
            if (request != Bytes{0x01, 0x0C}) return engineAnswers(request);
            std::vector<sim::TimedMessage> messages;
            for (int ms : delays)
                messages.push_back({after(ms), {0x7F, 0x01, 0x78}});
            messages.back().bytes = {0x41, 0x0C, 0x1A, 0xF8};
            return messages;
        };
    };
    const auto pendingOnly = [after](const Bytes& request) -> std::vector<sim::TimedMessage> {
        if (request != Bytes{0x01, 0x0C}) return engineAnswers(request);
        return {{after(30), {0x7F, 0x01, 0x78}}};
    };
    sim::ObdWireFaults secondMessageSpoilt;
    // Index 1 is the unit's second message overall: the first answered 01 00 while opening, so the
    // spoilt one answers 01 0C.
    secondMessageSpoilt.badChecksums = {1};  // the one after the answer to 01 00
    const UnitMessage engineSpeed{0x10, {0x41, 0x0C, 0x1A, 0xF8}};

    const struct {
        const char* name;
        std::vector<sim::ObdUnitSetup> units;
        Bytes request;
        ExchangeStatus status;
        std::vector<UnitMessage> messages;
        std::vector<TransportProblem> problems;
        // Cases that leave this at its default expect the unit or units to answer the follow-up 01
        // 00.
        bool lineStaysUp = true;
    } cases[] = {
        {"two units",
         {obdUnit(0x10), obdUnit(0x1A)},
         {0x01, 0x0C},
         ExchangeStatus::Answered,
         {engineSpeed, {0x1A, {0x41, 0x0C, 0x1A, 0xF8}}},
         {}},
        {"three codes per message",
         {obdUnit(0x10, codes)},
         {0x03},
         ExchangeStatus::Answered,
         {{0x10, {0x43, 0x01, 0x33, 0x02, 0x44, 0x03, 0x55}},
          {0x10, {0x43, 0x04, 0x66, 0x00, 0x00, 0x00, 0x00}}},
         {}},
        {"a checksum error",
         {obdUnit(0x10, engineAnswers, secondMessageSpoilt), obdUnit(0x1A)},
         {0x01, 0x0C},
         ExchangeStatus::Answered,
         {{0x1A, {0x41, 0x0C, 0x1A, 0xF8}}},
         {{0x10, TransportFault::ChecksumError}}},
        {"nothing but a checksum error",
         {obdUnit(0x10, engineAnswers, secondMessageSpoilt)},
         {0x01, 0x0C},
         ExchangeStatus::NoAnswer,
         {},
         {{0x10, TransportFault::ChecksumError}}},
        {"response pending twice",
         {obdUnit(0x10, answeringAfter({30, 4000, 4900}))},
         {0x01, 0x0C},
         ExchangeStatus::Answered,
         {engineSpeed},
         {}},
        // The units leave P3max after their last message, as the wait ends.
        {"response pending, then silence",
         {obdUnit(0x10, pendingOnly)},
         {0x01, 0x0C},
         ExchangeStatus::NoAnswer,
         {},
         {},
         false},
        {"slower than P2",
         {obdUnit(0x10, answeringAfter({100}))},
         {0x01, 0x0C},
         ExchangeStatus::NoAnswer,
         {},
         {}},
        {"a unit that has nothing to say",
         {obdUnit(0x10), obdUnit(0x1A)},
         {0x01, 0x0D},
         ExchangeStatus::NoAnswer,
         {},
         {}},
    };
    // The same cases run over both protocols, so collection, pending handling and timeouts must
    // agree regardless of framing.
    for (const auto& protocol : {sim::ObdKLineProtocol::Iso9141, sim::ObdKLineProtocol::Iso14230}) {
        for (const auto& c : cases) {
            const std::string name =
                std::string(c.name) +
                (protocol == sim::ObdKLineProtocol::Iso9141 ? " (9141)" : " (14230)");
            KLineCar car(carWith(kLineSetup(protocol, c.units)));
            ASSERT_TRUE(car.open()) << name;
            const Exchange answer = car.exchange(c.request);
            EXPECT_EQ(answer.status, c.status) << name;
            EXPECT_EQ(answer.messages, c.messages) << name;
            EXPECT_EQ(answer.problems, c.problems) << name;
            // Whatever came late or spoilt, the next request is answered as usual.
            const Exchange next = car.exchange({0x01, 0x00});
            // Counts one 01 00 answer per unit while the line is up; after pending-then-silence
            // the units have left, so none answer.
            EXPECT_EQ(next.messages.size(), c.lineStaysUp ? c.units.size() : 0) << name;
            EXPECT_TRUE(next.problems.empty()) << name;
        }
    }
}

TEST(KLineObdExchange, AMessageWithAWrongHeaderIsDropped) {
    const Bytes engine = withChecksum({0x48, 0x6B, 0x10, 0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13});
    // Same bytes with 6C as the second header byte and 11 as the source; the link drops it and
    // reports source 0x11 as malformed.
    const Bytes wrongHeader = withChecksum({0x48, 0x6C, 0x11, 0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13});
    // A three-byte header with no data; dropped and reported for source 0x12.
    const Bytes tooShort = withChecksum({0x48, 0x6B, 0x12});
    KLineCar car(carWith(
        std::make_unique<RawObdUnit>(true, std::vector<Bytes>{engine, wrongHeader, tooShort})));
    ASSERT_TRUE(car.open());
    // Opening saw all three messages, yet only the sound one's source became a unit.
    EXPECT_EQ(car.units, std::vector<uint32_t>{0x10});
    const Exchange answer = car.exchange({0x01, 0x00});
    EXPECT_EQ(answer.status, ExchangeStatus::Answered);
    EXPECT_EQ(answer.messages,
              (std::vector<UnitMessage>{{0x10, {0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13}}}));
    EXPECT_EQ(answer.problems,
              (std::vector<TransportProblem>{{0x11, TransportFault::MalformedMessage},
                                             {0x12, TransportFault::MalformedMessage}}));
    // Asked for the engine alone, the others' messages and problems stay out.
    const Exchange engineOnly = car.link->exchange(Bytes{0x01, 0x00}, 0x10);
    EXPECT_EQ(engineOnly.messages.size(), 1u);
    EXPECT_TRUE(engineOnly.problems.empty());
}

TEST(Iso14230MessageSize, ComesFromTheFormatByteOrTheLengthByte) {
    const struct {
        Bytes start;
        std::optional<size_t> size;
    } cases[] = {
        {{0x82}, 6},  // format, target, source, two data bytes, checksum
        {{0xC7, 0x33, 0xF1}, 11},
        {{0x80, 0xF1, 0x10}, std::nullopt},  // the length byte is still to come
        {{0x80, 0xF1, 0x10, 0x46}, 75},
        {{0x80, 0xF1, 0x10, 0x00}, 0},  // no data
        {{0x02}, 0},                    // no addresses
    };
    for (const auto& c : cases)
        EXPECT_EQ(iso14230MessageSize(c.start), c.size) << int(c.start[0]);
}

TEST(KLineObdKeepAlive, KeepsTheUnitsOnTheLine) {
    for (const bool keepAlive : {true, false}) {
        KLineCar car(carWith(kLineSetup(sim::ObdKLineProtocol::Iso9141, {obdUnit(0x10)})));
        ASSERT_TRUE(car.open());
        // Twelve seconds without a request of the program's own.
        for (int i = 0; i < 24; ++i) {
            // keepAlive is called every 500 ms and is expected to send nothing itself most of the
            // time, only when the P3max limit nears.
            waitMs(500);
            if (keepAlive) {
                EXPECT_TRUE(car.link->keepAlive()) << i;
            }
        }
        // Too late for a keep-alive without it: the units have left.
        if (!keepAlive) {
            EXPECT_FALSE(car.link->keepAlive());
        }
        EXPECT_EQ(car.exchange({0x01, 0x0C}).status,
                  keepAlive ? ExchangeStatus::Answered : ExchangeStatus::NoAnswer);
        // With it, 01 00 goes out each time P3max comes near (two or three
        // times in 12 s), not at every call.
        const size_t requests = car.sim.requests->of(0x10).size();
        // With keep-alive: the 01 00 from opening, two or three keep-alives and the 01 0C make 4
        // or 5; without it only the opening 01 00 reached the unit.
        EXPECT_GE(requests, keepAlive ? 4u : 1u);
        EXPECT_LE(requests, keepAlive ? 5u : 1u);
    }
}

}  // namespace
}  // namespace hd::obd
