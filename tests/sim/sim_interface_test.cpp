/*
 * Runs the tester side of a LinkPort against a SimInterface through SimPortBackend and checks the
 * K-line wake-up, echo, packet handling and CAN relaying. The fixture builds a vehicle with a
 * WakingUnit at address 17 and an AnsweringNode on the bus. It opens the port over that vehicle in
 * SetUp and releases the participant, port and interface in that order in TearDown. The tests
 * write command packets with DTR low and read answers or reports back. They rely on simulated time
 * so waits of seconds do not take real time.
 */
#include "sim/sim_interface.h"

#include <gtest/gtest.h>

#include <optional>

#include "link/port/interface_framing.h"
#include "link/port/transfer_result.h"
#include "sim/sim_port_backend.h"
#include "support/simulated_time.h"

namespace hd::sim {
namespace {

using std::chrono::milliseconds;

// Wakes up with the sync byte and the key bytes 01 8A, waits for the
// complement of the second key byte and answers it with 0xAB.
class WakingUnit final : public KLineUnit {
public:
    // Only a five-baud address carrying this address and correct parity starts serve.
    uint8_t address() const override { return 0x17; }
    void serve(KLineEndpoint& line) override {
        for (uint8_t b : {0x55, 0x01, 0x8A}) {
            line.pause(milliseconds(5));
            line.send(b);
        }
        // 0x75 is the bitwise complement of the key byte 0x8A. Any other byte, or no byte within
        // 500 ms, ends serve without an answer.
        if (line.receive(milliseconds(500)) == 0x75) line.send(0xAB);
    }
};

// Answers a frame on 0x200 with D0 on 0x201.
class AnsweringNode final : public CanNode {
public:
    // Frames on other identifiers get no answer, which gives an empty list.
    std::vector<TimedFrame> receive(const CanFrame& frame) override {
        if (frame.identifier != 0x200) return {};
        return {{milliseconds(5), CanFrame{0x201, 1, {0xD0}}}};
    }
};

class SimInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        tester.emplace();
        auto vehicle = std::make_unique<Vehicle>();
        vehicle->kLineUnits.push_back(std::make_unique<WakingUnit>());
        vehicle->canNodes.push_back(std::make_unique<AnsweringNode>());
        interface = std::make_shared<SimInterface>(std::move(vehicle));
        // ASSERT in SetUp stops the test body from running if the port cannot open on the
        // simulated backend.
        ASSERT_TRUE(port.open(std::make_unique<SimPortBackend>(interface)));
    }
    void TearDown() override {
        tester.reset();
        port.close();
        interface.reset();
    }
    // Sends the address as a one-byte FiveBaudAddress command and returns sendCommand's status,
    // where 0 means success.
    int sendAddress(uint8_t byte) {
        const uint8_t data[] = {byte};
        return sendCommand(port, makeCommand(command::FiveBaudAddress, data));
    }

    test::SimulatedTime simulated;
    // Held in an optional so each test gets a fresh participant in SetUp and TearDown can release
    // it before the port closes.
    std::optional<clock::Participant> tester;
    std::shared_ptr<SimInterface> interface;
    LinkPort port;
};

TEST_F(SimInterfaceTest, TheAddressedUnitWakesUpAndTheLineIsRelayedWithEcho) {
    ASSERT_EQ(sendAddress(0x97), 0);  // 0x17 with its odd-parity bit
    uint8_t keyBytes[3];
    ASSERT_EQ(port.readBytes(3, keyBytes, 4000), 0);
    EXPECT_EQ(keyBytes[0], 0x55);
    EXPECT_EQ(keyBytes[1], 0x01);
    EXPECT_EQ(keyBytes[2], 0x8A);
    // The byte sent comes back as an echo on the line, and writeByteEcho returns 0 only when that
    // echo arrives.
    EXPECT_EQ(writeByteEcho(port, 0x75, 500), 0);
    EXPECT_EQ(port.readByte(500), 0xAB);
}

TEST_F(SimInterfaceTest, NobodyAnswersAWrongParityAnUnknownAddressOrABadPacket) {
    // Each refused address is still accepted as a command (status 0). Only the three-second
    // silence that follows shows that no unit woke.
    EXPECT_EQ(sendAddress(0x17), 0);  // parity bit missing
    EXPECT_EQ(port.readByte(3000), transfer::TimedOut);
    EXPECT_EQ(sendAddress(0x01), 0);  // no unit at 0x01
    EXPECT_EQ(port.readByte(3000), transfer::TimedOut);

    port.setDtr(false);
    for (uint8_t b : {0x03, 0x04, 0x97, 0x00})
        port.writeByte(b, 500);  // wrong checksum
    port.setDtr(true);
    EXPECT_EQ(port.readByte(3000), transfer::TimedOut);
}

TEST_F(SimInterfaceTest, ACutOffPacketIsAbandonedAndTheNextOneIsUnderstood) {
    port.setDtr(false);
    for (uint8_t b : {0x07, 0x0E, 0x02})
        port.writeByte(b, 500);  // stops mid-packet
    // The pause lets the interface drop the partial packet before DTR is raised again. The next
    // address must then wake the unit, whose first byte is 0x55.
    waitMs(200);
    port.setDtr(true);
    ASSERT_EQ(sendAddress(0x97), 0);
    EXPECT_EQ(port.readByte(4000), 0x55);
}

TEST_F(SimInterfaceTest, CanFramesReachTheBusAndAnswersComeBackAsReports) {
    // The bytes are identifier 02 00, count 02 and data 01 C0. The answer report carries
    // identifier 02 01, count 1 and data D0, as the node's reply.
    const uint8_t frame[] = {0x02, 0x00, 0x02, 0x01, 0xC0};
    auto packet = makeCommand(command::CanFrame, frame);
    port.setDtr(false);
    ASSERT_EQ(transmitPacket(port, packet), 0);
    InterfacePacket report;
    ASSERT_EQ(receiveReport(port, report, 1000), ReportStatus::Received);
    EXPECT_EQ(report.code(), report::CanFrame);
    EXPECT_EQ(report.length(), 6);
    EXPECT_EQ(report.data(0), 0x02);
    EXPECT_EQ(report.data(1), 0x01);
    EXPECT_EQ(report.data(2), 1);
    EXPECT_EQ(report.data(3), 0xD0);

    // A frame whose count claims more data than is present is dropped, with no report within 200
    // ms.
    const uint8_t lying[] = {0x02, 0x00, 0x09, 0x01};  // count larger than the frame
    packet = makeCommand(command::CanFrame, lying);
    ASSERT_EQ(transmitPacket(port, packet), 0);
    EXPECT_EQ(receiveReport(port, report, 200), ReportStatus::None);
}

}  // namespace
}  // namespace hd::sim
