#pragma once
// A timestamped trace of every byte, DTR change and purge crossing a port:
// what a user attaches to a bug report. Lines look like
//   "   12.345678 >  03 04 01 08"   (to the interface)
//   "   12.349001 <  55 01 8A"      (from the interface)
//   "   12.350000 DTR inactive"
//   "   12.350100 PURGE"
// with the protocol time in seconds to the microsecond. What the device did
// not take is marked:
//   "   12.351000 >! 03 04  (write failed)"     or "(not written in time)"
//   "   12.352000 DTR active (failed)"
//
// The protocol's thread only notes the time and copies the bytes into a buffer;
// a thread of the trace's own formats and writes them, so that the byte timing
// of the link does not wait for the disk. A write that fails ends the trace:
// nothing more is recorded, and the failure is told once.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "link/port/clock.h"

namespace hd {

enum class TraceDirection { ToInterface, FromInterface };

class ByteTrace {
public:
    explicit ByteTrace(std::ostream& out);
    // Writes what is still buffered.
    ~ByteTrace();
    ByteTrace(const ByteTrace&) = delete;
    ByteTrace& operator=(const ByteTrace&) = delete;

    // A trace into a new file; nullptr when it cannot be created, with the
    // errno in `error`.
    static std::unique_ptr<ByteTrace> toFile(const std::filesystem::path& path,
                                             int* error = nullptr);

    // `handler` is called once, on the trace's own thread, with the errno of
    // the first write that fails (EIO for a stream). Set it before tracing.
    void onFailure(std::function<void(int error)> handler);
    // 0 while everything traced has been written, else the handler's errno.
    int failure() const { return failure_; }

    void bytes(TraceDirection direction, std::span<const uint8_t> data);
    // Bytes written to the interface, at the time their write began; `result`
    // is the write's (a transfer result), a failure is marked.
    void written(std::span<const uint8_t> data, ProtocolDuration startedAt, int result);
    // A DTR change, marked when the device refused it.
    void dtr(bool active, bool done = true);
    void purge();
    void note(std::string_view text);
    // From now until it is destroyed, the lines of reportDroppedFailure go
    // into this trace too: the program's trace takes them, not every trace.
    void receiveDroppedFailures();

    // Returns once everything traced so far has been written and flushed.
    void flush();

private:
    enum class Kind : uint8_t { ToInterface, FromInterface, DtrActive, DtrInactive, Purge, Note };
    struct Entry {
        int64_t atNs;
        Kind kind;
        int8_t result;  // of a write or DTR change: a transfer result
        uint32_t size;  // bytes of the entry's payload
    };
    // The entries with their payloads one after the other.
    struct Batch {
        std::vector<Entry> entries;
        std::vector<uint8_t> payload;
        bool empty() const { return entries.empty(); }
        void clear() {
            entries.clear();
            payload.clear();
        }
    };

    ByteTrace(std::ostream* out, int fd);
    void record(Kind kind, std::span<const uint8_t> payload, ProtocolDuration at = clock::now(),
                int result = 0);
    void writeLoop();
    // 0, or the errno of a write that failed.
    int write(const Batch& batch);
    int writeOut(const std::string& text);

    // Where the text goes: the stream, or else the file.
    std::ostream* out_;
    int fd_;
    std::function<void(int)> failureHandler_;
    std::atomic<int> failure_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    Batch pending_;
    uint64_t recorded_ = 0;     // entries handed over so far
    uint64_t writtenUpTo_ = 0;  // of them, written and flushed
    bool flushWanted_ = false;
    bool stopping_ = false;
    std::thread writer_;
};

// In a catch block that swallows a failure so that the program goes on: one
// line naming `where` and, for a std::exception, its what(), on standard error
// and in the trace that receives dropped failures, so that a developer can
// find what was dropped.
void reportDroppedFailure(std::string_view where) noexcept;

}  // namespace hd
