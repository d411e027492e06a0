#include "link/port/clock.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace hd {
namespace clock {

// A participant's side of simulated time, guarded by the simulation's mutex.
struct Party {
    std::condition_variable wake;
    bool waiting = false;
    int64_t deadlineNs = 0;
    const Condition* on = nullptr;  // none while sleeping
};

namespace {

using std::chrono::steady_clock;

// The clock is re-based whenever the scale changes so that protocol time stays
// continuous. Only whole-process tools change the scale, before they start.
struct Base {
    std::atomic<int64_t> realOriginNs{steady_clock::now().time_since_epoch().count()};
    std::atomic<double> factor{1.0};
    std::atomic<int64_t> protocolAtOriginNs{0};
};

Base& base() {
    static Base b;
    return b;
}

// Simulated time. `running` counts the participants that are not waiting,
// those enrolled whose threads have not started yet included: time moves only
// while it is zero.
struct Simulation {
    std::mutex mutex;
    std::atomic<bool> on{false};
    std::atomic<int64_t> nowNs{0};
    int running = 0;
    std::vector<Party*> parties;
};

Simulation& simulation() {
    static Simulation s;
    return s;
}

thread_local Party* self = nullptr;

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// Sleeping to within this margin of a deadline, then spinning, keeps a wait
// accurate to a few microseconds while the core sleeps for all but the margin.
constexpr std::chrono::microseconds kSpinMargin{250};

ProtocolDuration realProtocolNow() {
    Base& b = base();
    const int64_t real = steady_clock::now().time_since_epoch().count() - b.realOriginNs.load();
    const double scaled = static_cast<double>(real) * b.factor.load();
    return ProtocolDuration(b.protocolAtOriginNs.load() + static_cast<int64_t>(scaled));
}

// Both with the simulation's mutex held.
void resume(Simulation& sim, Party& party) {
    party.waiting = false;
    ++sim.running;
    party.wake.notify_one();
}

void advanceIfAllWait(Simulation& sim) {
    if (sim.running > 0) return;
    int64_t earliest = kNever;
    for (const Party* p : sim.parties)
        if (p->waiting) earliest = std::min(earliest, p->deadlineNs);
    // Every participant waits for a notification, which only a thread outside
    // the simulation can give.
    if (earliest == kNever) return;
    if (earliest > sim.nowNs) sim.nowNs = earliest;
    for (Party* p : sim.parties)
        if (p->waiting && p->deadlineNs <= sim.nowNs) resume(sim, *p);
}

// Lets the calling participant wait until `deadline` or, when `on` is set,
// until `on` is notified. Registering as waiting happens before `userLock` is
// released, so a notification given under that lock is never missed. False
// when the deadline had already passed.
bool block(std::unique_lock<std::mutex>* userLock, const Condition* on, RealTimePoint deadline) {
    Simulation& sim = simulation();
    Party& me = *self;
    std::unique_lock lock(sim.mutex);
    const int64_t deadlineNs = deadline.time_since_epoch().count();
    if (sim.nowNs >= deadlineNs) return false;
    me.waiting = true;
    me.deadlineNs = deadlineNs;
    me.on = on;
    --sim.running;
    advanceIfAllWait(sim);
    if (userLock) userLock->unlock();
    me.wake.wait(lock, [&] { return !me.waiting; });
    lock.unlock();
    if (userLock) userLock->lock();
    return true;
}

// The real duration a thread outside the simulation waits for a simulated deadline.
std::chrono::nanoseconds untilDeadline(RealTimePoint deadline) {
    return deadline - realNow();
}

}  // namespace

void setScale(double factor) {
    if (!(factor > 0)) factor = 1.0;
    Base& b = base();
    const auto protocolNow = realProtocolNow();
    b.realOriginNs.store(steady_clock::now().time_since_epoch().count());
    b.protocolAtOriginNs.store(protocolNow.count());
    b.factor.store(factor);
}

double scale() {
    return base().factor.load();
}

void useSimulatedTime(bool on) {
    Simulation& sim = simulation();
    std::lock_guard lock(sim.mutex);
    if (!sim.parties.empty() || sim.running != 0)
        throw std::logic_error("simulated time switched while participants exist");
    if (sim.on == on) return;
    if (on) {
        sim.nowNs = realProtocolNow().count();
    } else {
        Base& b = base();
        b.realOriginNs.store(steady_clock::now().time_since_epoch().count());
        b.protocolAtOriginNs.store(sim.nowNs.load());
    }
    sim.on = on;
}

bool simulated() {
    return simulation().on.load();
}

ProtocolDuration now() {
    if (simulated()) return ProtocolDuration(simulation().nowNs.load());
    return realProtocolNow();
}

int64_t msLeftUntil(ProtocolDuration end) {
    return std::chrono::ceil<std::chrono::milliseconds>(end - now()).count();
}

RealTimePoint realNow() {
    if (simulated()) return RealTimePoint(ProtocolDuration(simulation().nowNs.load()));
    return steady_clock::now();
}

std::chrono::nanoseconds toReal(ProtocolDuration delay) {
    if (simulated()) return delay;
    return std::chrono::nanoseconds(
        static_cast<int64_t>(static_cast<double>(delay.count()) / base().factor.load()));
}

RealTimePoint realDeadlineAfter(ProtocolDuration delay) {
    return realNow() + toReal(delay);
}

void sleepUntilPrecise(RealTimePoint deadline) {
    if (simulated()) {
        if (self) {
            while (block(nullptr, nullptr, deadline)) {
            }
        } else if (const auto left = untilDeadline(deadline); left.count() > 0) {
            std::this_thread::sleep_for(left);
        }
        return;
    }
    const auto sleepEnd = deadline - kSpinMargin;
    if (steady_clock::now() < sleepEnd) std::this_thread::sleep_until(sleepEnd);
    while (steady_clock::now() < deadline) {
    }
}

void sleepFor(ProtocolDuration delay) {
    if (delay.count() <= 0) return;
    if (simulated()) {
        sleepUntilPrecise(realDeadlineAfter(delay));
        return;
    }
    std::this_thread::sleep_for(toReal(delay));
}

void pause(std::chrono::nanoseconds duration) {
    if (simulated()) {
        sleepFor(duration);
        return;
    }
    std::this_thread::sleep_for(duration);
}

Enrolment::Enrolment() {
    Simulation& sim = simulation();
    if (!sim.on) return;
    std::lock_guard lock(sim.mutex);
    ++sim.running;
    counted_ = true;
}

Enrolment::~Enrolment() {
    if (!counted_) return;
    Simulation& sim = simulation();
    std::lock_guard lock(sim.mutex);
    --sim.running;
    advanceIfAllWait(sim);
}

Participant::Participant() : Participant(Enrolment()) {}

Participant::Participant(Enrolment&& enrolment) {
    // A thread that already takes part keeps its one place.
    if (!enrolment.counted_ || self) return;
    Simulation& sim = simulation();
    party_ = std::make_unique<Party>();
    std::lock_guard lock(sim.mutex);
    enrolment.counted_ = false;
    sim.parties.push_back(party_.get());
    self = party_.get();
}

Participant::~Participant() {
    if (!party_) return;
    Simulation& sim = simulation();
    std::lock_guard lock(sim.mutex);
    std::erase(sim.parties, party_.get());
    self = nullptr;
    --sim.running;
    advanceIfAllWait(sim);
}

bool Condition::waitOnce(std::unique_lock<std::mutex>& lock, RealTimePoint deadline) {
    if (self) return block(&lock, this, deadline);
    if (deadline == RealTimePoint::max()) {
        plain_.wait(lock);
        return true;
    }
    const auto left = untilDeadline(deadline);
    return left.count() > 0 && plain_.wait_for(lock, left) == std::cv_status::no_timeout;
}

void Condition::notifyAll() {
    if (simulated()) {
        Simulation& sim = simulation();
        std::lock_guard lock(sim.mutex);
        for (Party* p : sim.parties)
            if (p->waiting && p->on == this) resume(sim, *p);
    }
    plain_.notify_all();
}

}  // namespace clock

void waitMs(int64_t ms) {
    if (ms <= 1) return;
    clock::sleepUntilPrecise(clock::realDeadlineAfter(std::chrono::milliseconds(ms - 1)));
}

void Stopwatch::start() {
    started_ = clock::now();
}

int64_t Stopwatch::elapsedUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - started_).count();
}

int64_t Stopwatch::remainingUs(int64_t targetUs) const {
    const int64_t elapsed = elapsedUs();
    return elapsed < targetUs ? targetUs - elapsed : 0;
}

void Stopwatch::holdUntilUs(int64_t us) const {
    if (clock::simulated()) {
        clock::sleepUntilPrecise(RealTimePoint(started_ + std::chrono::microseconds(us)));
        return;
    }
    while (remainingUs(us) != 0) {
    }
}

}  // namespace hd
