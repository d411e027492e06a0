#include "link/port/tty_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "link/port/fd_io.h"
#include "link/port/transfer_result.h"

namespace hd {
namespace {

// A command packet of the interface leaves in well under a millisecond at
// 115200 baud; a driver that holds bytes this long has lost the device.
constexpr auto kDrainTimeout = std::chrono::milliseconds(500);
// About the time of one byte on the line.
constexpr auto kDrainPoll = std::chrono::microseconds(100);

}  // namespace

TtyLineControl TtyLineControl::kernel() {
    return {[](int fd) {
                int queued = 0;
                return ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : -1;
            },
            [](int fd, bool active) {
                int dtr = TIOCM_DTR;
                return ioctl(fd, active ? TIOCMBIS : TIOCMBIC, &dtr) == 0;
            }};
}

bool TtyBackend::open() {
    close();
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return failOpen(std::strerror(errno));
    openFailure_.clear();
    termios settings{};
    if (tcgetattr(fd_, &settings) != 0) {
        // A device that opens but has no line settings (/dev/null, a file).
        return failOpen(errno == ENOTTY ? "not a serial port" : std::strerror(errno));
    }
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB | PARENB);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    if (tcsetattr(fd_, TCSANOW, &settings) != 0)
        return failOpen(std::string("cannot set 115200 8N1: ") + std::strerror(errno));
    int rts = TIOCM_RTS;
    ioctl(fd_, TIOCMBIC, &rts);
    setDtr(true);
    return true;
}

bool TtyBackend::failOpen(const std::string& reason) {
    openFailure_ = path_ + ": " + reason;
    close();
    return false;
}

PortDescription TtyBackend::describe() const {
    PortDescription description{"tty", path_, {}, {}};
    // The kernel's FTDI driver shows the chip's latency timer beside the device.
    std::error_code error;
    const auto device = std::filesystem::canonical(path_, error).filename();
    std::ifstream latency("/sys/class/tty" / device / "device/latency_timer");
    int ms = 0;
    if (!error && latency >> ms) description.latencyTimerMs = ms;
    return description;
}

void TtyBackend::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int TtyBackend::write(std::span<const uint8_t> bytes, RealTimePoint deadline) {
    if (fd_ < 0) return transfer::CouldNotStart;
    return writeAllFd(fd_, bytes.data(), bytes.size(), deadline);
}

int TtyBackend::readSome(std::span<uint8_t> buffer, RealTimePoint deadline) {
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
        // A tty that reports readable but yields nothing has gone (unplugged).
        if (n == 0 && waitForFd(fd_, POLLIN, std::chrono::steady_clock::now())) return -1;
        if (!waitForFd(fd_, POLLIN, deadline)) return 0;
    }
}

void TtyBackend::purge() {
    if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

bool TtyBackend::drainOutput(RealTimePoint deadline) const {
    // tcdrain would wait without a limit on a device that stopped sending.
    for (;;) {
        const int queued = line_.queuedOutput(fd_);
        if (queued <= 0) return queued == 0;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kDrainPoll);
    }
}

bool TtyBackend::setDtr(bool active) {
    return fd_ >= 0 && drainOutput(std::chrono::steady_clock::now() + kDrainTimeout) &&
           line_.setDtr(fd_, active);
}

}  // namespace hd
