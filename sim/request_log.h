#pragma once
// What the simulated units received, in order: for a KW1281 unit the title and
// data of each block, for a KWP2000 unit each request message from its service
// identifier on, for an OBD unit each request from its mode byte on. Tests read
// it to check what reached a unit. A unit is named by its address, or on CAN
// by the identifier it answers on (0x7E8 ...).

#include <cstdint>
#include <mutex>
#include <vector>

namespace hd::sim {

struct ReceivedRequest {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

class RequestLog {
public:
    void add(uint32_t address, std::vector<uint8_t> bytes) {
        std::lock_guard lock(mutex_);
        requests_.push_back({address, std::move(bytes)});
    }
    // The requests the unit at `address` received, oldest first.
    std::vector<std::vector<uint8_t>> of(uint32_t address) const {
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
