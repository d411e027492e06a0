// The RFC 2217 client against an independent server: pyserial's PortManager.

#include <gtest/gtest.h>

#include "link/port/transfer_result.h"
#include "ports/port_factory.h"
#include "support/child_process.h"
#include "support/cutting_proxy.h"

namespace hd {
namespace {

using test::ChildProcess;

// Runs the server script named by RFC2217_REFERENCE_SERVER under python3, with any extra arguments
// appended, such as {"--close-after", "3"}.
ChildProcess referenceServer(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{"/usr/bin/python3", RFC2217_REFERENCE_SERVER};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return ChildProcess(argv);
}

std::string address(ChildProcess& server) {
    return "rfc2217://127.0.0.1:" + std::to_string(test::portFromLine(server.readLine()));
}

TEST(Rfc2217Client, SettingsDataAndDtrReachTheServerInOrder) {
    auto server = referenceServer();
    LinkPort port;
    ASSERT_TRUE(openLinkPort(port, address(server)));
    EXPECT_EQ(port.writeByte(0x01, 500), 0);
    port.setDtr(false);
    EXPECT_EQ(port.writeByte(0xFF, 500), 0);  // the Telnet escape byte itself
    EXPECT_EQ(port.writeByte(0x02, 500), 0);
    port.setDtr(true);
    uint8_t echo[3];
    // The server echoes the data, so all three bytes come back; 0xFF arrives once, not doubled.
    ASSERT_EQ(port.readBytes(3, echo, 2000), 0);
    EXPECT_EQ(echo[0], 0x01);
    EXPECT_EQ(echo[1], 0xFF);
    EXPECT_EQ(echo[2], 0x02);
    port.purge();
    // After purge no echoed byte is left, so the read times out instead of returning data.
    EXPECT_EQ(port.readByte(100), transfer::TimedOut);
    port.close();

    // After close the server's log is complete and can be read to the end.
    std::string log = server.readRest();
    EXPECT_NE(log.find("CONFIG 115200 8 N 1"), std::string::npos) << log;
    const std::vector<std::string> order{"DTR 1",   "DATA 01", "DTR 0", "DATA FF",
                                         "DATA 02", "DTR 1",   "PURGE"};
    size_t at = log.find("DATA 01");
    ASSERT_NE(at, std::string::npos) << log;
    // The search is anchored to the last "DTR 1" before the first data, since opening the port may
    // log earlier events. Each later event is then looked for after the end of the one before it,
    // so the second "DTR 1" must be a separate entry.
    at = log.rfind("DTR 1", at);
    for (const auto& event : order) {
        at = log.find(event, at);
        ASSERT_NE(at, std::string::npos) << event << " missing in order in:\n" << log;
        at += event.size();
    }
}

TEST(Rfc2217Client, APeerThatClosesMidSequenceFailsTheReadCleanly) {
    auto server = referenceServer({"--close-after", "3"});  // 'A', then IAC SB cut off
    LinkPort port;
    ASSERT_TRUE(openLinkPort(port, address(server)));
    EXPECT_EQ(port.readByte(2000), 0x41);
    // The peer closed partway through a sequence, so the read reports Failed rather than TimedOut.
    EXPECT_EQ(port.readByte(2000), transfer::Failed);
}

TEST(Rfc2217Client, WritesToAPeerThatHasGoneFailWithoutASignal) {
    // Closed at once after accept, and reset after the opening negotiation.
    for (const long cut : {0L, 1L}) {
        test::CuttingProxy peer({.cutAfterClientBytes = cut});
        LinkPort port;
        ASSERT_TRUE(openLinkPort(port, peer.address())) << cut;
        // The dead peer already shows on reading, before any write is tried.
        EXPECT_EQ(port.readByte(2000), transfer::Failed) << cut;
        // The first write after the close may still be taken by the kernel;
        // a later one meets the reset.
        int written = transfer::Ok;
        // Up to 100 rounds of DTR, purge and write go to the dead connection until a write reports
        // Failed. The test process must keep running through every one of these calls.
        for (int i = 0; i < 100 && written == transfer::Ok; ++i) {
            port.setDtr(false);
            port.purge();
            written = port.writeByte(0x55, 500);
        }
        EXPECT_EQ(written, transfer::Failed) << cut;
    }
}

}  // namespace
}  // namespace hd
