#pragma once
// An event sink that tests can wait on: keeps every posted event in order and
// wakes a waiting test when the one it waits for arrives.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "record/event_sink.h"

namespace hd::test {

class EventWaiter final : public EventSink {
public:
    void postEvent(uint8_t code) override {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(code);
        }
        changed_.notify_all();
    }

    // Waits (real time) until `code` has been posted `times` times in all.
    bool waitFor(int code, size_t times = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            return static_cast<size_t>(std::count(events_.begin(), events_.end(), code)) >= times;
        });
    }

    size_t count(int code) const {
        std::lock_guard lock(mutex_);
        return static_cast<size_t>(std::count(events_.begin(), events_.end(), code));
    }
    std::vector<int> events() const {
        std::lock_guard lock(mutex_);
        return {events_.begin(), events_.end()};
    }
    // The events from the first `code` on (empty when it never came).
    std::vector<int> eventsFrom(int code) const {
        const auto all = events();
        return {std::find(all.begin(), all.end(), code), all.end()};
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> events_;
};

}  // namespace hd::test
