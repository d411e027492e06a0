#include "link/trace.h"

#include <cstdio>

#include "link/clock.h"

namespace hd {

void ByteTrace::stamp() {
    char text[32];
    const double seconds = static_cast<double>(clock::now().count()) / 1e9;
    std::snprintf(text, sizeof text, "%12.6f ", seconds);
    out_ << text;
}

void ByteTrace::bytes(TraceDirection direction, std::span<const uint8_t> data) {
    if (data.empty()) return;
    std::lock_guard lock(mutex_);
    stamp();
    out_ << (direction == TraceDirection::ToInterface ? "> " : "< ");
    char hex[4];
    for (uint8_t b : data) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        out_ << hex;
    }
    out_ << '\n';
    out_.flush();
}

void ByteTrace::dtr(bool active) {
    std::lock_guard lock(mutex_);
    stamp();
    out_ << (active ? "DTR active\n" : "DTR inactive\n");
    out_.flush();
}

void ByteTrace::note(const char* text) {
    std::lock_guard lock(mutex_);
    stamp();
    out_ << "# " << text << '\n';
    out_.flush();
}

}  // namespace hd
