/*
 * Declares the port backend that reaches the interface through a serial device path, keeping the
 * path given at construction and the descriptor opened from it; destruction calls close().
 */
#pragma once
// The interface through the kernel's serial driver (ftdi_sio): /dev/ttyUSB0.

#include <string>

#include "link/port_backend.h"

namespace hd {

class TtyBackend final : public PortBackend {
public:
    explicit TtyBackend(std::string path) : path_(std::move(path)) {}
    ~TtyBackend() override { close(); }

    bool open() override;
    void close() override;
    int write(std::span<const uint8_t> bytes, RealTimePoint deadline) override;
    int readSome(std::span<uint8_t> buffer, RealTimePoint deadline) override;
    void purge() override;
    bool setDtr(bool active) override;

private:
    std::string path_;
    // Starts at -1, a value no open descriptor takes.
    int fd_ = -1;
};

}  // namespace hd
