#pragma once
// What the simulated units received, in order: for a KW1281 unit the title and
// data of each block, for a KWP2000 unit each request message from its service
// identifier on. Tests read it to check what reached a unit.

#include <cstdint>
#include <mutex>
#include <vector>

namespace hd::sim {

struct ReceivedRequest {
    uint8_t address = 0;
    std::vector<uint8_t> bytes;
};

class RequestLog {
public:
    void add(uint8_t address, std::vector<uint8_t> bytes) {
        std::lock_guard lock(mutex_);
        requests_.push_back({address, std::move(bytes)});
    }
    // The requests the unit at `address` received, oldest first.
    std::vector<std::vector<uint8_t>> of(uint8_t address) const {
        std::lock_guard lock(mutex_);
        std::vector<std::vector<uint8_t>> found;
        for (const ReceivedRequest& request : requests_)
            if (request.address == address) found.push_back(request.bytes);
        return found;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> requests_;
};

}  // namespace hd::sim
