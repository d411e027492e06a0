#include "link/kw1281/kw1281_transport.h"

#include <gtest/gtest.h>

#include <deque>

#include "link/port/transfer_result.h"

namespace hd {
namespace {

// The K-line as the tester sees it through the interface, with a unit that
// answers at once: every written byte comes back as its echo, followed by the
// unit's complement while `complementing` is on (optionally preceded by a wrong
// byte), or by the unit's next scripted byte otherwise.
class ScriptedKLine final : public PortBackend {
public:
    std::vector<uint8_t> written;
    std::deque<uint8_t> unitBytes;
    bool complementing = true;
    bool wrongComplementFirst = false;

    bool open() override { return true; }
    void close() override {}
    int write(std::span<const uint8_t> bytes, RealTimePoint) override {
        for (uint8_t b : bytes) {
            written.push_back(b);
            line_.push_back(b);
            // A complement of the end byte is left unread, as the tester never asks.
            if (!complementing) continue;
            if (wrongComplementFirst) line_.push_back(0x42);
            line_.push_back(static_cast<uint8_t>(~b));
        }
        return 0;
    }
    int readSome(std::span<uint8_t> buffer, RealTimePoint) override {
        if (line_.empty() && !unitBytes.empty()) {
            line_.push_back(unitBytes.front());
            unitBytes.pop_front();
        }
        if (line_.empty()) return -1;  // nothing more will come: fail at once
        buffer[0] = line_.front();
        line_.pop_front();
        return 1;
    }
    void purge() override {}
    bool setDtr(bool) override { return true; }

private:
    std::deque<uint8_t> line_;
};

class Kw1281Transport : public ::testing::Test {
protected:
    void SetUp() override {
        clock::setScale(1000);
        auto owned = std::make_unique<ScriptedKLine>();
        line = owned.get();
        port.open(std::move(owned));
    }
    void TearDown() override { clock::setScale(1); }

    ScriptedKLine* line = nullptr;
    LinkPort port;
    DiagSession session;
};

TEST_F(Kw1281Transport, TheCounterFollowsTheLastReceivedBlockAndWraps) {
    const struct {
        uint8_t lastCounter;
        std::vector<uint8_t> wire;
    } cases[] = {{0x2A, {0x03, 0x2B, 0x09, 0x03}}, {0xFF, {0x03, 0x00, 0x09, 0x03}}};
    for (const auto& c : cases) {
        line->written.clear();
        session.kw1281Block.bytes[0] = c.lastCounter;
        ASSERT_EQ(kw1281::sendBlock(port, Kw1281Block::make(kw1281_title::Acknowledge),
                                    session.kw1281Block.counter(), kw1281::kLeadMs),
                  0);
        EXPECT_EQ(line->written, c.wire);
    }
}

TEST_F(Kw1281Transport, AWrongByteBeforeTheComplementIsSkipped) {
    line->wrongComplementFirst = true;
    EXPECT_EQ(kw1281::sendBlock(port, Kw1281Block::make(0x29, {0x01}), 0x05, 200), 0);
    EXPECT_EQ(line->written, (std::vector<uint8_t>{0x04, 0x06, 0x29, 0x01, 0x03}));
}

TEST_F(Kw1281Transport, AByteNeverAcknowledgedFailsTheBlockAfterItsRetry) {
    line->complementing = false;
    EXPECT_EQ(kw1281::sendBlock(port, Kw1281Block::make(0x09), 0x00, 150), transfer::CouldNotStart);
    // The length byte went out twice, nothing after it.
    EXPECT_EQ(line->written, (std::vector<uint8_t>{0x03, 0x03}));
}

TEST_F(Kw1281Transport, AReceivedBlockIsAcknowledgedByteByByteButNotItsEnd) {
    line->complementing = false;
    line->unitBytes = {0x03, 0x2A, 0x09, 0x03};
    ASSERT_TRUE(kw1281::receiveBlock(port, session.kw1281Block));
    const Kw1281ReceivedBlock& block = session.kw1281Block;
    EXPECT_EQ(block.length, 3);
    EXPECT_EQ(block.counter(), 0x2A);
    EXPECT_EQ(block.title(), 0x09);
    EXPECT_TRUE(block.data().empty());
    EXPECT_EQ(block.endByte, 0x03);
    EXPECT_EQ(line->written, (std::vector<uint8_t>{0xFC, 0xD5, 0xF6}));
}

TEST_F(Kw1281Transport, ABlockCutShortTooShortOrNotEndingIn03IsNotReceived) {
    line->complementing = false;
    for (const std::deque<uint8_t>& bytes :
         {std::deque<uint8_t>{0x05, 0x01, 0xE7}, std::deque<uint8_t>{0x02, 0x01, 0x03},
          std::deque<uint8_t>{0x03, 0x01, 0x09, 0x55}}) {
        line->unitBytes = bytes;
        EXPECT_FALSE(kw1281::receiveBlock(port, session.kw1281Block));
    }
}

}  // namespace
}  // namespace hd
