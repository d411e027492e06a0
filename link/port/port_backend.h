#pragma once
// One way of reaching the diagnostic interface: the FTDI device through libftdi,
// a kernel tty, a network serial port (RFC 2217) or the simulated interface.
// All of them open at 115200 baud 8N1 without flow control, DTR active and RTS
// inactive. Time-outs are given as real deadlines on the monotonic clock, on
// simulated time as simulated instants (clock::realNow).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "link/port/clock.h"

namespace hd {

// What the interface's self-test reports about the device behind a port.
struct PortDescription {
    std::string backend;                // "usb", "tty", "rfc2217", "demo"
    std::string device;                 // USB description, device path, HOST:PORT, vehicle profile
    std::string serialNumber;           // of a USB device
    std::optional<int> latencyTimerMs;  // of the FTDI chip, as read back
};

class PortBackend {
public:
    virtual ~PortBackend() = default;

    virtual bool open() = 0;
    virtual void close() = 0;

    // Writes all bytes before the deadline: 0, -1 (refused), -2 (failed) or
    // -3 (not written in time).
    virtual int write(std::span<const uint8_t> bytes, RealTimePoint deadline) = 0;

    // Waits until at least one byte has arrived or the deadline has passed and
    // stores up to buffer.size() bytes. Returns the number stored (0 when none
    // came in time) or -1 when the device failed.
    virtual int readSome(std::span<uint8_t> buffer, RealTimePoint deadline) = 0;

    // Discards what the device holds in both directions.
    virtual void purge() = 0;

    // Switches DTR, in order with the bytes written before it.
    virtual bool setDtr(bool active) = 0;

    // The device, for the self-test.
    virtual PortDescription describe() const { return {}; }
    // Why the last open() failed, for a person; empty when nothing more is
    // known than that it failed.
    virtual std::string openFailure() const { return {}; }
};

}  // namespace hd
