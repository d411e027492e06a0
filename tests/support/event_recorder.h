/*
 * An event sink that tests read after the fact; every member locks the one mutex, so posting from
 * another thread, reading and clearing may overlap, and events() widens each code to int.
 */
#pragma once

#include <mutex>
#include <vector>

#include "session/event_sink.h"

namespace hd::test {

// Keeps every posted event in order.
class EventRecorder final : public EventSink {
public:
    void postEvent(uint8_t code) override {
        std::lock_guard lock(mutex_);
        events_.push_back(code);
    }
    std::vector<int> events() const {
        std::lock_guard lock(mutex_);
        return {events_.begin(), events_.end()};
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<uint8_t> events_;
};

}  // namespace hd::test
