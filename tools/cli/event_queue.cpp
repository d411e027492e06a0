/*
 * A mutex-guarded deque with a condition variable carries events from postEvent on the session
 * thread to next on the main thread. The result copy is made before the lock is taken.
 */
#include "tools/cli/event_queue.h"

namespace hd::cli {
void EventQueue::postEvent(uint8_t code) {
    PostedEvent event{code, copyAnnouncedResults(code, session_), clock::now()};
    {
        std::lock_guard lock(mutex_);
        // An idle link posts a keep-alive every few milliseconds; one waiting is enough.
        if (code == EvLinkAlive && !events_.empty() && events_.back().code == EvLinkAlive) return;
        events_.push_back(std::move(event));
    }
    posted_.notify_one();
}

std::optional<PostedEvent> EventQueue::next(RealTimePoint deadline) {
    std::unique_lock lock(mutex_);
    if (!posted_.wait_until(lock, deadline, [this] { return !events_.empty(); }))
        return std::nullopt;
    PostedEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

void EventQueue::discardPending() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace hd::cli
