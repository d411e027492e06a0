#include "sim/sim_interface.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "link/port/interface_framing.h"

namespace hd::sim {
namespace {

using std::chrono::milliseconds;

// Ten bits at 5 baud.
constexpr milliseconds kFiveBaudDuration{2000};
// A command packet whose bytes stop for this long is abandoned.
constexpr milliseconds kPacketGap{100};
// A unit's pause sleeps until this close to its end (protocol time) and spins
// the rest: precise at real speed, and little spinning on a fast test clock,
// where the processors are better left to the tester.
constexpr std::chrono::microseconds kSpinMargin{250};

bool hasOddParity(uint8_t byte) {
    return std::popcount(byte) % 2 == 1;
}

}  // namespace

// The K-line between the interface and one unit, from the 5-baud address until
// the next connection: the unit's serve() runs on its own thread.
class KLineSession final : public KLineEndpoint {
public:
    KLineSession(SimInterface& owner, KLineUnit& unit, ProtocolDuration idleBeforeAddress)
        : owner_(owner), idleBeforeAddress_(idleBeforeAddress) {
        thread_ = clock::startParticipant([this, &unit] { unit.serve(*this); });
    }
    ~KLineSession() override {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notifyAll();
        thread_.join();
    }

    void fromTester(uint8_t byte, ProtocolDuration arrival) {
        {
            std::lock_guard lock(mutex_);
            received_.push_back({byte, arrival});
        }
        changed_.notifyAll();
    }

    std::optional<uint8_t> receive(ProtocolDuration timeout) override {
        std::unique_lock lock(mutex_);
        changed_.waitUntil(lock, clock::realDeadlineAfter(timeout),
                           [this] { return closed_ || !received_.empty(); });
        if (closed_ || received_.empty()) return std::nullopt;
        const auto [byte, arrival] = received_.front();
        received_.pop_front();
        lastArrival_ = arrival;
        return byte;
    }

    ProtocolDuration lastReceivedAt() const override {
        std::lock_guard lock(mutex_);
        return lastArrival_;
    }

    void send(uint8_t byte) override {
        if (closed()) return;
        const uint8_t data[] = {byte};
        owner_.markLineActivity();
        owner_.toHost(data);
    }

    bool pause(ProtocolDuration duration) override {
        // Sleeping to just before the end and spinning the rest keeps the
        // unit's byte timing to a few microseconds.
        const RealTimePoint end = clock::realDeadlineAfter(duration);
        {
            std::unique_lock lock(mutex_);
            if (changed_.waitUntil(lock, end - clock::toReal(kSpinMargin),
                                   [this] { return closed_; }))
                return false;
        }
        clock::sleepUntilPrecise(end);
        return !closed();
    }

    bool closed() const override {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    ProtocolDuration idleBeforeAddress() const override { return idleBeforeAddress_; }

private:
    SimInterface& owner_;
    const ProtocolDuration idleBeforeAddress_;
    mutable std::mutex mutex_;
    clock::Condition changed_;
    struct ReceivedByte {
        uint8_t byte;
        ProtocolDuration arrival;
    };
    std::deque<ReceivedByte> received_;
    ProtocolDuration lastArrival_{};
    bool closed_ = false;
    std::thread thread_;
};

SimInterface::SimInterface(std::unique_ptr<Vehicle> vehicle) : vehicle_(std::move(vehicle)) {
    thread_ = clock::startParticipant([this] { run(); });
}

SimInterface::~SimInterface() {
    {
        std::lock_guard lock(inputMutex_);
        stopping_ = true;
    }
    inputReady_.notifyAll();
    thread_.join();
    kLine_.reset();
}

void SimInterface::hostWrite(std::span<const uint8_t> bytes) {
    {
        std::lock_guard lock(inputMutex_);
        for (uint8_t b : bytes)
            inputs_.push_back({Input::Kind::Byte, b, clock::now()});
    }
    inputReady_.notifyAll();
}

void SimInterface::hostSetDtr(bool active) {
    {
        std::lock_guard lock(inputMutex_);
        inputs_.push_back({Input::Kind::Dtr, static_cast<uint8_t>(active), clock::now()});
    }
    inputReady_.notifyAll();
}

void SimInterface::hostPurge() {
    std::lock_guard lock(outputMutex_);
    output_.clear();
}

size_t SimInterface::hostRead(std::span<uint8_t> buffer, RealTimePoint deadline) {
    std::unique_lock lock(outputMutex_);
    outputReady_.waitUntil(lock, deadline, [this] { return !output_.empty(); });
    const size_t count = std::min(buffer.size(), output_.size());
    std::copy_n(output_.begin(), count, buffer.begin());
    output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

void SimInterface::toHost(std::span<const uint8_t> bytes) {
    {
        std::lock_guard lock(outputMutex_);
        if (silent_) return;
        output_.insert(output_.end(), bytes.begin(), bytes.end());
    }
    outputReady_.notifyAll();
}

void SimInterface::run() {
    std::unique_lock lock(inputMutex_);
    while (!stopping_) {
        if (!inputs_.empty()) {
            const Input input = inputs_.front();
            inputs_.pop_front();
            lock.unlock();
            handleInput(input);
            lock.lock();
        } else if (!timers_.empty() && timers_.top().due <= clock::realNow()) {
            auto action = timers_.top().action;
            timers_.pop();
            lock.unlock();
            action();
            lock.lock();
        } else {
            // Timers are only added on this thread, so the next one cannot move.
            inputReady_.waitUntil(lock, timers_.empty() ? RealTimePoint::max() : timers_.top().due,
                                  [this] { return stopping_ || !inputs_.empty(); });
        }
    }
}

void SimInterface::schedule(ProtocolDuration delay, std::function<void()> action) {
    std::lock_guard lock(inputMutex_);
    timers_.push({clock::realDeadlineAfter(delay), timerOrder_++, std::move(action)});
}

void SimInterface::handleInput(const Input& input) {
    if (input.kind == Input::Kind::Dtr) {
        dtrActive_ = input.value != 0;
        packet_.clear();
        return;
    }
    if (!dtrActive_) {
        handleCommandByte(input.value);
        return;
    }
    relayToKLine(input.value, input.at);
}

void SimInterface::relayToKLine(uint8_t byte, ProtocolDuration writtenAt) {
    // The byte goes out on the K-line, where the interface hears it again (the
    // echo) and the unit, if one is connected, receives it: both once its ten
    // bits have gone out, after the bytes before it. The unit learns when that
    // was, so that its answer keeps its timing however late its thread wakes.
    const InterfaceFaults& faults = vehicle_->interfaceFaults;
    const bool echo = !faults.dropEchoes.contains(relayedBytes_++);
    const bool echoAtOnce = echo && faults.echoDelay.count() == 0;
    kLineFreeAt_ = std::max(kLineFreeAt_, writtenAt) + kKLineByteTime;
    const ProtocolDuration arrival = kLineFreeAt_;
    const uint8_t data[] = {byte};
    schedule(arrival - clock::now(), [this, data, echoAtOnce, arrival] {
        markLineActivity();
        if (echoAtOnce) toHost(data);
        if (kLine_) kLine_->fromTester(data[0], arrival);
    });
    if (echo && !echoAtOnce)
        schedule(arrival + faults.echoDelay - clock::now(), [this, data] { toHost(data); });
}

void SimInterface::markLineActivity() {
    lastLineActivityNs_ = clock::now().count();
}

void SimInterface::handleCommandByte(uint8_t byte) {
    const ProtocolDuration now = clock::now();
    if (!packet_.empty() && now - lastCommandByte_ > kPacketGap) packet_.clear();
    lastCommandByte_ = now;
    packet_.push_back(byte);
    // Length L counts the bytes before the checksum; the packet is L + 1 bytes.
    if (packet_.size() < static_cast<size_t>(packet_[0]) + 1) return;
    const std::vector<uint8_t> packet = std::move(packet_);
    packet_.clear();
    handlePacket(packet);
}

void SimInterface::handlePacket(std::span<const uint8_t> packet) {
    const size_t length = packet[0];
    // A packet without a code, or with a wrong sum, is not a command.
    if (length < 2 || packetChecksum(packet.first(length)) != packet[length]) return;
    const std::span<const uint8_t> data = packet.subspan(2, length - 2);
    switch (packet[1]) {
        case command::FiveBaudAddress:
            if (data.size() == 1) startFiveBaudAddress(data[0]);
            break;
        case command::LineConfiguration:
            if (data.size() != 1) break;
            lineConfiguration_ = data[0];
            endKLineSession();
            ++slowGeneration_;
            if (vehicle_->blinkCodeUnit) vehicle_->blinkCodeUnit->restart();
            break;
        case command::SlowCodesRead:
            if (data.size() == 2) startSlowReading(static_cast<uint16_t>(data[0] << 8 | data[1]));
            break;
        case command::SlowCodesClear:
            ++slowGeneration_;
            if (vehicle_->blinkCodeUnit) vehicle_->blinkCodeUnit->clear();
            break;
        case command::SlowCodesEnd:
            ++slowGeneration_;
            break;
        case command::CanFrame:
            transmitCanFrame(data);
            break;
        default:
            break;
    }
}

void SimInterface::endKLineSession() {
    kLine_.reset();
}

void SimInterface::startFiveBaudAddress(uint8_t addressByte) {
    endKLineSession();
    // The address leaves at 5 baud; the unit it names wakes up once it has
    // heard the whole byte. A byte with the wrong parity wakes nobody.
    KLineUnit* unit = hasOddParity(addressByte) ? vehicle_->kLineUnit(addressByte & 0x7F) : nullptr;
    if (!unit) return;
    const uint64_t generation = ++slowGeneration_;
    const ProtocolDuration idle = clock::now() - ProtocolDuration(lastLineActivityNs_.load());
    schedule(kFiveBaudDuration, [this, unit, generation, idle] {
        if (generation == slowGeneration_)
            kLine_ = std::make_unique<KLineSession>(*this, *unit, idle);
    });
}

void SimInterface::startSlowReading(uint16_t shortTimeMs) {
    const ProtocolDuration shortTime = milliseconds(shortTimeMs);
    const auto reports = vehicle_->blinkCodeUnit ? vehicle_->blinkCodeUnit->read(shortTime)
                                                 : slowReadingWithoutUnit(shortTime);
    const uint64_t generation = ++slowGeneration_;
    ProtocolDuration at{};
    for (const SlowReport& r : reports) {
        at += r.delay;
        schedule(at, [this, r, generation] {
            if (generation == slowGeneration_) sendReport(report::SlowCodes, r.data);
        });
    }
}

void SimInterface::transmitCanFrame(std::span<const uint8_t> data) {
    if (data.size() < 3 || data[2] > 8 || data.size() != 3u + data[2]) return;
    CanFrame frame;
    frame.identifier = static_cast<uint32_t>(data[0] << 8 | data[1]);
    frame.count = data[2];
    std::copy_n(data.begin() + 3, frame.count, frame.data.begin());
    for (const auto& node : vehicle_->canNodes) {
        for (const TimedFrame& answer : node->receive(frame)) {
            schedule(answer.delay, [this, f = answer.frame] {
                std::vector<uint8_t> bytes{static_cast<uint8_t>(f.identifier >> 8),
                                           static_cast<uint8_t>(f.identifier), f.count};
                bytes.insert(bytes.end(), f.data.begin(), f.data.begin() + f.count);
                sendReport(report::CanFrame, bytes);
            });
        }
    }
}

void SimInterface::sendReport(uint8_t code, std::span<const uint8_t> data) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(data.size() + 2), code};
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(packetChecksum(bytes));
    const InterfaceFaults& faults = vehicle_->interfaceFaults;
    const unsigned index = reportsSent_++;
    if (faults.corruptReports.contains(index)) bytes.back() ^= 0x5A;
    if (faults.silentAfterReports && index >= *faults.silentAfterReports) {
        std::lock_guard lock(outputMutex_);
        silent_ = true;
    }
    toHost(bytes);
}

}  // namespace hd::sim
