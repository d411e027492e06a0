/*
 * Copies the part of the session record that an event announces into a fresh EventResults, so the
 * receiver can read it while the session thread moves on. announcement(code) picks the part, and
 * every field outside that part keeps its default. Arrays in the record are cut to their own
 * counts by firstOf, so stale entries past the count never travel with the event.
 */
#include "record/event_results.h"

#include <algorithm>

#include "record/session_codes.h"

namespace hd {
namespace {

// Copies the first `count` elements, clamped to the array's size: a count above the size yields
// the whole array and a count of 0 yields an empty vector, so an overflowing count can never read
// past the end.
template <typename Array>
std::vector<typename Array::value_type> firstOf(const Array& array, size_t count) {
    return {array.begin(), array.begin() + std::min(count, array.size())};
}

// Codes and status are cut to the same faultCount, so status[i] stays paired with codes[i]. Any
// nonzero obdCodeFormat becomes true.
FaultList copyFaults(const DiagSession& s) {
    return {firstOf(s.faultCodes, s.faultCount), firstOf(s.faultStatus, s.faultCount),
            s.obdCodeFormat != 0};
}

}  // namespace

EventResults copyAnnouncedResults(uint8_t code, const DiagSession& s) {
    EventResults r;
    // A code that is no event makes announcement return nullopt, which falls back to Nothing and
    // so returns empty results. The switch has no default, so it needs a case for every Announces
    // value.
    switch (announcement(code).value_or(Announces::Nothing)) {
        case Announces::Nothing:
            break;
        case Announces::Identification:
            r.identification = s.identification;
            break;
        case Announces::BlockValues:
            r.values = firstOf(s.blockValues, s.blockValueCount);
            // Element 0 of blockRequest holds the basic-setting state and element 1 the block as
            // sent. A refusal below copies only the block as sent and as asked for, with no
            // values.
            r.basicSettingState = s.blockRequest[0];
            r.blockSent = s.blockRequest[1];
            r.blockNumber = s.blockNumber;
            break;
        case Announces::BlockRefusal:
            r.blockSent = s.blockRequest[1];
            r.blockNumber = s.blockNumber;
            break;
        case Announces::AdaptationValues:
            r.adaptationChannel = s.inputs.adaptationChannel;
            r.adaptationValue = s.adaptationValue;
            r.values = firstOf(s.adaptationValues, s.adaptationValueCount);
            break;
        case Announces::ChannelRefusal:
            r.adaptationChannel = s.inputs.adaptationChannel;
            break;
        case Announces::ChannelRefusalWithUnitChannel:
            r.adaptationChannel = s.inputs.adaptationChannel;
            r.unitAdaptationChannel = s.adaptationUnitChannel;
            break;
        // A verdict holds for the value and channel it answers, which a test
        // still under way may not be.
        case Announces::AdaptationVerdict:
            r.adaptationChannel = s.inputs.adaptationChannel;
            r.adaptationNewValue = s.inputs.adaptationNewValue;
            break;
        case Announces::OutputTestValues:
            r.values = firstOf(s.outputTestValues, s.outputTestValueCount);
            r.outputTestElement = s.outputTestElement;
            break;
        case Announces::SingleReading:
            r.singleReading = s.singleReadingValue;
            break;
        case Announces::OutputTestElement:
            r.outputTestElement = s.outputTestElement;
            // A unit that reports OBD-form codes names its elements in "CodesObd2.dat".
            r.faults.obdCodeFormat = s.obdCodeFormat != 0;
            break;
        case Announces::IdentifiedFaults:
            r.identification = s.identification;
            r.faults = copyFaults(s);
            break;
        case Announces::FaultDetails:
            r.faults = copyFaults(s);
            // The details are cut to faultCount like the codes, so detail i belongs to code i.
            // faultDetailLines relies on that pairing.
            r.faultDetails = firstOf(s.faultDetails, s.faultCount);
            break;
        case Announces::Readiness:
            r.readinessResults = s.readinessResults;
            r.readinessCode = s.readinessCode;
            break;
        case Announces::SlowDigits:
            r.slowDigits = s.slowDigits;
            r.slowDigitCount = s.slowDigitCount;
            break;
        case Announces::Obd:
            r.obd = s.obd;
            break;
    }
    return r;
}

}  // namespace hd
