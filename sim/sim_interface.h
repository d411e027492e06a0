#pragma once
// The simulated diagnostic interface: the microcontroller between the serial
// line and the vehicle. While DTR is inactive it takes the bytes as command
// packets; while DTR is active it relays them to the K-line and sends back every
// K-line byte, our own echo included. Reports go back as packets of the same
// layout. It runs on a thread of its own, on protocol time.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <queue>
#include <span>
#include <thread>
#include <vector>

#include "link/port/clock.h"
#include "sim/vehicle.h"

namespace hd::sim {

class KLineSession;

class SimInterface {
public:
    explicit SimInterface(std::unique_ptr<Vehicle> vehicle);
    ~SimInterface();
    SimInterface(const SimInterface&) = delete;
    SimInterface& operator=(const SimInterface&) = delete;

    // The computer's side of the serial line.
    void hostWrite(std::span<const uint8_t> bytes);
    void hostSetDtr(bool active);
    // Discards the bytes not yet read by the computer.
    void hostPurge();
    // Waits until bytes are there or the deadline passes; returns how many were stored.
    size_t hostRead(std::span<uint8_t> buffer, RealTimePoint deadline);

    const Vehicle& vehicle() const { return *vehicle_; }

private:
    struct Input {
        enum class Kind { Byte, Dtr } kind;
        uint8_t value;
        ProtocolDuration at;  // when the computer wrote it
    };
    struct Timer {
        RealTimePoint due;
        uint64_t order;
        std::function<void()> action;
        bool operator>(const Timer& other) const {
            return due != other.due ? due > other.due : order > other.order;
        }
    };

    void run();
    void handleInput(const Input& input);
    void handleCommandByte(uint8_t byte);
    void handlePacket(std::span<const uint8_t> packet);
    void startFiveBaudAddress(uint8_t addressByte);
    void startSlowReading(uint16_t shortTimeMs);
    void transmitCanFrame(std::span<const uint8_t> data);
    void schedule(ProtocolDuration delay, std::function<void()> action);
    void endKLineSession();
    void relayToKLine(uint8_t byte, ProtocolDuration writtenAt);
    // Called from the interface and the unit threads whenever a byte is on the K-line.
    void markLineActivity();
    void sendReport(uint8_t code, std::span<const uint8_t> data);
    // Bytes to the computer: reports, relayed K-line bytes and echoes.
    void toHost(std::span<const uint8_t> bytes);
    friend class KLineSession;

    std::unique_ptr<Vehicle> vehicle_;

    std::mutex inputMutex_;
    clock::Condition inputReady_;
    std::deque<Input> inputs_;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
    uint64_t timerOrder_ = 0;
    bool stopping_ = false;

    std::mutex outputMutex_;
    clock::Condition outputReady_;
    std::deque<uint8_t> output_;
    unsigned reportsSent_ = 0;
    bool silent_ = false;

    // Interface thread state.
    bool dtrActive_ = true;
    std::vector<uint8_t> packet_;
    ProtocolDuration lastCommandByte_{};
    uint8_t lineConfiguration_ = 0;
    uint64_t slowGeneration_ = 0;  // reports of an ended procedure are dropped
    std::unique_ptr<KLineSession> kLine_;
    unsigned relayedBytes_ = 0;
    ProtocolDuration kLineFreeAt_{};
    // Protocol time of the last byte on the K-line; long ago at first.
    std::atomic<int64_t> lastLineActivityNs_{std::numeric_limits<int64_t>::min() / 2};

    std::thread thread_;
};

}  // namespace hd::sim
