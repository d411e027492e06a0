#pragma once
// The session thread: the only code that talks to the vehicle. One run connects
// to the unit in DiagSession::controlUnitAddress and serves the request codes
// that the screens write until the link ends, or serves one slow-code request
// without a vehicle connection. Every outcome is posted as a SessionEvent.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "link/port/link_port.h"
#include "record/diag_session.h"
#include "record/event_sink.h"
#include "session/session_run.h"

namespace hd {

class SessionThread {
public:
    SessionThread(LinkPort& port, DiagSession& session, SessionCompanions& companions,
                  EventSink& events);
    ~SessionThread();
    SessionThread(const SessionThread&) = delete;
    SessionThread& operator=(const SessionThread&) = delete;

    // startSessionThread: starts one run of DiagSession::sessionMode. The first
    // connection attempt uses the K-line when kLineFirst is 1, else CAN. A run
    // still going is waited for first. False when the thread cannot be created.
    bool start(uint8_t kLineFirst);

    // finishRun: marks the run done and asks it to end; it stops after the
    // exchange in progress.
    void finishRun();

    // Asks a run still going to end without marking it done, now or when it
    // stops: the caller starts the next run, and whoever set the done flag to
    // 0 before is waiting for that one.
    void supersede();

    // True from start until the run's thread has handed over its end.
    bool running() const { return running_; }

    // Waits until the run has ended.
    void wait();

    // The scheduling the last run got, for logs ("real-time FIFO 10", ...).
    std::string priority() const;

private:
    void execute(uint8_t kLineFirst);
    // The end of run number `run`, as the event sink hands it over.
    void markDone(uint64_t run);

    LinkPort& port_;
    DiagSession& session_;
    SessionCompanions& companions_;
    EventSink& events_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> superseded_{false};
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> runNumber_{0};
    std::atomic<int> priorityKind_{0};
    CanReadingCounters canReadings_{};
    std::thread thread_;
};

}  // namespace hd
