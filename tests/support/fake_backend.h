#pragma once
// A scripted port backend: records what the program writes and when DTR
// changes, and hands out bytes that a test queued, optionally only after a
// given number of bytes were written (an answer to a request).

#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "link/port/port_backend.h"

namespace hd::test {

struct FakeBackendLog {
    // Writes as "03 04 01 08", DTR changes as "DTR0"/"DTR1", purges as "PURGE".
    std::vector<std::string> entries;
    std::vector<uint8_t> written;
};

class FakeBackend final : public PortBackend {
public:
    explicit FakeBackend(FakeBackendLog& log) : log_(log) {}

    // Bytes that arrive at once.
    void queue(std::vector<uint8_t> bytes) {
        incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
    }
    // Makes every read fail as a device that has gone.
    void failReads() { failReads_ = true; }
    // Answers each written byte with its echo.
    void echoWrites() { echo_ = true; }
    // Every write from now on ends with `result` (a transfer result); the
    // bytes are not logged unless it is 0.
    void endWritesWith(int result) { writeResult_ = result; }
    // Every DTR change from now on is refused.
    void refuseDtr() { dtrTaken_ = false; }

    bool open() override { return true; }
    void close() override {}
    int write(std::span<const uint8_t> bytes, RealTimePoint) override {
        if (writeResult_ != 0) return writeResult_;
        std::string text;
        for (uint8_t b : bytes) {
            char hex[4];
            snprintf(hex, sizeof hex, "%02X", b);
            text += (text.empty() ? "" : " ") + std::string(hex);
            log_.written.push_back(b);
            if (echo_) incoming_.push_back(b);
        }
        log_.entries.push_back(text);
        return 0;
    }
    int readSome(std::span<uint8_t> buffer, RealTimePoint deadline) override {
        if (failReads_) return -1;
        if (incoming_.empty()) {
            std::this_thread::sleep_until(deadline);
            return 0;
        }
        size_t n = 0;
        while (n < buffer.size() && !incoming_.empty()) {
            buffer[n++] = incoming_.front();
            incoming_.pop_front();
        }
        return static_cast<int>(n);
    }
    void purge() override { log_.entries.push_back("PURGE"); }
    bool setDtr(bool active) override {
        if (!dtrTaken_) return false;
        log_.entries.push_back(active ? "DTR1" : "DTR0");
        return true;
    }

private:
    FakeBackendLog& log_;
    std::deque<uint8_t> incoming_;
    bool failReads_ = false;
    bool echo_ = false;
    int writeResult_ = 0;
    bool dtrTaken_ = true;
};

}  // namespace hd::test
