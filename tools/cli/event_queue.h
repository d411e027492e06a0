#pragma once
// Hands the session thread's events to the main thread. The session thread
// goes on with its next exchange as soon as it has posted, and a reading loop
// overwrites its result area at once; so postEvent copies the area the event
// announces, and the main thread reads only the copy.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/fault_texts.h"
#include "link/clock.h"
#include "session/diag_session.h"
#include "session/event_sink.h"

namespace hd::cli {

struct FaultList {
    std::vector<uint32_t> codes;
    std::vector<uint8_t> status;
    bool obdCodeFormat = false;

    FaultRecordView view() const {
        return {static_cast<uint32_t>(codes.size()), codes, status, obdCodeFormat};
    }
};

// The results an event announces; the rest stays empty.
struct EventResults {
    ControlUnitIdentification identification;
    std::vector<MeasuredValue> values;  // block, basic setting, adaptation or output test
    uint8_t basicSettingState = 0;      // 1 switched off, 2 switched on
    uint16_t adaptationValue = 0;
    std::string singleReading;
    uint32_t outputTestElement = 0;
    FaultList faults;
    std::vector<FaultDetail> faultDetails;
    ReadinessResults readinessResults;
    std::string readinessCode;
    std::array<uint8_t, 4> slowDigits{};
    uint8_t slowDigitCount = 0;
};

struct PostedEvent {
    uint8_t code = 0;
    EventResults results;
};

class EventQueue final : public EventSink {
public:
    explicit EventQueue(const DiagSession& session) : session_(session) {}

    // On the session thread, right after the result area is written.
    void postEvent(uint8_t code) override;

    // The oldest event not yet taken; nothing when none comes before `deadline`.
    std::optional<PostedEvent> next(RealTimePoint deadline);
    // Drops the events not yet taken (those of a run that has ended).
    void discardPending();

private:
    const DiagSession& session_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<PostedEvent> events_;
};

}  // namespace hd::cli
