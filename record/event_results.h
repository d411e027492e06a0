#pragma once
// The results an event announces, copied from the session record when the
// event is posted. The session thread goes on with its next exchange as soon
// as it has posted, and a reading loop overwrites its result area at once; the
// other side of the hand-off reads only the copy.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/fault_texts.h"
#include "record/diag_session.h"

namespace hd {

struct FaultList {
    std::vector<uint32_t> codes;
    std::vector<uint8_t> status;
    bool obdCodeFormat = false;

    FaultRecordView view() const {
        return {static_cast<uint32_t>(codes.size()), codes, status, obdCodeFormat};
    }
};

// What the event announces; the rest stays empty.
struct EventResults {
    ControlUnitIdentification identification;
    std::vector<MeasuredValue> values;  // block, basic setting, adaptation or output test
    uint8_t basicSettingState = 0;      // 1 switched off, 2 switched on
    uint8_t blockSent = 0;              // the block read or refused, as sent
    int32_t blockNumber = 0;            // the block the user had asked for
    uint8_t adaptationChannel = 0;      // the channel asked for when the values came
    uint16_t adaptationValue = 0;
    uint16_t adaptationNewValue = 0;               // the value a test verdict answers
    std::optional<uint8_t> unitAdaptationChannel;  // with a KWP2000 refusal of a channel
    std::string singleReading;
    uint32_t outputTestElement = 0;
    FaultList faults;  // with an output-test element: only whether OBD-form codes are in use
    std::vector<FaultDetail> faultDetails;
    ReadinessResults readinessResults;
    std::string readinessCode;
    std::array<uint8_t, 4> slowDigits{};
    uint8_t slowDigitCount = 0;
    ObdResults obd;
};

struct PostedEvent {
    uint8_t code = 0;
    EventResults results;
    // The protocol time at which it was posted, where the receiver needs it.
    std::chrono::nanoseconds postedAt{};
};

// On the session thread, right after the result area of `code` is written.
EventResults copyAnnouncedResults(uint8_t code, const DiagSession& session);

}  // namespace hd
