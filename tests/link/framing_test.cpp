/*
 * Checks how LinkPort and the framing helpers turn packets into bytes on a fake backend and back
 * again: strobed commands, CAN frames, received reports, echoed single bytes and raw reads. Each
 * test either writes through port and compares what the FakeBackend recorded in log, or queues
 * bytes on fake for the port to read. The expected bytes show the packet layout. A length byte
 * counts everything after it, then come a code, the data, and a checksum equal to the low byte of
 * the sum of all bytes before it.
 */
#include "link/port/interface_framing.h"

#include <gtest/gtest.h>

#include "link/port/transfer_result.h"
#include "support/fake_backend.h"

namespace hd {
namespace {

using test::FakeBackend;
using test::FakeBackendLog;

class FramingTest : public ::testing::Test {
protected:
    // Clearing log after open leaves each test only its own traffic; fake keeps a raw pointer to
    // the backend after its ownership moves into port, so tests can still queue bytes or switch
    // its behaviour.
    void SetUp() override {
        auto backend = std::make_unique<FakeBackend>(log);
        fake = backend.get();
        ASSERT_TRUE(port.open(std::move(backend)));
        log.entries.clear();
    }
    FakeBackendLog log;
    FakeBackend* fake = nullptr;
    // Members are destroyed in reverse order, so port goes before the log that the backend writes
    // to.
    LinkPort port;
};

TEST_F(FramingTest, CommandsGoOutUnderTheDtrStrobeWithTheirChecksum) {
    const uint8_t address[] = {0x01};
    EXPECT_EQ(sendCommand(port, makeCommand(command::FiveBaudAddress, address)), 0);
    EXPECT_EQ(sendCommand(port, makeCommand(command::SlowCodesClear)), 0);
    // Each command gets its own DTR0, PURGE ... DTR1 bracket; in 03 04 01 08 the length 3 counts
    // code, address and checksum, and 08 = 03 + 04 + 01.
    const std::vector<std::string> expected{"DTR0", "PURGE", "03", "04", "01", "08",  "DTR1",
                                            "DTR0", "PURGE", "02", "0C", "0E", "DTR1"};
    EXPECT_EQ(log.entries, expected);
}

TEST_F(FramingTest, CanFramesGoOutWithoutTheStrobe) {
    const uint8_t frame[] = {0x02, 0x00, 0x02, 0xA3, 0x10};
    auto packet = makeCommand(command::CanFrame, frame);
    EXPECT_EQ(transmitPacket(port, packet), 0);
    // 0x07 counts the six bytes after it; 0xCC is (07 + 0E + 02 + 00 + 02 + A3 + 10) mod 256 =
    // 0x1CC mod 256.
    const std::vector<uint8_t> expected{0x07, 0x0E, 0x02, 0x00, 0x02, 0xA3, 0x10, 0xCC};
    EXPECT_EQ(log.written, expected);
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "DTR0"), 0);
}

TEST_F(FramingTest, AReportWithItsChecksumIsStored) {
    // Length 5 covers code F5, three data bytes and the checksum 07, which is (05 + F5 + 04 + 02 +
    // 07) mod 256.
    fake->queue({0x05, 0xF5, 0x04, 0x02, 0x07, 0x07});
    InterfacePacket report;
    ASSERT_EQ(receiveReport(port, report, 100), ReportStatus::Received);
    EXPECT_EQ(report.code(), 0xF5);
    EXPECT_EQ(report.data(0), 0x04);
    EXPECT_EQ(report.data(1), 0x02);
    EXPECT_EQ(report.data(2), 0x07);
    EXPECT_EQ(report.bytes[InterfacePacket::kChecksumSlot], 0x07);
}

TEST_F(FramingTest, BadReportsAreDroppedAndTheStreamStaysInStep) {
    // Wrong checksum; lengths 0 and 1, which leave no room for a code; then a good report.
    fake->queue(
        {0x05, 0xF5, 0x04, 0x02, 0x07, 0x08, 0x00, 0x01, 0x01, 0x04, 0xF5, 0x06, 0x00, 0xFF});
    InterfacePacket report;
    EXPECT_EQ(receiveReport(port, report, 50), ReportStatus::Corrupt);
    EXPECT_EQ(receiveReport(port, report, 50), ReportStatus::Corrupt);
    EXPECT_EQ(receiveReport(port, report, 50), ReportStatus::Corrupt);
    EXPECT_EQ(receiveReport(port, report, 50), ReportStatus::Received);
    EXPECT_EQ(report.data(0), 0x06);
}

TEST_F(FramingTest, TruncatedAndOversizedReportsEndWithoutOverrun) {
    fake->queue({0x05, 0xF5, 0x04});  // the rest never comes
    InterfacePacket report;
    // Bytes that stop arriving give None, not Corrupt, and leave the partial report in the port,
    // which the purge then discards.
    EXPECT_EQ(receiveReport(port, report, 50), ReportStatus::None);
    port.purge();  // as before every command: the cut-off bytes go

    std::vector<uint8_t> longest{0xFF, 0xF1};
    // 256 bytes: length 0xFF, code F1, 253 bytes of AA and a checksum over the first 255, the
    // largest report a one-byte length allows.
    longest.resize(256, 0xAA);  // length byte, 254 code and data bytes, checksum
    longest.back() = packetChecksum(std::span(longest).first(255));
    fake->queue(longest);
    ASSERT_EQ(receiveReport(port, report, 50), ReportStatus::Received);
    EXPECT_EQ(report.length(), 0xFF);
}

TEST_F(FramingTest, ATransparentByteWithoutEchoIsMinusTwo) {
    // Without an echo the write fails; after echoWrites the backend hands each written byte back,
    // and the same call succeeds.
    EXPECT_EQ(writeByteEcho(port, 0x75, 500), transfer::Failed);
    fake->echoWrites();
    EXPECT_EQ(writeByteEcho(port, 0x75, 500), transfer::Ok);
}

TEST_F(FramingTest, AReadWhoseBytesNeverComeTimesOutAndKeepsWhatCameForTheNextRead) {
    fake->queue({0x55});
    uint8_t bytes[3];
    // Only one of three bytes arrives, so the read times out, yet 0x55 stays buffered: the next
    // read returns 0x55, 0x01, 0x8A.
    EXPECT_EQ(port.readBytes(3, bytes, 20), transfer::TimedOut);
    fake->queue({0x01, 0x8A});
    ASSERT_EQ(port.readBytes(3, bytes, 20), transfer::Ok);
    EXPECT_EQ(bytes[0], 0x55);
    EXPECT_EQ(bytes[2], 0x8A);
}

TEST_F(FramingTest, ADeviceThatFailsGivesMinusTwo) {
    // A backend whose reads fail gives Failed from readByte and None rather than Corrupt from
    // receiveReport.
    fake->failReads();
    EXPECT_EQ(port.readByte(20), transfer::Failed);
    InterfacePacket report;
    EXPECT_EQ(receiveReport(port, report, 20), ReportStatus::None);
}

}  // namespace
}  // namespace hd
