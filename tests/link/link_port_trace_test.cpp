// The trace of a port shows what the device took: the DTR change of the open,
// the bytes written, and marked, what the device refused.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "link/port/link_port.h"
#include "link/port/trace.h"
#include "link/port/transfer_result.h"
#include "support/fake_backend.h"

namespace hd {
namespace {

// The lines of a trace without their time stamps.
std::vector<std::string> traceEntries(const std::string& text) {
    std::vector<std::string> entries;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t afterTime = line.find(' ', line.find('.'));
        entries.push_back(afterTime == std::string::npos ? line : line.substr(afterTime + 1));
    }
    return entries;
}

TEST(LinkPortTrace, ShowsWhatTheDeviceTookAndMarksWhatItRefused) {
    test::FakeBackendLog log;
    auto backend = std::make_unique<test::FakeBackend>(log);
    test::FakeBackend& device = *backend;
    std::ostringstream text;
    ByteTrace trace(text);
    LinkPort port;
    port.setTrace(&trace);
    ASSERT_TRUE(port.open(std::move(backend)));
    EXPECT_EQ(port.writeByte(0x03, 500), transfer::Ok);
    device.endWritesWith(transfer::Failed);
    EXPECT_EQ(port.writeByte(0x04, 500), transfer::Failed);
    device.endWritesWith(transfer::TimedOut);
    EXPECT_EQ(port.writeByte(0x05, 500), transfer::TimedOut);
    device.refuseDtr();
    port.setDtr(false);
    port.setTrace(nullptr);
    trace.flush();

    EXPECT_EQ(traceEntries(text.str()),
              (std::vector<std::string>{"DTR active", ">  03", ">! 04  (write failed)",
                                        ">! 05  (not written in time)", "DTR inactive (failed)"}))
        << text.str();
}

}  // namespace
}  // namespace hd
