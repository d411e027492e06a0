// The tty backend on a pseudo-terminal that stands in for the interface: the
// bytes written to the terminal side have reached the interface once they are
// read from the other side.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "link/port/tty_backend.h"

namespace hd {
namespace {

class PseudoTerminal {
public:
    PseudoTerminal() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            path_ = ptsname(master_);
    }
    ~PseudoTerminal() {
        if (master_ >= 0) ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& path() const { return path_; }
    // The next byte that came across, or -1 when none came in a long time.
    int readByte() const {
        pollfd entry{master_, POLLIN, 0};
        uint8_t byte = 0;
        return poll(&entry, 1, 10'000) == 1 && ::read(master_, &byte, 1) == 1 ? byte : -1;
    }

private:
    int master_;
    std::string path_;
};

TEST(TtyBackend, DtrChangesFollowTheBytesWrittenBeforeThem) {
    PseudoTerminal interface;
    ASSERT_FALSE(interface.path().empty());
    // What the interface saw, in order. The driver holds the bytes written
    // until asked for its queue; each query sends one more across.
    std::string seen;
    int queued = 0;
    TtyLineControl line{[&](int) {
                            if (queued == 0) return 0;
                            char hex[4];
                            std::snprintf(hex, sizeof hex, "%02X ", interface.readByte());
                            seen += hex;
                            return --queued;
                        },
                        [&](int, bool active) {
                            seen += active ? "DTR1 " : "DTR0 ";
                            return true;
                        }};
    TtyBackend port(interface.path(), line);
    ASSERT_TRUE(port.open());
    const auto write = [&](std::initializer_list<uint8_t> bytes) {
        queued += static_cast<int>(bytes.size());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        ASSERT_EQ(port.write(std::span(bytes.begin(), bytes.size()), deadline), 0);
    };
    port.setDtr(false);
    write({0x01, 0x02, 0x03});
    port.setDtr(true);
    write({0x04});
    port.setDtr(false);
    EXPECT_EQ(seen, "DTR1 DTR0 01 02 03 DTR1 04 DTR0 ");
}

TEST(TtyBackend, DtrStaysWhenTheDriverNeverSendsTheBytes) {
    PseudoTerminal interface;
    int switches = 0;
    TtyBackend port(interface.path(), {[](int) { return 1; },
                                       [&](int, bool) {
                                           ++switches;
                                           return true;
                                       }});
    ASSERT_TRUE(port.open());
    EXPECT_FALSE(port.setDtr(false));  // after a bounded wait
    EXPECT_EQ(switches, 0);
}

}  // namespace
}  // namespace hd
