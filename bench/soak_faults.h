#pragma once
// Faults for the soak run, injected between the session and the simulated
// interface. A FaultPlan draws, from a seed, when the next fault comes and what
// it is: the line cut for longer than the protocol waits for an answer (a
// dropped link), one byte of an answer changed (a corrupt checksum on CAN, a
// wrong byte on the K-line), or an answer held back for a while up to a little
// past that wait (a late answer). A FaultyPort is the port backend that carries
// the plan out in front of the real one; the port is opened anew for every
// connection attempt, the plan lasts the whole run. The same seed gives the
// same faults at the same times; what they hit depends on the timing.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "link/port/port_backend.h"

namespace hd::soak {

using SteadyClock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

enum class FaultKind { Drop, Corrupt, Late };
const char* faultName(FaultKind kind);

struct InjectedFault {
    Seconds at;  // since the plan started
    FaultKind kind;
    Seconds length;  // how long the line was cut or the answer held back
};

// How long the faults last, drawn evenly between the bounds (late answers on
// a logarithmic scale, from a few milliseconds).
struct FaultLengths {
    Seconds shortestDrop;
    Seconds longestDrop;
    Seconds longestHold;
};

class FaultPlan {
public:
    FaultPlan(uint64_t seed, const FaultLengths& lengths);

    // No faults come before this is called.
    void start(RealTimePoint now);

    // The end of the cut the line is in at `now`, if it is cut. Starts a drop
    // that is due.
    std::optional<RealTimePoint> cutUntil(RealTimePoint now);
    // When the state of the line changes next by itself (a cut starts or ends).
    RealTimePoint nextChange(RealTimePoint now);

    // What happens to `count` answer bytes that arrive at `now`: the index of
    // the byte to change and the mask it is changed with, and the time until
    // which they are held back.
    struct AnswerFate {
        std::optional<size_t> corruptIndex;
        uint8_t mask = 0;
        RealTimePoint heldUntil;
    };
    AnswerFate answerArrives(RealTimePoint now, size_t count);

    // The faults injected since the last call.
    std::vector<InjectedFault> takeInjected();
    struct Counts {
        unsigned drops = 0, corruptions = 0, lateAnswers = 0;
    };
    Counts counts() const;

private:
    void scheduleAfter(RealTimePoint end);
    void record(RealTimePoint at, FaultKind kind, SteadyClock::duration length);
    SteadyClock::duration draw(Seconds shortest, Seconds longest, bool logarithmic);

    mutable std::mutex mutex_;
    std::mt19937_64 random_;
    const FaultLengths lengths_;
    bool started_ = false;
    RealTimePoint startedAt_{};
    FaultKind nextKind_ = FaultKind::Drop;
    RealTimePoint nextAt_ = RealTimePoint::max();
    RealTimePoint cutUntil_{};
    RealTimePoint heldUntil_{};
    std::vector<InjectedFault> injected_;
    Counts counts_;
};

// A port backend that passes everything to `inner` except what the plan
// takes: bytes written while the line is cut vanish, bytes that arrive then
// are lost, answers may be changed or held back. Bytes written while DTR is
// active come back as their echo before anything else; those are never
// counted as answers.
class FaultyPort final : public PortBackend {
public:
    FaultyPort(FaultPlan& plan, std::unique_ptr<PortBackend> inner)
        : plan_(plan), inner_(std::move(inner)) {}

    bool open() override;
    void close() override { inner_->close(); }
    int write(std::span<const uint8_t> bytes, RealTimePoint deadline) override;
    int readSome(std::span<uint8_t> buffer, RealTimePoint deadline) override;
    void purge() override;
    bool setDtr(bool active) override;

private:
    struct Arrival {
        uint8_t byte;
        RealTimePoint due;
    };
    // Reads from `inner` until `until` and throws the bytes away; false when
    // the device failed.
    bool loseUntil(RealTimePoint until);
    void arrive(std::span<uint8_t> bytes, RealTimePoint now);
    int handOver(std::span<uint8_t> buffer, RealTimePoint now);

    FaultPlan& plan_;
    std::unique_ptr<PortBackend> inner_;
    bool dtrActive_ = true;
    size_t echoesDue_ = 0;
    std::deque<Arrival> arrived_;
};

}  // namespace hd::soak
