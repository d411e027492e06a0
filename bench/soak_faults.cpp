/*
 * Sits between a session's port and the real backend and injects seeded, reproducible faults.
 * FaultPlan keeps one pending fault under a mutex: start() schedules it, and after each fault the
 * next one is drawn 10 to 40 s after the first one ends. Drops are driven by time, through
 * cutUntil() and nextChange(). Corruptions and late answers wait until answer bytes actually
 * arrive, through answerArrives(). FaultyPort asks the plan on every write and read and queues the
 * bytes it gets from the inner backend with the time each may be handed over. Every injected fault
 * is logged for takeInjected() and counts().
 */
#include "bench/soak_faults.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "link/port/transfer_result.h"

namespace hd::soak {
namespace {

// Quiet time between the end of one fault and the start of the next.
constexpr double kShortestGapSeconds = 10;
constexpr double kLongestGapSeconds = 40;
// The shortest late answer: a delay that every protocol rides out.
constexpr Seconds kShortestHold{0.01};

}  // namespace

// "?" is only reached for a value cast from an integer outside the enum.
const char* faultName(FaultKind kind) {
    switch (kind) {
        case FaultKind::Drop:
            return "link dropped";
        case FaultKind::Corrupt:
            return "answer byte corrupted";
        case FaultKind::Late:
            return "answer held back";
    }
    return "?";
}

// No fault is pending yet: nextAt_ stays at max until start(). Equal seeds give equal sequences of
// draws.
FaultPlan::FaultPlan(uint64_t seed, const FaultLengths& lengths)
    : random_(seed), lengths_(lengths) {}

// startedAt_ is the zero for InjectedFault::at. A second call simply reschedules the pending
// fault.
void FaultPlan::start(RealTimePoint now) {
    std::lock_guard lock(mutex_);
    started_ = true;
    startedAt_ = now;
    scheduleAfter(now);
}

// The caller holds the mutex. The gap is drawn before the kind, and both consume the shared
// generator, so the draw order decides reproducibility. The ints 0, 1 and 2 map onto the enum
// order Drop, Corrupt, Late. Example: a gap draw of 25.3 puts nextAt_ 25.3 s after `end`.
void FaultPlan::scheduleAfter(RealTimePoint end) {
    std::uniform_real_distribution<double> gap(kShortestGapSeconds, kLongestGapSeconds);
    std::uniform_int_distribution<int> kind(0, 2);
    nextAt_ = end + std::chrono::duration_cast<SteadyClock::duration>(Seconds(gap(random_)));
    nextKind_ = static_cast<FaultKind>(kind(random_));
}

// With `logarithmic`, the draw is uniform in ln(seconds). Example: bounds 0.01 s and 1 s span ln
// -4.6 to 0, so a draw of -2.3 gives about 0.1 s, and half of all holds fall below 0.1 s.
SteadyClock::duration FaultPlan::draw(Seconds shortest, Seconds longest, bool logarithmic) {
    const auto scale = [logarithmic](Seconds s) {
        return logarithmic ? std::log(s.count()) : s.count();
    };
    std::uniform_real_distribution<double> length(scale(shortest), scale(longest));
    const double drawn = length(random_);
    return std::chrono::duration_cast<SteadyClock::duration>(
        Seconds(logarithmic ? std::exp(drawn) : drawn));
}

// The caller holds the mutex. A corruption passes a zero length.
void FaultPlan::record(RealTimePoint at, FaultKind kind, SteadyClock::duration length) {
    injected_.push_back({at - startedAt_, kind, length});
    switch (kind) {
        case FaultKind::Drop:
            ++counts_.drops;
            break;
        case FaultKind::Corrupt:
            ++counts_.corruptions;
            break;
        case FaultKind::Late:
            ++counts_.lateAnswers;
            break;
    }
}

// The cut is timed from nextAt_, not from `now`, so a late poll does not stretch it. If the poll
// comes after the whole cut has passed, the drop is still recorded but nullopt is returned.
// cutUntil_ starts at the epoch, so before any drop the line counts as uncut.
std::optional<RealTimePoint> FaultPlan::cutUntil(RealTimePoint now) {
    std::lock_guard lock(mutex_);
    if (started_ && nextKind_ == FaultKind::Drop && now >= nextAt_) {
        const auto length = draw(lengths_.shortestDrop, lengths_.longestDrop, false);
        cutUntil_ = nextAt_ + length;
        record(nextAt_, FaultKind::Drop, length);
        scheduleAfter(cutUntil_);
    }
    if (now < cutUntil_) return cutUntil_;
    return std::nullopt;
}

// Lets a blocked read wake up when a cut begins or ends. Corruptions and late answers depend on
// arrivals, not on time, so they yield max.
RealTimePoint FaultPlan::nextChange(RealTimePoint now) {
    std::lock_guard lock(mutex_);
    if (now < cutUntil_) return cutUntil_;
    return started_ && nextKind_ == FaultKind::Drop ? nextAt_ : RealTimePoint::max();
}

// A pending drop falls through both branches, and so does a chunk that held only echoes (count 0);
// in both cases the pending fault stays pending.
FaultPlan::AnswerFate FaultPlan::answerArrives(RealTimePoint now, size_t count) {
    std::lock_guard lock(mutex_);
    AnswerFate fate;
    if (started_ && now >= nextAt_ && count > 0) {
        if (nextKind_ == FaultKind::Corrupt) {
            // Past the first byte when there is more than one: on CAN that keeps
            // the report's length, so the report arrives whole with a wrong sum.
            std::uniform_int_distribution<size_t> index(count > 1 ? 1 : 0, count - 1);
            // The mask is never zero, so the chosen byte always changes. Example: with count 5,
            // the index is drawn from 1 to 4; with count 1, it is 0.
            std::uniform_int_distribution<int> mask(1, 255);
            fate.corruptIndex = index(random_);
            fate.mask = static_cast<uint8_t>(mask(random_));
            record(now, FaultKind::Corrupt, {});
            scheduleAfter(now);
        } else if (nextKind_ == FaultKind::Late) {
            const auto length = draw(kShortestHold, lengths_.longestHold, true);
            heldUntil_ = now + length;
            record(now, FaultKind::Late, length);
            scheduleAfter(heldUntil_);
        }
    }
    // Bytes arriving while an earlier hold runs also wait until that hold ends, so they are never
    // handed over ahead of the held bytes.
    fate.heldUntil = std::max(now, heldUntil_);
    return fate;
}

std::vector<InjectedFault> FaultPlan::takeInjected() {
    std::lock_guard lock(mutex_);
    return std::exchange(injected_, {});
}

FaultPlan::Counts FaultPlan::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

// The echo counter is left as it was; only the DTR flag is reset to match the backend.
bool FaultyPort::open() {
    dtrActive_ = true;  // every backend opens with DTR active
    return inner_->open();
}

// While the line is cut, the write reports transfer::Ok but never reaches the inner backend, and
// no echo is expected for it.
int FaultyPort::write(std::span<const uint8_t> bytes, RealTimePoint deadline) {
    if (plan_.cutUntil(SteadyClock::now())) return transfer::Ok;
    if (dtrActive_) echoesDue_ += bytes.size();
    return inner_->write(bytes, deadline);
}

// Any change of DTR forgets the echoes still expected.
bool FaultyPort::setDtr(bool active) {
    dtrActive_ = active;
    echoesDue_ = 0;
    return inner_->setDtr(active);
}

void FaultyPort::purge() {
    // What is still held back has not reached the device yet.
    const auto now = SteadyClock::now();
    // Bytes already due count as received and are purged. Held bytes stay queued as still in
    // transit.
    std::erase_if(arrived_, [now](const Arrival& a) { return a.due <= now; });
    inner_->purge();
}

// Each pass either serves a cut or hands over due bytes, or else blocks on the inner backend until
// the earliest of the deadline, the next line change and the next held byte. Example: with the
// deadline 100 ms away and a cut due in 30 ms, the inner read is bounded at 30 ms and the next
// pass enters the cut.
int FaultyPort::readSome(std::span<uint8_t> buffer, RealTimePoint deadline) {
    for (;;) {
        const auto now = SteadyClock::now();
        if (const auto cutEnd = plan_.cutUntil(now)) {
            arrived_.clear();
            echoesDue_ = 0;
            // Bytes queued before the cut and echoes still expected are dropped with it. The inner
            // read continues until the cut ends or the deadline passes, whichever comes first.
            if (!loseUntil(std::min(deadline, *cutEnd))) return -1;
            if (deadline <= *cutEnd) return 0;
            continue;
        }
        if (!arrived_.empty() && arrived_.front().due <= now) return handOver(buffer, now);
        if (now >= deadline) return 0;
        RealTimePoint until = std::min(deadline, plan_.nextChange(now));
        if (!arrived_.empty()) until = std::min(until, arrived_.front().due);
        std::array<uint8_t, 256> chunk;
        // A return of zero bytes still calls arrive() with an empty span, which queues nothing.
        const int n = inner_->readSome(chunk, until);
        if (n < 0) return n;
        arrive(std::span(chunk).first(static_cast<size_t>(n)), SteadyClock::now());
    }
}

// Loops because the inner read returns early whenever bytes come in before `until`.
bool FaultyPort::loseUntil(RealTimePoint until) {
    std::array<uint8_t, 256> chunk;
    while (SteadyClock::now() < until)
        if (inner_->readSome(chunk, until) < 0) return false;
    return true;
}

void FaultyPort::arrive(std::span<uint8_t> bytes, RealTimePoint now) {
    // The first bytes of a chunk are taken as echoes, up to the count still due. Only the rest
    // goes to the plan, so an echo is never corrupted and never triggers a fault, yet echoes are
    // held along with the answer.
    const size_t echoes = std::min(echoesDue_, bytes.size());
    echoesDue_ -= echoes;
    const std::span<uint8_t> answer = bytes.subspan(echoes);
    const FaultPlan::AnswerFate fate = plan_.answerArrives(now, answer.size());
    if (fate.corruptIndex) answer[*fate.corruptIndex] ^= fate.mask;
    // Held-back bytes keep their order: whatever comes after them waits too.
    for (uint8_t byte : bytes)
        arrived_.push_back({byte, fate.heldUntil});
}

// Due times never decrease along the queue, so checking only the front is enough. Bytes that do
// not fit in `buffer` wait for the next call.
int FaultyPort::handOver(std::span<uint8_t> buffer, RealTimePoint now) {
    size_t n = 0;
    while (n < buffer.size() && !arrived_.empty() && arrived_.front().due <= now) {
        buffer[n++] = arrived_.front().byte;
        arrived_.pop_front();
    }
    return static_cast<int>(n);
}

}  // namespace hd::soak
