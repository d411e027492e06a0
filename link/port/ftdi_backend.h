#pragma once
// The interface's FTDI chip through libftdi1, opened by its USB description.

#include <string>

#include "link/port/port_backend.h"

struct ftdi_context;

namespace hd {

class FtdiBackend final : public PortBackend {
public:
    // An empty description opens the first FTDI device found.
    explicit FtdiBackend(std::string description) : description_(std::move(description)) {}
    ~FtdiBackend() override { close(); }

    bool open() override;
    void close() override;
    int write(std::span<const uint8_t> bytes, RealTimePoint deadline) override;
    int readSome(std::span<uint8_t> buffer, RealTimePoint deadline) override;
    void purge() override;
    bool setDtr(bool active) override;
    // The opened device's description and serial number, and the latency timer
    // read back from the chip.
    PortDescription describe() const override;
    std::string openFailure() const override { return openFailure_; }

private:
    bool openMatchingDevice();

    std::string description_;
    ftdi_context* context_ = nullptr;
    bool opened_ = false;
    std::string openedDescription_;
    std::string openedSerial_;
    std::string openFailure_;
};

}  // namespace hd
