/*
 * Checks KWP2000 framing on a scripted K-line that echoes what the tester writes. unitSends queues
 * the unit's answers with a one-byte additive checksum. The tests call testerPresent or
 * receiveMessage and compare the bytes written, the return codes and the answers stored in
 * session.kwpAnswers.
 */
#include "link/kwp2000/kwp2000_transport.h"

#include <gtest/gtest.h>

#include "support/scripted_lines.h"

namespace hd {
namespace {

using test::EchoingKLine;

class Kwp2000Transport : public ::testing::Test {
protected:
    void SetUp() override {
        // The scale set here is reset to 1 in TearDown, so it holds only for this fixture's tests.
        clock::setScale(1000);
        auto owned = std::make_unique<EchoingKLine>();
        line = owned.get();
        port.open(std::move(owned));
        // 0x10 is the unit address that goes into every request header.
        session.kwpTargetAddress = 0x10;
    }
    void TearDown() override { clock::setScale(1); }

    // A message from the unit with the checksum filled in (or spoiled).
    void unitSends(std::vector<uint8_t> message, bool badChecksum = false) {
        // The checksum is the sum of all message bytes modulo 256. XOR with 0x5A always changes
        // it, which makes the bad-checksum case fail.
        uint8_t sum = 0;
        for (uint8_t b : message)
            sum = static_cast<uint8_t>(sum + b);
        message.push_back(badChecksum ? static_cast<uint8_t>(sum ^ 0x5A) : sum);
        line->unitBytes.insert(line->unitBytes.end(), message.begin(), message.end());
    }

    LinkPort port;
    DiagSession session;
    EchoingKLine* line = nullptr;
};

TEST_F(Kwp2000Transport, TesterPresentGoesOutWithTheUnitsAddressAndChecksum) {
    unitSends({0x81, 0xF1, 0x10, 0x7E});
    EXPECT_EQ(testerPresent(port, session), 0);
    // The checksum byte is the sum of the four bytes before it modulo 256: 0x81 + 0x10 + 0xF1 +
    // 0x3E = 448, and 448 − 256 = 192 = 0xC0.
    EXPECT_EQ(line->written, (std::vector<uint8_t>{0x81, 0x10, 0xF1, 0x3E, 0xC0}));
}

TEST_F(Kwp2000Transport, TesterPresentResults) {
    const struct {
        const char* name;
        std::vector<uint8_t> answer;
        bool badChecksum;
        int result;
    } cases[] = {
        {"refused", {0x83, 0xF1, 0x10, 0x7F, 0x3E, 0x11}, false, 1},
        {"wrong checksum", {0x81, 0xF1, 0x10, 0x7E}, true, -3},
        {"nothing", {}, false, -3},
        // The length in a separate byte is not supported: the message is not valid.
        {"zero length", {0x80, 0xF1, 0x10, 0x01, 0x7E}, false, -3},
        {"cut short", {0x83, 0xF1, 0x10, 0x7E}, false, -3},
    };
    for (const auto& c : cases) {
        // Clearing the queue makes each case start with only its own answer. The "nothing" case
        // queues no bytes at all.
        line->unitBytes.clear();
        if (!c.answer.empty()) unitSends(c.answer, c.badChecksum);
        EXPECT_EQ(testerPresent(port, session), c.result) << c.name;
    }
}

TEST_F(Kwp2000Transport, AResponsePendingAnswerIsFollowedByAnotherWait) {
    unitSends({0x83, 0xF1, 0x10, 0x7F, 0x21, 0x78});
    unitSends({0x83, 0xF1, 0x10, 0x7F, 0x21, 0x78});
    // Addresses are not checked.
    unitSends({0x84, 0xF1, 0x33, 0x61, 0x01, 0x01, 0x64});
    ASSERT_TRUE(receiveMessage(port, session));
    const KwpMessage& answer = session.kwpAnswers[0];
    EXPECT_EQ(std::vector<uint8_t>(answer.data().begin(), answer.data().end()),
              (std::vector<uint8_t>{0x61, 0x01, 0x01, 0x64}));
}

TEST_F(Kwp2000Transport, AUnitThatAsksForTimeWithoutEndIsNoAnswer) {
    // The loop queues one pending answer more than kMaxPendingAnswers allows, so the real answer
    // after them is never read.
    for (int i = 0; i <= kMaxPendingAnswers; ++i)
        unitSends({0x83, 0xF1, 0x10, 0x7F, 0x21, 0x78});
    unitSends({0x82, 0xF1, 0x10, 0x61, 0x01});
    EXPECT_FALSE(receiveMessage(port, session));
}

TEST_F(Kwp2000Transport, TheLongestMessageFitsItsBuffer) {
    std::vector<uint8_t> message{0xBF, 0xF1, 0x10, 0x5A};
    // 3 header bytes and 63 data bytes: the low six bits of 0xBF give 63, the largest length the
    // format byte can carry.
    message.resize(3 + 63, 0x20);
    unitSends(message);
    ASSERT_TRUE(receiveMessage(port, session));
    EXPECT_EQ(session.kwpAnswers[0].dataLength, 63);
}

TEST_F(Kwp2000Transport, AMissingEchoFailsTheRequest) {
    // A line that swallows every byte: no echo ever comes.
    struct DeafLine final : test::ByteQueueBackend {
        // Writing nothing means no echo ever arrives, and testerPresent then returns -2.
        int write(std::span<const uint8_t>, RealTimePoint) override { return 0; }
    };
    port.open(std::make_unique<DeafLine>());
    EXPECT_EQ(testerPresent(port, session), -2);
}

}  // namespace
}  // namespace hd
