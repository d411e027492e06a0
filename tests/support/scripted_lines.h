#pragma once
// The interface as the tester sees it, with a scripted unit behind it that
// answers at once. Reads hand out one byte at a time, so nothing the tester has
// not asked for sits in its buffer when it purges before its next packet; when
// nothing is waiting a read fails at once (the script has no more to say).

#include <deque>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "link/port/interface_framing.h"
#include "link/port/port_backend.h"
#include "record/can_frame.h"

namespace hd::test {

// Hands out queued bytes one at a time; a read with none waiting fails.
class ByteQueueBackend : public PortBackend {
public:
    std::deque<uint8_t> incoming;

    bool open() override { return true; }
    void close() override {}
    int readSome(std::span<uint8_t> buffer, RealTimePoint) override {
        if (incoming.empty() || buffer.empty()) return -1;
        buffer[0] = incoming.front();
        incoming.pop_front();
        return 1;
    }
    void purge() override {}
    bool setDtr(bool) override { return true; }
};

// The K-line relayed by the interface: each byte written comes back as its
// echo; after the echoes, the unit's bytes.
class EchoingKLine final : public ByteQueueBackend {
public:
    std::vector<uint8_t> written;
    std::deque<uint8_t> unitBytes;

    int write(std::span<const uint8_t> bytes, RealTimePoint) override {
        written.insert(written.end(), bytes.begin(), bytes.end());
        incoming.insert(incoming.end(), bytes.begin(), bytes.end());
        return 0;
    }
    int readSome(std::span<uint8_t> buffer, RealTimePoint deadline) override {
        if (incoming.empty() && !unitBytes.empty()) {
            incoming.push_back(unitBytes.front());
            unitBytes.pop_front();
        }
        return ByteQueueBackend::readSome(buffer, deadline);
    }
};

// A 0xF1 report of one received CAN frame, as the interface sends it.
inline std::vector<uint8_t> canReport(uint32_t identifier, std::initializer_list<uint8_t> data) {
    std::vector<uint8_t> report{static_cast<uint8_t>(data.size() + 5), report::CanFrame,
                                static_cast<uint8_t>(identifier >> 8),
                                static_cast<uint8_t>(identifier),
                                static_cast<uint8_t>(data.size())};
    report.reserve(report.size() + data.size() + 1);  // keeps gcc 12's bounds check quiet at -O2
    for (uint8_t b : data)
        report.push_back(b);
    report.push_back(packetChecksum(report));
    return report;
}

// The CAN session: every frame the tester transmits (command 0x0E) goes to the
// script, whose report packets are queued for the tester.
class ScriptedCanBus final : public ByteQueueBackend {
public:
    using Script = std::function<std::vector<std::vector<uint8_t>>(const CanFrame&)>;

    explicit ScriptedCanBus(Script script) : script_(std::move(script)) {}

    std::vector<CanFrame> sent;
    // Reports to hand out before anything is sent (the unit speaks first).
    void queue(const std::vector<uint8_t>& report) {
        incoming.insert(incoming.end(), report.begin(), report.end());
    }

    int write(std::span<const uint8_t> bytes, RealTimePoint) override {
        for (uint8_t byte : bytes) {
            packet_.push_back(byte);
            if (packet_.size() == size_t{packet_[0]} + 1) transmitted();
        }
        return 0;
    }

private:
    void transmitted() {
        // L, 0x0E, identifier high, low, count, data, checksum.
        if (packet_.size() >= 6 && packet_[1] == command::CanFrame) {
            CanFrame frame;
            frame.identifier = static_cast<uint32_t>(packet_[2] << 8 | packet_[3]);
            frame.count = packet_[4];
            std::copy_n(packet_.begin() + 5, std::min<size_t>(frame.count, 8), frame.data.begin());
            sent.push_back(frame);
            for (const auto& report : script_(frame))
                queue(report);
        }
        packet_.clear();
    }

    Script script_;
    std::vector<uint8_t> packet_;
};

}  // namespace hd::test
