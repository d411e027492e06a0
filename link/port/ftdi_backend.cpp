/*
 * Drives the interface's FTDI chip through libftdi1. open() frees any earlier context, opens the
 * first USB device whose description matches (or any, when none is given) and sets 115200 baud,
 * 8N1, no flow control, a 1 ms latency timer, RTS low and DTR high. write and readSome turn a real
 * deadline into libftdi's millisecond time-outs. A failed open closes everything again and leaves
 * its reason in openFailure_.
 */
#include "link/port/ftdi_backend.h"

#include <libftdi1/ftdi.h>

#include <algorithm>
#include <thread>

#include "link/port/transfer_result.h"

namespace hd {
namespace {

constexpr int kBaudRate = 115200;
// The chip holds received bytes until its latency timer runs out (16 ms by
// default); every K-line echo would wait that long and break the byte timing.
constexpr unsigned char kLatencyMs = 1;

// Never 0 or negative: a passed deadline gives 1 ms, and one 90 s away gives 60000.
int msUntil(RealTimePoint deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 1, 60'000));
}

}  // namespace

bool FtdiBackend::openMatchingDevice() {
    ftdi_device_list* devices = nullptr;
    // Zero devices and a libftdi error both end here.
    if (ftdi_usb_find_all(context_, &devices, 0, 0) <= 0) {
        openFailure_ = "no FTDI device found on USB";
        return false;
    }
    bool found = false;
    // The fallback reason when no device matches; a later, more precise reason replaces it.
    openFailure_ = "no FTDI device described \"" + description_ + "\"";
    // The loop ends at the first device that opens; later devices are not looked at.
    for (ftdi_device_list* d = devices; d && !found; d = d->next) {
        char description[256] = {};
        char serial[128] = {};
        if (ftdi_usb_get_strings(context_, d->dev, nullptr, 0, description, sizeof description,
                                 serial, sizeof serial) < 0) {
            // Reading the strings opens the device: without the right to, say so.
            openFailure_ = std::string("cannot open the FTDI device (") +
                           ftdi_get_error_string(context_) +
                           "): without the udev rule, only root may open it";
            continue;
        }
        // An exact match is needed unless the wanted description is empty.
        if (!description_.empty() && description_ != description) continue;
        found = ftdi_usb_open_dev(context_, d->dev) == 0;
        if (!found) {
            openFailure_ = std::string("cannot open the FTDI device \"") + description +
                           "\": " + ftdi_get_error_string(context_);
            continue;
        }
        openedDescription_ = description;
        openedSerial_ = serial;
    }
    ftdi_list_free(&devices);
    return found;
}

bool FtdiBackend::open() {
    // Frees a context from an earlier open before a new one is made.
    close();
    context_ = ftdi_new();
    if (!context_) return false;
    opened_ = openMatchingDevice();
    // Each step runs only when all before it succeeded; the first failure skips the rest.
    const bool configured = opened_ && ftdi_set_baudrate(context_, kBaudRate) == 0 &&
                            ftdi_set_line_property(context_, BITS_8, STOP_BIT_1, NONE) == 0 &&
                            ftdi_setflowctrl(context_, SIO_DISABLE_FLOW_CTRL) == 0 &&
                            ftdi_set_latency_timer(context_, kLatencyMs) == 0 &&
                            ftdi_setrts(context_, 0) == 0 && ftdi_setdtr(context_, 1) == 0;
    // Keeps the reason from openMatchingDevice when the device never opened.
    if (opened_ && !configured)
        openFailure_ =
            std::string("cannot set up the FTDI device: ") + ftdi_get_error_string(context_);
    if (!configured) close();
    return configured;
}

PortDescription FtdiBackend::describe() const {
    PortDescription description{"usb", openedDescription_, openedSerial_, {}};
    // The latency field stays empty when closed or when the read-back fails.
    unsigned char latency = 0;
    if (opened_ && ftdi_get_latency_timer(context_, &latency) == 0)
        description.latencyTimerMs = latency;
    return description;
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
        // Checked before each chunk, so a partial write that outlasts the deadline reports
        // TimedOut.
        if (std::chrono::steady_clock::now() >= deadline) return transfer::TimedOut;
        // Each call gets only the time left, so the whole write keeps within the deadline.
        context_->usb_write_timeout = msUntil(deadline);
        const int n =
            ftdi_write_data(context_, bytes.data() + done, static_cast<int>(bytes.size() - done));
        if (n < 0) return transfer::Failed;
        done += static_cast<size_t>(n);
    }
    return transfer::Ok;
}

int FtdiBackend::readSome(std::span<uint8_t> buffer, RealTimePoint deadline) {
    // -1 here, not a transfer code.
    if (!opened_) return -1;
    for (;;) {
        context_->usb_read_timeout = msUntil(deadline);
        const int n = ftdi_read_data(context_, buffer.data(), static_cast<int>(buffer.size()));
        // 0 means nothing arrived yet; that is returned only once the deadline has passed.
        if (n != 0) return n < 0 ? -1 : n;
        if (std::chrono::steady_clock::now() >= deadline) return 0;
        // With a 1 ms latency timer the chip answers every poll at once; a short
        // pause keeps the loop from spinning a core.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void FtdiBackend::purge() {
    if (opened_) ftdi_tcioflush(context_);
}

// False when no device is open, without touching the chip.
bool FtdiBackend::setDtr(bool active) {
    return opened_ && ftdi_setdtr(context_, active ? 1 : 0) == 0;
}

}  // namespace hd
