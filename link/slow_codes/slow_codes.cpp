#include "link/slow_codes/slow_codes.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "link/port/interface_framing.h"
#include "link/port/transfer_result.h"

namespace hd {
namespace {

constexpr int64_t kReportTimeoutMs = 10000;
// How often a reading that waits for a report looks whether the user has left.
constexpr int64_t kStopCheckMs = 20;

// A report holds its kind, and a digit report the position and value after it;
// one too short for them would be read from what an earlier packet left behind.
bool carriesItsFields(const InterfacePacket& report) {
    const size_t dataBytes = report.length() > 2 ? report.length() - 2u : 0u;
    return dataBytes > 0 && dataBytes >= (report.data(0) == slow_report::Digit ? 3u : 1u);
}

// Acts on one 0xF5 report; false when it ends the reading.
bool handleSlowReport(const InterfacePacket& report, DiagSession& session, EventSink& events) {
    switch (report.data(0)) {
        case slow_report::Sending:
            events.postEvent(EvSlowSending);
            return true;
        case slow_report::Waiting:
            events.postEvent(EvSlowWaiting);
            return true;
        case slow_report::ReadingNumber:
            events.postEvent(EvSlowReadingNumber);
            return true;
        case slow_report::Digit: {
            // The buffer holds four digits; a position beyond it has no place and
            // is ignored rather than written past the buffer.
            const uint8_t position = report.data(1);
            if (position >= session.slowDigits.size()) return true;
            session.slowDigits[position] = report.data(2);
            session.slowDigitCount = static_cast<uint8_t>(position + 1);
            events.postEvent(EvSlowDigit);
            return true;
        }
        case slow_report::BadSignal:
            events.postEvent(EvSlowBadSignal);
            return false;
        case slow_report::Ended:
            events.postEvent(EvSlowNoAnswer);
            return false;
        case slow_report::CodeEnd:
            events.postEvent(EvSlowCodeEnd);
            return false;
        default:
            return true;
    }
}

// The length byte of the next report, or transfer::TimedOut when none came
// within kReportTimeoutMs or `request` changed meanwhile: a stop is served at
// once, however long the interface stays silent.
int awaitReport(LinkPort& port, const std::atomic<uint16_t>& request) {
    const ProtocolDuration end = clock::now() + std::chrono::milliseconds(kReportTimeoutMs);
    while (request == SlowReadCodes) {
        const int64_t left = clock::msLeftUntil(end);
        if (left <= 0) break;
        const int length = port.readByte(std::min(left, kStopCheckMs));
        if (length != transfer::TimedOut) return length;
    }
    return transfer::TimedOut;
}

void readSlowCodes(LinkPort& port, DiagSession& session, EventSink& events) {
    const uint32_t time = session.slowShortTime;
    const uint8_t data[] = {static_cast<uint8_t>(time >> 8), static_cast<uint8_t>(time)};
    if (sendCommand(port, makeCommand(command::SlowCodesRead, data)) != transfer::Ok) {
        events.postEvent(EvSlowFailed);
        return;
    }
    session.linkActive = 1;
    while (session.linkActive == 1 && session.request == SlowReadCodes) {
        const int length = awaitReport(port, session.request);
        const ReportStatus status = length < 0
                                        ? ReportStatus::None
                                        : receiveReportAfter(port, session.lastInterfaceReply,
                                                             static_cast<uint8_t>(length));
        // A corrupt report is dropped and the reading goes on; silence ends it,
        // and so does a stop, which is served below.
        if (status == ReportStatus::Corrupt) continue;
        if (status == ReportStatus::None) {
            if (session.request == SlowReadCodes) session.linkActive = 0;
            break;
        }
        const InterfacePacket& reply = session.lastInterfaceReply;
        // A short one is dropped as a corrupt one is.
        if (reply.code() != report::SlowCodes || !carriesItsFields(reply)) continue;
        if (!handleSlowReport(reply, session, events)) session.linkActive = 0;
    }
}

// The interface ends its procedure; whatever it still had to report is dropped.
void stopSlowCodes(LinkPort& port, EventSink& events) {
    sendCommand(port, makeCommand(command::SlowCodesEnd));
    events.postEvent(EvSlowStopped);
}

}  // namespace

void runSlowCodeRequest(LinkPort& port, DiagSession& session, EventSink& events) {
    switch (session.request) {
        case SlowReadStart:
            events.postEvent(setLines(port, session.slowLineConfig) == transfer::Ok
                                 ? EvSlowLineReady
                                 : EvSlowFailed);
            break;
        case SlowReadCodes:
            readSlowCodes(port, session, events);
            // Leaving the slow-code screen writes the stop while the reading
            // waits for a report: the same run serves it at once, so that the
            // interface does not go on counting pulses for nobody and the
            // screen hears of it. A reading that ended by itself has nothing
            // left to stop.
            if (session.linkActive == 1 && session.request == SlowStop) {
                session.linkActive = 0;
                stopSlowCodes(port, events);
            }
            break;
        case SlowClearCodes: {
            const bool sent =
                setLines(port, session.slowLineConfig) == transfer::Ok &&
                sendCommand(port, makeCommand(command::SlowCodesClear)) == transfer::Ok;
            events.postEvent(sent ? EvSlowClearSent : EvSlowFailed);
            break;
        }
        case SlowStop:
            stopSlowCodes(port, events);
            break;
        default:
            break;
    }
}

}  // namespace hd
