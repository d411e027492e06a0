#pragma once
// A port backend that passes everything to another one and keeps a copy of
// the bytes written, so a test can see what the program sent.

#include <memory>
#include <mutex>
#include <vector>

#include "link/port/port_backend.h"

namespace hd::test {

class RecordingBackend final : public PortBackend {
public:
    explicit RecordingBackend(std::unique_ptr<PortBackend> inner) : inner_(std::move(inner)) {}

    std::vector<uint8_t> written() const {
        std::lock_guard lock(mutex_);
        return written_;
    }

    bool open() override { return inner_->open(); }
    void close() override { inner_->close(); }
    int write(std::span<const uint8_t> bytes, RealTimePoint deadline) override {
        {
            std::lock_guard lock(mutex_);
            written_.insert(written_.end(), bytes.begin(), bytes.end());
        }
        return inner_->write(bytes, deadline);
    }
    int readSome(std::span<uint8_t> buffer, RealTimePoint deadline) override {
        return inner_->readSome(buffer, deadline);
    }
    void purge() override { inner_->purge(); }
    bool setDtr(bool active) override { return inner_->setDtr(active); }

private:
    std::unique_ptr<PortBackend> inner_;
    mutable std::mutex mutex_;
    std::vector<uint8_t> written_;
};

// The CAN frames in a stream of command packets (a CAN session sends nothing else).
inline std::vector<std::vector<uint8_t>> canFramesIn(const std::vector<uint8_t>& packets) {
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at < packets.size() && at + packets[at] < packets.size();
         at += packets[at] + 1u) {
        const size_t length = packets[at];
        if (length >= 5 && packets[at + 1] == 0x0E)
            frames.emplace_back(packets.begin() + static_cast<std::ptrdiff_t>(at + 5),
                                packets.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    return frames;
}

}  // namespace hd::test
