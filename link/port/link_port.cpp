/*
 * Wraps one PortBackend, keeping received bytes in received_ until a read has all it asked for,
 * and mirroring every read, write, purge and DTR change to the trace while one is set. readByte
 * and writeByte are single-byte forms of readBytes and writeBytes; toText names the transfer
 * result codes.
 */
#include "link/port/link_port.h"

#include <algorithm>
#include <array>

#include "link/port/transfer_result.h"

namespace hd {

LinkPort::~LinkPort() {
    close();
}

bool LinkPort::open(std::unique_ptr<PortBackend> backend, std::string* failure) {
    // Closing first means a failed open leaves the port closed rather than still on the old
    // backend.
    close();
    if (!backend) return false;
    if (!backend->open()) {
        if (failure) *failure = backend->openFailure();
        return false;
    }
    backend_ = std::move(backend);
    // Every backend opens with DTR active.
    if (trace_) trace_->dtr(true);
    return true;
}

void LinkPort::close() {
    if (backend_) backend_->close();
    backend_.reset();
    // Dropping buffered bytes keeps a previous device's input from reaching later reads.
    received_.clear();
}

int LinkPort::readBytes(size_t count, uint8_t* buffer, int64_t timeoutMs) {
    if (!backend_) return transfer::CouldNotStart;
    const RealTimePoint deadline = clock::realDeadlineAfterMs(timeoutMs);
    std::array<uint8_t, 256> chunk;
    // Chunks are appended until enough bytes are buffered; nothing is consumed before then, so
    // after a time-out or failure the gathered bytes stay for the next read.
    while (received_.size() < count) {
        const int n = backend_->readSome(chunk, deadline);
        if (n < 0) return transfer::Failed;
        if (n == 0) {
            // readSome may return with nothing before the deadline; the loop ends on it only once
            // the clock has passed it.
            if (clock::realNow() >= deadline) return transfer::TimedOut;
            continue;
        }
        const std::span<const uint8_t> got(chunk.data(), static_cast<size_t>(n));
        if (trace_) trace_->bytes(TraceDirection::FromInterface, got);
        received_.insert(received_.end(), got.begin(), got.end());
    }
    // Surplus bytes of the last chunk stay buffered: with 3 buffered and count 1, two remain.
    std::copy_n(received_.begin(), count, buffer);
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(count));
    return transfer::Ok;
}

int LinkPort::readByte(int64_t timeoutMs) {
    uint8_t byte = 0;
    const int result = readBytes(1, &byte, timeoutMs);
    // A byte is 0..255 and every result code is negative, so one int carries either.
    return result == transfer::Ok ? byte : result;
}

int LinkPort::writeByte(uint8_t byte, int64_t timeoutMs) {
    const std::array<uint8_t, 1> data{byte};
    return writeBytes(data, timeoutMs);
}

int LinkPort::writeBytes(std::span<const uint8_t> bytes, int64_t timeoutMs) {
    if (!backend_) return transfer::CouldNotStart;
    // The start time is taken before the write so the trace can place and time it.
    const ProtocolDuration start = clock::now();
    const int result = backend_->write(bytes, clock::realDeadlineAfterMs(timeoutMs));
    if (trace_) trace_->written(bytes, start, result);
    return result;
}

void LinkPort::purge() {
    // The local buffer is emptied even when no backend is open.
    received_.clear();
    if (!backend_) return;
    if (trace_) trace_->purge();
    backend_->purge();
}

void LinkPort::setDtr(bool active) {
    if (!backend_) return;
    const bool done = backend_->setDtr(active);
    if (trace_) trace_->dtr(active, done);
}

}  // namespace hd

namespace hd::transfer {

const char* toText(int result) {
    switch (result) {
        case Ok:
            return "ok";
        case CouldNotStart:
            return "could not start";
        case Failed:
            return "failed or echo missing";
        case TimedOut:
            return "timed out";
        case WriteTimedOut:
            return "write timed out";
        default:
            return "unknown result";
    }
}

}  // namespace hd::transfer
