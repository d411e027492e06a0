/*
 * Checks the TP 2.0 transport functions. sendTpMessage splits a request into CAN frames and waits
 * for the unit's acknowledgements. receiveTpMessages joins answer frames into the
 * session.kwpAnswers slots and acknowledges them. receiveCanFrame turns one report into a frame,
 * and openChannel, setChannelParameters and channelTest set up the channel. A ScriptedCanBus owned
 * by the port records each sent frame and answers it through a script; tests may also queue
 * reports before the call. The fixture fills in the channel as the parameter exchange would and
 * runs protocol time 1000 times faster.
 */
#include "link/kwp2000/tp20_transport.h"

#include <gtest/gtest.h>

#include "support/scripted_lines.h"

namespace hd {
namespace {

using test::canReport;
using test::ScriptedCanBus;
using Reports = std::vector<std::vector<uint8_t>>;

// The tester sends on kToUnit and the unit answers on kFromUnit; open stores both in the channel.
constexpr uint32_t kToUnit = 0x740;
constexpr uint32_t kFromUnit = 0x300;

std::vector<uint8_t> fromUnit(std::initializer_list<uint8_t> data) {
    return canReport(kFromUnit, data);
}

// Frames with first byte 0x0n or 0x1n ask for an acknowledgement. 0x2n frames do not, and 0x40 and
// above carry other opcodes.
bool wantsAcknowledgement(const CanFrame& frame) {
    return frame.count > 0 && frame.data[0] < 0x40 && !(frame.data[0] & 0x20);
}

uint8_t readyFor(const CanFrame& frame) {
    // The acknowledgement names the next sequence number modulo 16: frame 0x10 gets 0xB1, and
    // frame 0x1F gets 0xB0.
    return static_cast<uint8_t>(0xB0 + ((frame.data[0] + 1) & 0x0F));
}

// The frames of one answer message as a unit sends them: two length bytes
// (high first), then the data, seven bytes a frame from sequence number
// `sequence` on, an acknowledgement asked for after `blockSize` frames and
// after the last.
Reports answerFrames(std::vector<uint8_t> data, uint8_t& sequence, uint8_t lengthHigh = 0x00,
                     size_t blockSize = 15, std::optional<size_t> announced = {}) {
    // The low length byte is announced or the real size, cut to eight bits, so a test can make it
    // disagree with the data.
    std::vector<uint8_t> payload{lengthHigh, static_cast<uint8_t>(announced.value_or(data.size()))};
    payload.insert(payload.end(), data.begin(), data.end());
    Reports reports;
    size_t inBlock = 0;
    // With 8 data bytes the payload is 10 bytes: a 7-byte frame with opcode 0x20, then a 3-byte
    // last frame with opcode 0x11 when sequence starts at 0. The sequence carries on through the
    // caller's variable.
    for (size_t at = 0; at < payload.size(); at += 7) {
        const size_t count = std::min<size_t>(7, payload.size() - at);
        const bool last = at + count == payload.size();
        const bool ack = last || ++inBlock == blockSize;
        if (ack) inBlock = 0;
        const uint8_t opcode = static_cast<uint8_t>((sequence++ & 0x0F) | (last  ? 0x10
                                                                           : ack ? 0x00
                                                                                 : 0x20));
        std::vector<uint8_t> frame{static_cast<uint8_t>(kFromUnit >> 8),
                                   static_cast<uint8_t>(kFromUnit), static_cast<uint8_t>(count + 1),
                                   opcode};
        frame.insert(frame.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
                     payload.begin() + static_cast<std::ptrdiff_t>(at + count));
        // The leading count is the frame size plus two, which counts 0xF1, the frame and the
        // appended checksum.
        std::vector<uint8_t> report{static_cast<uint8_t>(frame.size() + 2), 0xF1};
        report.insert(report.end(), frame.begin(), frame.end());
        report.push_back(packetChecksum(report));
        reports.push_back(report);
    }
    return reports;
}

class Tp20Transport : public ::testing::Test {
protected:
    // The clock scale is shared by all code, so TearDown sets it back after each test.
    void SetUp() override { clock::setScale(1000); }
    void TearDown() override { clock::setScale(1); }

    // A channel to a scripted unit, agreed as after the parameter exchange.
    void open(ScriptedCanBus::Script script) {
        // The port takes ownership of the bus, and the fixture keeps a raw pointer only to read
        // what was sent. Sequence 0 makes a first frame carry opcode 0x10 or 0x20.
        auto owned = std::make_unique<ScriptedCanBus>(std::move(script));
        bus = owned.get();
        port.open(std::move(owned));
        TpChannel& channel = session.canChannel;
        channel.transmitIdentifier = kToUnit;
        channel.receiveIdentifier = kFromUnit;
        channel.unitBlockSize = 0x0F;
        channel.notReadyWaitMs = 100;
        channel.transmitSequenceCounter = 0;
    }
    // A unit that acknowledges every frame that asks for it, and nothing else.
    void openAcknowledging() {
        open([](const CanFrame& frame) {
            return wantsAcknowledgement(frame) ? Reports{fromUnit({readyFor(frame)})} : Reports{};
        });
    }
    // Lists the first byte, the opcode with its sequence number, of each frame sent.
    std::vector<uint8_t> opcodesSent() const {
        std::vector<uint8_t> opcodes;
        for (const CanFrame& frame : bus->sent)
            opcodes.push_back(frame.data[0]);
        return opcodes;
    }
    const KwpMessage& slot(size_t i) const { return session.kwpAnswers[i]; }
    std::vector<uint8_t> slotData(size_t i) const {
        return {slot(i).data().begin(), slot(i).data().end()};
    }

    LinkPort port;
    DiagSession session;
    ScriptedCanBus* bus = nullptr;
};

TEST_F(Tp20Transport, ATwoByteRequestGoesOutAsOneFrame) {
    openAcknowledging();
    ASSERT_EQ(sendTpMessage(port, session, KwpMessage::request({0x1A, 0x9B}), 0), 0);
    ASSERT_EQ(bus->sent.size(), 1u);
    // One last frame with sequence 0 (0x10) carries the two length bytes, then the two request
    // bytes.
    EXPECT_EQ(bus->sent[0], (CanFrame{kToUnit, 5, {0x10, 0x00, 0x02, 0x1A, 0x9B}}));
}

TEST_F(Tp20Transport, ASixByteRequestTakesTwoFramesAndOnlyTheLastAsksForAnAcknowledgement) {
    openAcknowledging();
    // From sequence 3, the first frame holds the length bytes and five data bytes without asking
    // for an acknowledgement (0x23). The last byte follows as 0x14.
    session.canChannel.transmitSequenceCounter = 3;
    ASSERT_EQ(
        sendTpMessage(port, session, KwpMessage::request({0x31, 0xB9, 0x01, 0x03, 0x01, 0x2C}), 0),
        0);
    ASSERT_EQ(bus->sent.size(), 2u);
    EXPECT_EQ(bus->sent[0],
              (CanFrame{kToUnit, 8, {0x23, 0x00, 0x06, 0x31, 0xB9, 0x01, 0x03, 0x01}}));
    EXPECT_EQ(bus->sent[1], (CanFrame{kToUnit, 2, {0x14, 0x2C}}));
}

TEST_F(Tp20Transport, TheUnitsBlockSizeTellsWhenAnAcknowledgementIsDue) {
    openAcknowledging();
    session.canChannel.unitBlockSize = 2;
    session.canChannel.transmitSequenceCounter = 14;
    std::vector<uint8_t> data(26, 0x55);
    data[0] = 0x3B;
    ASSERT_EQ(sendTpMessage(port, session, KwpMessage::request(data), 0), 0);
    // 28 payload bytes: four frames, sequence numbers wrapping after 15; the
    // second and the last wait for the unit.
    EXPECT_EQ(opcodesSent(), (std::vector<uint8_t>{0x2E, 0x0F, 0x20, 0x11}));
}

// Each entry in answers is the unit's reply to one sending of the 0x10 frame; later sendings get
// nothing. Silence or three not-ready replies lead to three sends, a disconnect from the tester
// and -3. A break from the unit is echoed and the wait goes on, while a disconnect from the unit
// is echoed and gives 2.
TEST_F(Tp20Transport, WaitingForTheAcknowledgement) {
    const struct {
        const char* name;
        std::vector<Reports> answers;  // to the first, second ... sending of the frame
        int result;
        std::vector<uint8_t> opcodes;  // what the tester sent
    } cases[] = {
        {"ready", {{fromUnit({0xB1})}}, 0, {0x10}},
        {"silent: three sends, then disconnect", {}, -3, {0x10, 0x10, 0x10, 0xA8}},
        {"not ready twice",
         {{fromUnit({0x91})}, {fromUnit({0x91})}, {fromUnit({0xB1})}},
         0,
         {0x10, 0x10, 0x10}},
        {"not ready three times",
         {{fromUnit({0x91})}, {fromUnit({0x91})}, {fromUnit({0x91})}},
         -3,
         {0x10, 0x10, 0x10, 0xA8}},
        {"break, answered, then ready", {{fromUnit({0xA4}), fromUnit({0xB1})}}, 0, {0x10, 0xA4}},
        {"disconnect", {{fromUnit({0xA8})}}, 2, {0x10, 0xA8}},
        {"skips other units, channel tests and data",
         {{canReport(0x5A0, {0xB1}), fromUnit({0xA3}), fromUnit({0x10, 0x00}), fromUnit({0xB1})}},
         0,
         {0x10}},
    };
    for (const auto& c : cases) {
        size_t sends = 0;
        // The script counts only sendings of the request frame, so the tester's own 0xA4 or 0xA8
        // frames take no answer from the list.
        open([&](const CanFrame& frame) {
            if (frame.data[0] != 0x10 || sends >= c.answers.size()) return Reports{};
            return c.answers[sends++];
        });
        EXPECT_EQ(sendTpMessage(port, session, KwpMessage::request({0x3E}), 0), c.result) << c.name;
        EXPECT_EQ(opcodesSent(), c.opcodes) << c.name;
    }
}

TEST_F(Tp20Transport, AResponsePendingMessageIsAcknowledgedAndTheAnswerFollows) {
    uint8_t sequence = 0;
    // The shared sequence puts the pending message on sequence 0 and the answer on 1 and 2. The
    // script releases the answer only when the tester acknowledges the pending message with 0xB1.
    const Reports pending = answerFrames({0x7F, 0x1A, 0x78}, sequence);
    const Reports answer = answerFrames({0x5A, 0x9B, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35}, sequence);
    open([&](const CanFrame& frame) { return frame.data[0] == 0xB1 ? answer : Reports{}; });
    for (const auto& report : pending)
        bus->queue(report);
    ASSERT_EQ(receiveTpMessages(port, session, 0x5A), 0);
    EXPECT_EQ(slotData(0), (std::vector<uint8_t>{0x5A, 0x9B, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35}));
    // bytes[0] is 0x80 plus the stored data length (8 here), and bytes[1] is the message's high
    // length byte.
    EXPECT_EQ(slot(0).bytes[0], 0x88);
    EXPECT_EQ(slot(0).bytes[1], 0x00);
    // Both messages were acknowledged: after sequence numbers 0 and 2.
    EXPECT_EQ(opcodesSent(), (std::vector<uint8_t>{0xB1, 0xB3}));
}

TEST_F(Tp20Transport, AnAnswerSplitIntoMessagesFillsTheSlotsInOrder) {
    uint8_t sequence = 0;
    Reports all;
    // A high length byte of 0x80 on the first two parts makes the receiver wait for another
    // message; the third has 0x00 and ends the answer.
    for (const auto& part : {answerFrames({0x58, 0x03, 0x01, 0x02, 0x03}, sequence, 0x80),
                             answerFrames({0x58, 0x03, 0x04, 0x05, 0x06}, sequence, 0x80),
                             answerFrames({0x58, 0x03, 0x07, 0x08, 0x09}, sequence)})
        all.insert(all.end(), part.begin(), part.end());
    openAcknowledging();
    for (const auto& report : all)
        bus->queue(report);
    ASSERT_EQ(receiveTpMessages(port, session, 0x58), 0);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(slot(i).bytes[1], i < 2 ? 0x80 : 0x00) << i;
        EXPECT_EQ(slot(i).dataLength, 5) << i;
        EXPECT_EQ(slot(i).data()[2], 1 + 3 * i) << i;
    }
    // Only three messages came, so the fourth slot stays empty.
    EXPECT_EQ(slot(3).dataLength, 0);
}

TEST_F(Tp20Transport, AcknowledgementsCountModulo16WhateverTheBlockSize) {
    // Sixteen frames, an acknowledgement asked for after the twelfth (sequence
    // 0x0B) and after the last (0x0F), from a unit whose own block size is 8.
    uint8_t sequence = 0;
    std::vector<uint8_t> data(108, 0x41);
    data[0] = 0x61;
    // 108 data bytes make a 110-byte payload: fifteen full frames plus a 5-byte sixteenth frame.
    const Reports frames = answerFrames(data, sequence, 0x00, 12);
    openAcknowledging();
    session.canChannel.unitBlockSize = 8;
    for (const auto& report : frames)
        bus->queue(report);
    ASSERT_EQ(receiveTpMessages(port, session, 0x61), 0);
    // Sequence 0x0B is acknowledged with 0xBC and sequence 0x0F with 0xB0. The unit's block size
    // of 8 plays no part in receiving.
    EXPECT_EQ(opcodesSent(), (std::vector<uint8_t>{0xBC, 0xB0}));
    EXPECT_EQ(slot(0).dataLength, 108);
}

TEST_F(Tp20Transport, AnswersNeverWriteOutsideTheirSlots) {
    // The stored length is the least of the bytes carried, the length byte and kMaxAnswerData;
    // bytes[0] records it as 0x80 plus that length. Carrying no data at all gives result 1.
    const struct {
        const char* name;
        size_t carried;
        std::optional<size_t> announced;
        size_t stored;
    } cases[] = {
        {"longer than a slot", 200, {}, KwpMessage::kMaxAnswerData},
        {"length byte above what came", 10, 20, 10},
        {"length byte below what came", 30, 12, 12},
        {"no data at all", 0, {}, 0},
    };
    for (const auto& c : cases) {
        uint8_t sequence = 0;
        std::vector<uint8_t> data(c.carried, 0x20);
        // The first data byte is the answer service that receiveTpMessages is told to expect.
        if (!data.empty()) data[0] = 0x5A;
        const Reports frames = answerFrames(data, sequence, 0x00, 15, c.announced);
        openAcknowledging();
        for (const auto& report : frames)
            bus->queue(report);
        const int result = receiveTpMessages(port, session, 0x5A);
        EXPECT_EQ(slot(0).dataLength, c.stored) << c.name;
        EXPECT_EQ(slot(0).bytes[0], 0x80 + c.stored) << c.name;
        EXPECT_EQ(result, c.carried == 0 ? 1 : 0) << c.name;
    }
}

TEST_F(Tp20Transport, MoreMessagesThanSlotsKeepTheLastInTheLastSlot) {
    uint8_t sequence = 0;
    Reports all;
    for (uint8_t part = 0; part < 15; ++part) {
        // Messages 0 to 13 have the 0x80 high byte and the fifteenth ends the answer. Slots 0 to 9
        // take the first ten messages, and slot 10, the last, ends up holding message 14.
        const auto frames = answerFrames({0x5A, part, part}, sequence, part < 14 ? 0x80 : 0x00);
        all.insert(all.end(), frames.begin(), frames.end());
    }
    openAcknowledging();
    for (const auto& report : all)
        bus->queue(report);
    ASSERT_EQ(receiveTpMessages(port, session, 0x5A), 0);
    EXPECT_EQ(slot(9).data()[1], 9);
    EXPECT_EQ(slot(10).data()[1], 14);
    EXPECT_EQ(slot(10).bytes[1], 0x00);
}

TEST_F(Tp20Transport, AMessageLongerThanAnyLengthByteAllowsIsNoAnswer) {
    openAcknowledging();
    // 40 frames of seven bytes without a last frame.
    for (uint8_t i = 0; i < 40; ++i)
        bus->queue(
            fromUnit({static_cast<uint8_t>(0x20 | (i & 0x0F)), 0x00, 0xFF, 0x5A, 1, 2, 3, 4}));
    // Frames keep coming with no last frame until the bytes outgrow any length the two length
    // bytes allow, and the receive gives up with -3.
    EXPECT_EQ(receiveTpMessages(port, session, 0x5A), -3);
}

TEST_F(Tp20Transport, WhileReceivingTheUnitMayTestBreakOrCloseTheChannel) {
    const struct {
        uint8_t opcode;
        int result;
        CanFrame answer;
    } cases[] = {
        {0xA4, 3, {kToUnit, 1, {0xA4}}},
        {0xA8, 2, {kToUnit, 1, {0xA8}}},
        {0xA3, -3, {kToUnit, 6, {0xA1, 0x0F, 0x64, 0x9C, 0x0A, 0x9C}}},
    };
    for (const auto& c : cases) {
        openAcknowledging();
        bus->queue(fromUnit({c.opcode}));
        EXPECT_EQ(receiveTpMessages(port, session, 0x5A), c.result);
        ASSERT_EQ(bus->sent.size(), 1u);
        EXPECT_EQ(bus->sent[0], c.answer);
    }
}

TEST_F(Tp20Transport, ABrokenReportIsNoFrame) {
    const struct {
        const char* name;
        std::vector<uint8_t> report;
    } cases[] = {
        {"count above 8", {0x0E, 0xF1, 0x03, 0x00, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"count above what the report holds", {0x08, 0xF1, 0x03, 0x00, 0x05, 1, 2, 3}},
        {"no count", {0x04, 0xF1, 0x03, 0x00}},
        {"another report", {0x05, 0xF5, 0x04, 0x02, 0x07}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> report = c.report;
        report.push_back(packetChecksum(report));
        open([](const CanFrame&) { return Reports{}; });
        bus->queue(report);
        EXPECT_FALSE(receiveCanFrame(port, session, 100)) << c.name;
    }
    open([](const CanFrame&) { return Reports{}; });
    bus->queue(canReport(0x300, {0xA1, 0x0F}));
    const auto frame = receiveCanFrame(port, session, 100);
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, (CanFrame{0x300, 2, {0xA1, 0x0F}}));
    // An accepted frame is also kept in the channel as lastReceivedFrame.
    EXPECT_EQ(session.canChannel.lastReceivedFrame, *frame);
}

TEST_F(Tp20Transport, ChannelSetUpAndParametersSkipOtherUnitsFrames) {
    // Each step's real reply is preceded by frames from other identifiers, so each step must pass
    // them over and take only the one it waits for.
    open([](const CanFrame& frame) {
        if (frame.identifier == 0x200)
            return Reports{canReport(0x5A0, {0x01}), canReport(0x300, {0x00}),
                           canReport(0x21F, {0x00, 0xD0, 0x00, 0x03, 0x40, 0x07, 0x01})};
        if (frame.data[0] == 0xA0)
            return Reports{canReport(0x5A0, {0xA1}),
                           fromUnit({0xA1, 0x08, 0x8A, 0xFF, 0x4A, 0xFF})};
        return Reports{canReport(0x21F, {0xA1}), fromUnit({0xA3})};
    });
    session.controlUnitAddress = 0x19;
    // The receive identifier is cleared so the check after openChannel shows that openChannel
    // itself set it.
    session.canChannel.receiveIdentifier = 0;
    ASSERT_EQ(openChannel(port, session, 0x19), 0);
    // The set-up frame asks the gateway (destination 1F) to send on 0x300.
    EXPECT_EQ(bus->sent[0], (CanFrame{0x200, 7, {0x1F, 0xC0, 0x00, 0x10, 0x00, 0x03, 0x01}}));
    EXPECT_EQ(session.canChannel.transmitIdentifier, 0x740u);
    EXPECT_EQ(session.canChannel.receiveIdentifier, 0x300u);
    ASSERT_EQ(setChannelParameters(port, session), 0);
    EXPECT_EQ(bus->sent[1], (CanFrame{0x740, 6, {0xA0, 0x0F, 0x8A, 0xFF, 0x32, 0xFF}}));
    // Block size and wait time come from the unit's parameter reply; its 0x8A timing byte gives
    // 100 ms, as decodeTimingByte shows below.
    EXPECT_EQ(session.canChannel.unitBlockSize, 8);
    EXPECT_EQ(session.canChannel.notReadyWaitMs, 100u);
    session.canSendDelay = 0;
    EXPECT_EQ(channelTest(port, session), 0);
    EXPECT_EQ(bus->sent[2], (CanFrame{0x740, 1, {0xA3}}));
}

TEST_F(Tp20Transport, ChannelSetUpResults) {
    const struct {
        const char* name;
        Reports answer;
        int result;
    } cases[] = {
        {"refused", {canReport(0x201, {0x00, 0xD8, 0x00, 0x03, 0x40, 0x07, 0x01})}, 1},
        {"invalid transmit identifier",
         {canReport(0x201, {0x00, 0xD0, 0x00, 0x03, 0x40, 0x17, 0x01})},
         2},
        {"too short for the identifier", {canReport(0x201, {0x00, 0xD0, 0x00})}, 2},
        {"only other units", {canReport(0x202, {0x00, 0xD0, 0x00, 0x03, 0x40, 0x07, 0x01})}, -3},
    };
    for (const auto& c : cases) {
        open([&](const CanFrame&) { return c.answer; });
        EXPECT_EQ(openChannel(port, session, 0x01), c.result) << c.name;
    }
}

TEST(Tp20Tables, TimingBytesAndAddresses) {
    // The top two bits pick the unit and the low six bits count it. 0x8A is 10 × 10 ms, 0xC5 is 5
    // × 100 ms, and 0x09 is 0.9 ms, which truncates to 0.
    EXPECT_EQ(decodeTimingByte(0x32), 5u);   // 50 x 0.1 ms
    EXPECT_EQ(decodeTimingByte(0x4A), 10u);  // 10 x 1 ms
    EXPECT_EQ(decodeTimingByte(0x8A), 100u);
    EXPECT_EQ(decodeTimingByte(0xC5), 500u);
    EXPECT_EQ(decodeTimingByte(0x09), 0u);
    const Tp20Addresses gateway = tp20Addresses(0x19);
    EXPECT_EQ(gateway.setupIdentifier, 0x200u);
    EXPECT_EQ(gateway.receiveIdentifier, 0x300u);
    EXPECT_EQ(gateway.destination, 0x1F);
    const Tp20Addresses special = tp20Addresses(0x9A);
    EXPECT_EQ(special.setupIdentifier, 0x202u);
    EXPECT_EQ(special.receiveIdentifier, 0x3CAu);
    EXPECT_EQ(special.destination, 0x05);
    // Addresses without a table entry come back as zero, and 0x0A gets destination 0 as well.
    const Tp20Addresses unknown = tp20Addresses(0x80);
    EXPECT_EQ(unknown.setupIdentifier, 0u);
    EXPECT_EQ(unknown.destination, 0);
    EXPECT_EQ(tp20Addresses(0x0A).destination, 0);
}

}  // namespace
}  // namespace hd
