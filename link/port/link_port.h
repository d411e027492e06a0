#pragma once
// The open interface port. Only the session thread uses it once it is open.
// Reads consume bytes only when they complete: bytes that arrive after a read
// timed out are seen by the next read, as the protocols expect.

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>

#include "link/port/port_backend.h"
#include "link/port/trace.h"

namespace hd {

class LinkPort {
public:
    LinkPort() = default;
    ~LinkPort();
    LinkPort(const LinkPort&) = delete;
    LinkPort& operator=(const LinkPort&) = delete;

    // Closes a backend that is open, then opens this one. False when it cannot be
    // opened (the port is then closed), with the backend's reason in `failure`.
    bool open(std::unique_ptr<PortBackend> backend, std::string* failure = nullptr);
    void close();
    bool isOpen() const { return backend_ != nullptr; }
    // The device behind the open port; empty when none is open.
    PortDescription describe() const { return backend_ ? backend_->describe() : PortDescription{}; }

    // Every byte, DTR change and purge is written to the trace while one is
    // set, as the device took it: the DTR of the open, and failed writes marked.
    void setTrace(ByteTrace* trace) { trace_ = trace; }
    // A line of text in the trace, when one is set.
    void noteInTrace(std::string_view text) {
        if (trace_) trace_->note(text);
    }

    // 0 when all `count` bytes came within the time-out, -3 when not, -2 when
    // the device failed, -1 when the port is not open.
    int readBytes(size_t count, uint8_t* buffer, int64_t timeoutMs);
    // The byte (0..255), or -1, -2, -3 as readBytes.
    int readByte(int64_t timeoutMs);
    // 0, or -1 (not open), -2 (device failed), -3 (not written in time).
    int writeByte(uint8_t byte, int64_t timeoutMs);
    // writeByte for all `bytes` in one write.
    int writeBytes(std::span<const uint8_t> bytes, int64_t timeoutMs);
    // Discards the bytes waiting in both directions.
    void purge();
    void setDtr(bool active);

private:
    std::unique_ptr<PortBackend> backend_;
    std::deque<uint8_t> received_;
    ByteTrace* trace_ = nullptr;
};

}  // namespace hd
