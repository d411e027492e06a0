#pragma once
// The interface's FTDI chip through libftdi1, opened by its USB description.

#include <string>

#include "link/port_backend.h"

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

private:
    bool openMatchingDevice();

    std::string description_;
    ftdi_context* context_ = nullptr;
    bool opened_ = false;
};

}  // namespace hd
