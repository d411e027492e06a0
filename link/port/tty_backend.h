#pragma once
// The interface through the kernel's serial driver (ftdi_sio): /dev/ttyUSB0.

#include <functional>
#include <string>

#include "link/port/port_backend.h"

namespace hd {

// The two controls of a serial line that the driver offers by ioctl. A test
// stands in for them where a pseudo-terminal has no such line.
struct TtyLineControl {
    // Bytes written that the driver has not yet sent, or -1 on an error.
    std::function<int(int fd)> queuedOutput;
    // Sets (true) or clears DTR; false on an error.
    std::function<bool(int fd, bool active)> setDtr;

    static TtyLineControl kernel();
};

class TtyBackend final : public PortBackend {
public:
    explicit TtyBackend(std::string path, TtyLineControl line = TtyLineControl::kernel())
        : path_(std::move(path)), line_(std::move(line)) {}
    ~TtyBackend() override { close(); }

    bool open() override;
    void close() override;
    int write(std::span<const uint8_t> bytes, RealTimePoint deadline) override;
    int readSome(std::span<uint8_t> buffer, RealTimePoint deadline) override;
    void purge() override;
    // Waits until the driver has sent the bytes written before it: the
    // interface would take a command packet that DTR overtook as K-line bytes.
    bool setDtr(bool active) override;
    // The device path, with the latency timer of a USB serial chip whose
    // driver shows it.
    PortDescription describe() const override;
    std::string openFailure() const override { return openFailure_; }

private:
    bool drainOutput(RealTimePoint deadline) const;
    // Closes the device and keeps `reason` for openFailure; false.
    bool failOpen(const std::string& reason);

    std::string path_;
    TtyLineControl line_;
    int fd_ = -1;
    std::string openFailure_;
};

}  // namespace hd
