/*
 * Records port traffic from the protocol's thread into a pending batch, and leaves formatting and
 * writing to a writer thread of the trace's own. record stamps each entry with clock::now() and
 * appends it under mutex_. writeLoop takes the batch every 200 ms, on flush, on stop, or at 4096
 * waiting entries, and writes it to out_ with the lock released. The destructor joins the writer
 * after its last batch, so nothing buffered is lost.
 */
#include "link/trace.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "link/clock.h"

namespace hd {
namespace {

// The writer wakes this often on its own, so that a trace is on disk should
// the program end without its destructor.
constexpr auto kWriteInterval = std::chrono::milliseconds(200);
// Buffered entries that wake the writer before its time.
constexpr size_t kEntriesBeforeWake = 4096;

}  // namespace

// The writer starts in the member list, and out_ is a reference, so the stream must outlive the
// trace.
ByteTrace::ByteTrace(std::ostream& out) : out_(out), writer_([this] { writeLoop(); }) {}

ByteTrace::~ByteTrace() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

std::unique_ptr<ByteTrace> ByteTrace::toFile(const std::filesystem::path& path) {
    // The stream lives on the heap and is kept in file_, so the reference out_ holds stays valid
    // while the unique_ptr moves. The result is nullptr when the file cannot be opened.
    auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!*file) return nullptr;
    auto trace = std::make_unique<ByteTrace>(*file);
    trace->file_ = std::move(file);
    return trace;
}

void ByteTrace::record(Kind kind, std::span<const uint8_t> payload) {
    const int64_t at = clock::now().count();
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        pending_.entries.push_back({at, kind, static_cast<uint32_t>(payload.size())});
        pending_.payload.insert(pending_.payload.end(), payload.begin(), payload.end());
        ++recorded_;
        // Notifies only on reaching 4096 exactly; the writer's predicate uses >=, so entries
        // beyond that leave with the next wake.
        wake = pending_.entries.size() == kEntriesBeforeWake;
    }
    if (wake) wake_.notify_one();
}

void ByteTrace::bytes(TraceDirection direction, std::span<const uint8_t> data) {
    if (data.empty()) return;
    record(direction == TraceDirection::ToInterface ? Kind::ToInterface : Kind::FromInterface,
           data);
}

void ByteTrace::dtr(bool active) {
    record(active ? Kind::DtrActive : Kind::DtrInactive, {});
}

void ByteTrace::purge() {
    record(Kind::Purge, {});
}

void ByteTrace::note(std::string_view text) {
    record(Kind::Note, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void ByteTrace::flush() {
    std::unique_lock lock(mutex_);
    const uint64_t target = recorded_;
    flushWanted_ = true;
    wake_.notify_one();
    // The writer copies recorded_ in the same locked step as its swap, so writtenUpTo_ reaching
    // target means every entry recorded before this call was written and flushed.
    written_.wait(lock, [&] { return writtenUpTo_ >= target; });
}

void ByteTrace::writeLoop() {
    Batch batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, kWriteInterval, [this] {
            return stopping_ || flushWanted_ || pending_.entries.size() >= kEntriesBeforeWake;
        });
        // The swap gives record the cleared vectors of the previous batch, so their capacity is
        // reused.
        std::swap(batch, pending_);
        const uint64_t upTo = recorded_;
        const bool last = stopping_;
        flushWanted_ = false;
        lock.unlock();
        // Written with the lock released, so record never waits for the stream.
        write(batch);
        batch.clear();
        lock.lock();
        writtenUpTo_ = upTo;
        written_.notify_all();
        if (last) return;
    }
}

void ByteTrace::write(const Batch& batch) {
    if (batch.empty()) return;
    std::string text;
    size_t offset = 0;
    char field[32];
    for (const Entry& entry : batch.entries) {
        // Seconds and microseconds as integers: a double would round the
        // microseconds of a long run.
        const long long us = entry.atNs / 1000;
        std::snprintf(field, sizeof field, "%5lld.%06lld ", us / 1'000'000, us % 1'000'000);
        text += field;
        // Payloads lie back to back in entry order; offset walks them by entry.size.
        const std::span<const uint8_t> payload(batch.payload.data() + offset, entry.size);
        offset += entry.size;
        switch (entry.kind) {
            case Kind::ToInterface:
            case Kind::FromInterface:
                text += entry.kind == Kind::ToInterface ? "> " : "< ";
                for (uint8_t b : payload) {
                    std::snprintf(field, sizeof field, " %02X", b);
                    text += field;
                }
                break;
            case Kind::DtrActive:
                text += "DTR active";
                break;
            case Kind::DtrInactive:
                text += "DTR inactive";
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
    out_ << text;
    out_.flush();
}

}  // namespace hd
