/*
 * Records port traffic from the protocol's thread into a pending batch under mutex_, and leaves
 * formatting and writing to a writer thread of the trace's own. writeLoop takes the batch every
 * 200 ms, on flush, on stop, or once 4096 entries wait, and writes it with the lock released. The
 * first failed write sets failure_; after that, record drops everything and the handler is called
 * once. A process-wide pointer lets reportDroppedFailure add its line to one chosen trace. That
 * pointer's mutex is taken before a trace's mutex_, never the other way round.
 */
#include "link/port/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "link/port/clock.h"
#include "link/port/fd_io.h"
#include "link/port/transfer_result.h"

namespace hd {
namespace {

// The writer wakes this often on its own, so that a trace is on disk should
// the program end without its destructor.
constexpr auto kWriteInterval = std::chrono::milliseconds(200);
// Buffered entries that wake the writer before its time.
constexpr size_t kEntriesBeforeWake = 4096;

// The trace that reportDroppedFailure writes to, if any; the mutex keeps it
// from being destroyed while a line goes in.
std::mutex droppedFailuresMutex;
// Set by receiveDroppedFailures and reset by the destructor of the trace it names; while null,
// dropped failures go to standard error only.
ByteTrace* droppedFailuresTrace = nullptr;

// The what() of a std::exception; empty for any other failure.
std::string whatOf(const std::exception_ptr& failure) {
    // Rethrowing is the only way to reach the exception inside an exception_ptr; a null pointer
    // skips the throw, and any failure that is not a std::exception yields an empty string.
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
    }
    return {};
}

const char* failedWriteMark(int result) {
    // Any other nonzero result, such as Failed or CouldNotStart, reads as a failed write.
    const bool late = result == transfer::TimedOut || result == transfer::WriteTimedOut;
    return late ? "  (not written in time)" : "  (write failed)";
}

}  // namespace

ByteTrace::ByteTrace(std::ostream& out) : ByteTrace(&out, -1) {}

// The writer thread starts in the member list; writer_ is declared last, so every field it touches
// is built before writeLoop runs.
ByteTrace::ByteTrace(std::ostream* out, int fd)
    : out_(out), fd_(fd), writer_([this] { writeLoop(); }) {}

ByteTrace::~ByteTrace() {
    {
        // Unregistered first, so that reportDroppedFailure cannot note into a trace whose writer
        // is stopping; this lock is released before mutex_ is taken.
        std::lock_guard lock(droppedFailuresMutex);
        if (droppedFailuresTrace == this) droppedFailuresTrace = nullptr;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // The join returns after writeLoop has written the batch it took with stopping_ set, and the
    // fd is closed only after that.
    writer_.join();
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<ByteTrace> ByteTrace::toFile(const std::filesystem::path& path, int* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = errno;
        return nullptr;
    }
    return std::unique_ptr<ByteTrace>(new ByteTrace(nullptr, fd));
}

void ByteTrace::onFailure(std::function<void(int error)> handler) {
    std::lock_guard lock(mutex_);
    failureHandler_ = std::move(handler);
}

void ByteTrace::record(Kind kind, std::span<const uint8_t> payload, ProtocolDuration at,
                       int result) {
    // Read without the lock: once failure_ is set, entries are dropped. One that races the failure
    // is buffered but never written.
    if (failure_ != 0) return;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        pending_.entries.push_back(
            {at.count(), kind, static_cast<int8_t>(result), static_cast<uint32_t>(payload.size())});
        pending_.payload.insert(pending_.payload.end(), payload.begin(), payload.end());
        ++recorded_;
        // Notifies only on reaching the threshold exactly; the writer's predicate uses >=, so it
        // still wakes.
        wake = pending_.entries.size() == kEntriesBeforeWake;
    }
    if (wake) wake_.notify_one();
}

void ByteTrace::bytes(TraceDirection direction, std::span<const uint8_t> data) {
    if (data.empty()) return;
    record(direction == TraceDirection::ToInterface ? Kind::ToInterface : Kind::FromInterface,
           data);
}

void ByteTrace::written(std::span<const uint8_t> data, ProtocolDuration startedAt, int result) {
    record(Kind::ToInterface, data, startedAt, result);
}

void ByteTrace::dtr(bool active, bool done) {
    // A refused change is stored as Failed, which write marks " (failed)".
    record(active ? Kind::DtrActive : Kind::DtrInactive, {}, clock::now(),
           done ? transfer::Ok : transfer::Failed);
}

void ByteTrace::purge() {
    record(Kind::Purge, {});
}

void ByteTrace::note(std::string_view text) {
    record(Kind::Note, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void ByteTrace::receiveDroppedFailures() {
    std::lock_guard lock(droppedFailuresMutex);
    droppedFailuresTrace = this;
}

void ByteTrace::flush() {
    std::unique_lock lock(mutex_);
    const uint64_t target = recorded_;
    flushWanted_ = true;
    wake_.notify_one();
    // The writer copies recorded_ in the same locked step as its swap, so writtenUpTo_ reaching
    // target means every entry recorded before this call has been written. writtenUpTo_ also
    // advances after a failure, so flush still returns.
    written_.wait(lock, [&] { return writtenUpTo_ >= target; });
}

void ByteTrace::writeLoop() {
    Batch batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, kWriteInterval, [this] {
            return stopping_ || flushWanted_ || pending_.entries.size() >= kEntriesBeforeWake;
        });
        // The swap hands record the cleared vectors of the previous batch, so their capacity is
        // reused.
        std::swap(batch, pending_);
        const uint64_t upTo = recorded_;
        const bool last = stopping_;
        flushWanted_ = false;
        // Copied so that the handler runs without the lock.
        const auto handler = failureHandler_;
        lock.unlock();
        // After the first failure, each batch is discarded with error 0, so the handler runs only
        // once.
        const int error = failure_ == 0 ? write(batch) : 0;
        batch.clear();
        if (error != 0) {
            failure_ = error;
            if (handler) handler(error);
        }
        lock.lock();
        writtenUpTo_ = upTo;
        written_.notify_all();
        if (last) return;
    }
}

int ByteTrace::write(const Batch& batch) {
    if (batch.empty()) return 0;
    std::string text;
    size_t offset = 0;
    char field[32];
    for (const Entry& entry : batch.entries) {
        // Seconds and microseconds as integers: a double would round the
        // microseconds of a long run.
        const long long us = entry.atNs / 1000;
        // For example, atNs 12345678901 gives us 12345678 and "   12.345678 ".
        std::snprintf(field, sizeof field, "%5lld.%06lld ", us / 1'000'000, us % 1'000'000);
        text += field;
        // Payloads lie back to back in entry order; offset walks them by entry.size.
        const std::span<const uint8_t> payload(batch.payload.data() + offset, entry.size);
        offset += entry.size;
        switch (entry.kind) {
            case Kind::ToInterface:
            case Kind::FromInterface:
                text += entry.kind == Kind::FromInterface ? "< " : entry.result ? ">!" : "> ";
                for (uint8_t b : payload) {
                    std::snprintf(field, sizeof field, " %02X", b);
                    text += field;
                }
                if (entry.result) text += failedWriteMark(entry.result);
                break;
            case Kind::DtrActive:
            case Kind::DtrInactive:
                text += entry.kind == Kind::DtrActive ? "DTR active" : "DTR inactive";
                if (entry.result) text += " (failed)";
                break;
            case Kind::Purge:
                text += "PURGE";
                break;
            case Kind::Note:
                text += "# ";
                text.append(payload.begin(), payload.end());
                break;
        }
        text += '\n';
    }
    return writeOut(text);
}

int ByteTrace::writeOut(const std::string& text) {
    if (out_) {
        *out_ << text << std::flush;
        return *out_ ? 0 : EIO;
    }
    const auto data = reinterpret_cast<const uint8_t*>(text.data());
    // No deadline: only the writer thread blocks on a slow disk, never the protocol's thread.
    const bool written = writeAllFd(fd_, data, text.size(), RealTimePoint::max()) == transfer::Ok;
    return written ? 0 : errno;
}

void reportDroppedFailure(std::string_view where) noexcept {
    try {
        std::string line = "dropped failure in " + std::string(where);
        // Outside a catch block current_exception is null, and only `where` is told.
        if (const std::string what = whatOf(std::current_exception()); !what.empty())
            line += ": " + what;
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
        // Held through note so that the trace's destructor, which takes this mutex, cannot run in
        // between.
        std::lock_guard lock(droppedFailuresMutex);
        if (droppedFailuresTrace) droppedFailuresTrace->note(line);
    } catch (...) {
        // Telling must not end the program that the caller keeps going.
    }
}

}  // namespace hd
