/*
 * Drives the interface's FTDI chip through libftdi1. open() creates a context and opens a matching
 * device, then sets 115200 baud 8N1 without flow control, a 1 ms latency timer, RTS off and DTR
 * on; if any step fails, everything is closed again. write and readSome take an absolute deadline
 * and turn what is left of it into libftdi's per-call USB time-outs. context_ and opened_ together
 * track the state: each I/O call checks opened_ first, and close() frees only what exists.
 */
#include "link/ftdi_backend.h"

#include <libftdi1/ftdi.h>

#include <algorithm>
#include <thread>

#include "link/transfer_result.h"

namespace hd {
namespace {

constexpr int kBaudRate = 115200;
// The chip holds received bytes until its latency timer runs out (16 ms by
// default); every K-line echo would wait that long and break the byte timing.
constexpr unsigned char kLatencyMs = 1;

// Gives the time left in whole milliseconds, clamped to 1..60000. A deadline that has passed, or
// is less than 1 ms away, gives 1: for example, 0.4 ms left truncates to 0 and becomes 1, so
// libftdi always gets a positive time-out.
int msUntil(RealTimePoint deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 1, 60'000));
}

}  // namespace

bool FtdiBackend::openMatchingDevice() {
    ftdi_device_list* devices = nullptr;
    // Vendor and product are passed as 0; if no device is found or the search fails, this returns
    // false without opening anything.
    if (ftdi_usb_find_all(context_, &devices, 0, 0) <= 0) return false;
    bool found = false;
    for (ftdi_device_list* d = devices; d && !found; d = d->next) {
        char description[256] = {};
        // With a description set, a device whose strings cannot be read, or whose description
        // differs, is skipped. A device that fails to open also lets the search go on.
        if (!description_.empty() &&
            (ftdi_usb_get_strings(context_, d->dev, nullptr, 0, description, sizeof description,
                                  nullptr, 0) < 0 ||
             description_ != description))
            continue;
        found = ftdi_usb_open_dev(context_, d->dev) == 0;
    }
    ftdi_list_free(&devices);
    return found;
}

bool FtdiBackend::open() {
    // Closing first releases any context left by an earlier open.
    close();
    context_ = ftdi_new();
    if (!context_) return false;
    opened_ = openMatchingDevice();
    const bool configured = opened_ && ftdi_set_baudrate(context_, kBaudRate) == 0 &&
                            ftdi_set_line_property(context_, BITS_8, STOP_BIT_1, NONE) == 0 &&
                            ftdi_setflowctrl(context_, SIO_DISABLE_FLOW_CTRL) == 0 &&
                            ftdi_set_latency_timer(context_, kLatencyMs) == 0 &&
                            ftdi_setrts(context_, 0) == 0 && ftdi_setdtr(context_, 1) == 0;
    if (!configured) close();
    return configured;
}

void FtdiBackend::close() {
    if (!context_) return;
    if (opened_) ftdi_usb_close(context_);
    ftdi_free(context_);
    context_ = nullptr;
    opened_ = false;
}

int FtdiBackend::write(std::span<const uint8_t> bytes, RealTimePoint deadline) {
    if (!opened_) return transfer::CouldNotStart;
    size_t done = 0;
    while (done < bytes.size()) {
        if (std::chrono::steady_clock::now() >= deadline) return transfer::TimedOut;
        // ftdi_write_data may take fewer bytes than it is given, so each pass writes the rest with
        // the time-out cut to what remains of the deadline.
        context_->usb_write_timeout = msUntil(deadline);
        const int n =
            ftdi_write_data(context_, bytes.data() + done, static_cast<int>(bytes.size() - done));
        if (n < 0) return transfer::Failed;
        done += static_cast<size_t>(n);
    }
    return transfer::Ok;
}

int FtdiBackend::readSome(std::span<uint8_t> buffer, RealTimePoint deadline) {
    // Returns -1 when the port is not open or a read fails, 0 when the deadline passed with
    // nothing read, and otherwise the byte count. One read is tried even when the deadline has
    // already passed.
    if (!opened_) return -1;
    for (;;) {
        context_->usb_read_timeout = msUntil(deadline);
        const int n = ftdi_read_data(context_, buffer.data(), static_cast<int>(buffer.size()));
        if (n != 0) return n < 0 ? -1 : n;
        if (std::chrono::steady_clock::now() >= deadline) return 0;
        // With a 1 ms latency timer the chip answers every poll at once; a short
        // pause keeps the loop from spinning a core.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void FtdiBackend::purge() {
    // ftdi_tcioflush drops both the receive and the transmit buffers; nothing happens when the
    // port is closed.
    if (opened_) ftdi_tcioflush(context_);
}

bool FtdiBackend::setDtr(bool active) {
    return opened_ && ftdi_setdtr(context_, active ? 1 : 0) == 0;
}

}  // namespace hd
