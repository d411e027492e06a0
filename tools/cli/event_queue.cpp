#include "tools/cli/event_queue.h"

#include <algorithm>

namespace hd::cli {
namespace {

template <typename Array>
std::vector<typename Array::value_type> firstOf(const Array& array, size_t count) {
    return {array.begin(), array.begin() + std::min(count, array.size())};
}

EventResults copyAnnouncedResults(uint8_t code, const DiagSession& s) {
    EventResults r;
    switch (code) {
        case EvKw1281IdentificationPartial:
        case EvKw1281Identification:
        case EvKw1281MoreIdentification:
        case EvIdentification:
        case EvExtendedIdentification:
            r.identification = s.identification;
            break;
        case EvKw1281BlockValues:
        case EvKw1281BasicSettingValues:
        case EvBlockValues:
        case EvBasicSettingValues:
            r.values = firstOf(s.blockValues, s.blockValueCount);
            r.basicSettingState = s.blockRequest[0];
            break;
        case EvKw1281AdaptationValues:
        case EvAdaptationValues:
            r.adaptationValue = s.adaptationValue;
            r.values = firstOf(s.adaptationValues, s.adaptationValueCount);
            break;
        case EvOutputTestValues:
            r.values = firstOf(s.outputTestValues, s.outputTestValueCount);
            break;
        case EvSingleReadingValue:
            r.singleReading = s.singleReadingValue;
            break;
        case EvKw1281TestElement:
        case EvOutputTestElement:
            r.outputTestElement = s.outputTestElement;
            break;
        case EvKw1281Faults:
        case EvFaults:
        case EvFaultDetails:
            r.faults.codes = firstOf(s.faultCodes, s.faultCount);
            r.faults.status = firstOf(s.faultStatus, s.faultCount);
            r.faults.obdCodeFormat = s.obdCodeFormat == 1;
            if (code == EvFaultDetails) r.faultDetails = firstOf(s.faultDetails, s.faultCount);
            break;
        case EvKw1281Readiness:
        case EvReadiness:
            r.readinessResults = s.readinessResults;
            r.readinessCode = s.readinessCode;
            break;
        case EvSlowDigit:
        case EvSlowCodeEnd:
            r.slowDigits = s.slowDigits;
            r.slowDigitCount = s.slowDigitCount;
            break;
        default:
            break;
    }
    return r;
}

}  // namespace

void EventQueue::postEvent(uint8_t code) {
    PostedEvent event{code, copyAnnouncedResults(code, session_)};
    {
        std::lock_guard lock(mutex_);
        // An idle link posts a keep-alive every few milliseconds; one waiting is enough.
        if (code == EvLinkAlive && !events_.empty() && events_.back().code == EvLinkAlive) return;
        events_.push_back(std::move(event));
    }
    posted_.notify_one();
}

std::optional<PostedEvent> EventQueue::next(RealTimePoint deadline) {
    std::unique_lock lock(mutex_);
    if (!posted_.wait_until(lock, deadline, [this] { return !events_.empty(); }))
        return std::nullopt;
    PostedEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

void EventQueue::discardPending() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace hd::cli
