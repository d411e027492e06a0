#include "link/clock.h"

#include <atomic>
#include <thread>

namespace hd {
namespace clock {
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

// Sleeping to within this margin of a deadline, then spinning, keeps a wait
// accurate to a few microseconds while the core sleeps for all but the margin.
constexpr std::chrono::microseconds kSpinMargin{250};

}  // namespace

void setScale(double factor) {
    if (!(factor > 0)) factor = 1.0;
    Base& b = base();
    const auto protocolNow = now();
    b.realOriginNs.store(steady_clock::now().time_since_epoch().count());
    b.protocolAtOriginNs.store(protocolNow.count());
    b.factor.store(factor);
}

double scale() {
    return base().factor.load();
}

ProtocolDuration now() {
    Base& b = base();
    const int64_t real = steady_clock::now().time_since_epoch().count() - b.realOriginNs.load();
    const double scaled = static_cast<double>(real) * b.factor.load();
    return ProtocolDuration(b.protocolAtOriginNs.load() + static_cast<int64_t>(scaled));
}

std::chrono::nanoseconds toReal(ProtocolDuration delay) {
    return std::chrono::nanoseconds(
        static_cast<int64_t>(static_cast<double>(delay.count()) / base().factor.load()));
}

RealTimePoint realDeadlineAfter(ProtocolDuration delay) {
    return steady_clock::now() + toReal(delay);
}

void sleepUntilPrecise(RealTimePoint deadline) {
    const auto sleepEnd = deadline - kSpinMargin;
    if (steady_clock::now() < sleepEnd) std::this_thread::sleep_until(sleepEnd);
    while (steady_clock::now() < deadline) {
    }
}

void sleepFor(ProtocolDuration delay) {
    if (delay.count() > 0) std::this_thread::sleep_for(toReal(delay));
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
    while (remainingUs(us) != 0) {
    }
}

}  // namespace hd
