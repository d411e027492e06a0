#pragma once
// Waiting on a file descriptor (tty or socket) until a real deadline.

#include "link/port/clock.h"

namespace hd {

// True when fd is ready for the events (POLLIN, POLLOUT) before the deadline.
bool waitForFd(int fd, short events, RealTimePoint deadline);

// Writes all bytes to a non-blocking descriptor (tty or socket) before the
// deadline: 0, -2 on an error (a peer that closed the connection included; no
// signal is raised), -3 when the deadline passed.
int writeAllFd(int fd, const uint8_t* data, size_t size, RealTimePoint deadline);

}  // namespace hd
