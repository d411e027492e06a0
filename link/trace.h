#pragma once
// A timestamped trace of every byte and DTR change crossing a port: what a user
// attaches to a bug report. Lines look like
//   "   12.345678 >  03 04 01 08"   (to the interface)
//   "   12.349001 <  55 01 8A"      (from the interface)
//   "   12.350000 DTR inactive"

#include <cstdint>
#include <mutex>
#include <ostream>
#include <span>

namespace hd {

enum class TraceDirection { ToInterface, FromInterface };

class ByteTrace {
public:
    explicit ByteTrace(std::ostream& out) : out_(out) {}
    void bytes(TraceDirection direction, std::span<const uint8_t> data);
    void dtr(bool active);
    void note(const char* text);

private:
    void stamp();
    std::mutex mutex_;
    std::ostream& out_;
};

}  // namespace hd
