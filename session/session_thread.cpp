#include "session/session_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "link/port/clock.h"
#include "link/port/trace.h"

namespace hd {
namespace {

enum PriorityKind { Normal = 0, HighestNormal = 1, RealTime = 2 };

// The K-line byte timing wants the session thread to run the moment its wait
// ends: real-time scheduling where the system allows it, else the highest
// priority a normal thread may have.
PriorityKind raiseOwnPriority() {
    sched_param realTime{};
    realTime.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime) == 0) return RealTime;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -20) == 0) return HighestNormal;
    return Normal;
}

}  // namespace

SessionThread::SessionThread(LinkPort& port, DiagSession& session, SessionCompanions& companions,
                             EventSink& events)
    : port_(port), session_(session), companions_(companions), events_(events) {}

SessionThread::~SessionThread() {
    finishRun();
    wait();
}

bool SessionThread::start(uint8_t kLineFirst) {
    wait();
    terminated_ = false;
    superseded_ = false;
    running_ = true;
    ++runNumber_;
    try {
        thread_ = clock::startParticipant([this, kLineFirst] { execute(kLineFirst); });
    } catch (const std::system_error&) {
        running_ = false;
        return false;
    }
    return true;
}

void SessionThread::execute(uint8_t kLineFirst) {
    const uint64_t run = runNumber_;
    // On simulated time the byte timing owes nothing to the scheduler, and a
    // thread whose waits end at once must not shut out the rest of the machine.
    priorityKind_ = clock::simulated() ? Normal : raiseOwnPriority();
    try {
        SessionRun(port_, session_, companions_, events_, terminated_, canReadings_)
            .run(kLineFirst);
    } catch (...) {
        // A run that fails ends like any other: only the done flag tells.
        reportDroppedFailure("the session run");
    }
    terminated_ = true;
    events_.runEnded([this, run] { markDone(run); });
    running_ = false;
}

void SessionThread::markDone(uint64_t run) {
    if (run == runNumber_ && !superseded_) companions_.sessionThreadDone = 1;
}

void SessionThread::finishRun() {
    companions_.sessionThreadDone = 1;
    terminated_ = true;
}

void SessionThread::supersede() {
    superseded_ = true;
    terminated_ = true;
}

void SessionThread::wait() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::string SessionThread::priority() const {
    switch (priorityKind_.load()) {
        case RealTime:
            return "real-time (FIFO)";
        case HighestNormal:
            return "highest normal (nice -20)";
        default:
            return "normal";
    }
}

}  // namespace hd
