#pragma once
// Hands the session thread's events to the main thread. The session thread
// goes on with its next exchange as soon as it has posted, and a reading loop
// overwrites its result area at once; so postEvent copies the area the event
// announces, and the main thread reads only the copy.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "link/port/clock.h"
#include "record/diag_session.h"
#include "record/event_results.h"
#include "record/event_sink.h"

namespace hd::cli {

class EventQueue final : public EventSink {
public:
    explicit EventQueue(const DiagSession& session) : session_(session) {}

    // On the session thread, right after the result area is written.
    void postEvent(uint8_t code) override;

    // The oldest event not yet taken; nothing when none comes before `deadline`.
    std::optional<PostedEvent> next(RealTimePoint deadline);
    // Drops the events not yet taken (those of a run that has ended).
    void discardPending();

private:
    const DiagSession& session_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<PostedEvent> events_;
};

}  // namespace hd::cli
