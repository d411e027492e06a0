#include "link/port/fd_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "link/port/transfer_result.h"

namespace hd {

namespace {

// One write that raises no SIGPIPE: a socket whose peer has gone fails with
// EPIPE or ECONNRESET like any other broken device. A tty never raises it.
ssize_t writeSome(int fd, const uint8_t* data, size_t size) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n >= 0 || errno != ENOTSOCK) return n;
    return ::write(fd, data, size);
}

}  // namespace

bool waitForFd(int fd, short events, RealTimePoint deadline) {
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        const auto ns = std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
        timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                         static_cast<long>(ns % 1'000'000'000)};
        pollfd entry{fd, events, 0};
        const int n = ppoll(&entry, 1, &timeout, nullptr);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

int writeAllFd(int fd, const uint8_t* data, size_t size, RealTimePoint deadline) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = writeSome(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return transfer::Failed;
        if (!waitForFd(fd, POLLOUT, deadline)) return transfer::TimedOut;
    }
    return transfer::Ok;
}

}  // namespace hd
