#include "sim/blink_code_unit.h"

namespace hd::sim {
namespace {

using std::chrono::milliseconds;

// A blink code is slow: half a second a pulse, a pause between digits.
constexpr milliseconds kAnswerDelay{2000};
constexpr milliseconds kPulse{500};
constexpr milliseconds kDigitPause{1000};
constexpr milliseconds kNoAnswerWait{3000};
// While the line is shorted the interface repeats its "sending" report at this
// pace, so a tester waiting 10 s for each report never mistakes a 15 s short
// for silence.
constexpr milliseconds kSendingRepeat{5000};

SlowReport report(ProtocolDuration delay, uint8_t sub, uint8_t b1 = 0, uint8_t b2 = 0) {
    return SlowReport{delay, {sub, b1, b2}};
}

// "Sending", repeated while the line is shorted, then "waiting" at its end.
std::vector<SlowReport> shortingReports(ProtocolDuration shortTime) {
    std::vector<SlowReport> reports{report({}, slow_report::Sending)};
    for (; shortTime > kSendingRepeat; shortTime -= kSendingRepeat)
        reports.push_back(report(kSendingRepeat, slow_report::Sending));
    reports.push_back(report(shortTime, slow_report::Waiting));
    return reports;
}

}  // namespace

void BlinkCodeUnit::clear() {
    cleared_ = true;
    next_ = 0;
}

std::vector<SlowReport> BlinkCodeUnit::read(ProtocolDuration shortTime) {
    std::vector<SlowReport> reports = shortingReports(shortTime);
    reports.push_back(report(kAnswerDelay, slow_report::ReadingNumber));
    if (config_.badSignal) {
        reports.push_back(report(kDigitPause, slow_report::BadSignal));
        return reports;
    }
    const auto& list = cleared_ ? config_.outputTests : config_.faultCodes;
    const uint16_t code = next_ < list.size() ? list[next_++] : 0;
    const uint8_t digits[] = {
        static_cast<uint8_t>(code / 1000 % 10), static_cast<uint8_t>(code / 100 % 10),
        static_cast<uint8_t>(code / 10 % 10), static_cast<uint8_t>(code % 10)};
    for (uint8_t position = 0; position < 4; ++position) {
        const uint8_t d = digits[position];
        reports.push_back(
            report(kPulse * (d == 0 ? 10 : d) + kDigitPause, slow_report::Digit, position, d));
    }
    reports.push_back(report(kDigitPause, slow_report::CodeEnd));
    return reports;
}

std::vector<SlowReport> slowReadingWithoutUnit(ProtocolDuration shortTime) {
    std::vector<SlowReport> reports = shortingReports(shortTime);
    reports.push_back(report(kNoAnswerWait, slow_report::Ended));
    return reports;
}

}  // namespace hd::sim
