#include "record/event_results.h"

#include <algorithm>

namespace hd {
namespace {

template <typename Array>
std::vector<typename Array::value_type> firstOf(const Array& array, size_t count) {
    return {array.begin(), array.begin() + std::min(count, array.size())};
}

}  // namespace

EventResults copyAnnouncedResults(uint8_t code, const DiagSession& s) {
    EventResults r;
    switch (code) {
        case EvKw1281IdentificationPartial:
        case EvKw1281Identification:
        case EvKw1281MoreIdentification:
        case EvIdentification:
        case EvExtendedIdentification:
        // The scan keeps the identification of the unit it found.
        case EvFunctionList:
            r.identification = s.identification;
            break;
        case EvKw1281BlockValues:
        case EvKw1281BasicSettingValues:
        case EvBlockValues:
        case EvBasicSettingValues:
            r.values = firstOf(s.blockValues, s.blockValueCount);
            r.basicSettingState = s.blockRequest[0];
            r.blockSent = s.blockRequest[1];
            r.blockNumber = s.blockNumber;
            break;
        case EvKw1281BlockFailed:
        case EvKw1281BasicSettingFailed:
        case EvBlockFailed:
        case EvBasicSettingFailed:
            r.blockSent = s.blockRequest[1];
            r.blockNumber = s.blockNumber;
            break;
        case EvKw1281AdaptationValues:
        case EvAdaptationValues:
            r.adaptationChannel = s.inputs.adaptationChannel;
            r.adaptationValue = s.adaptationValue;
            r.values = firstOf(s.adaptationValues, s.adaptationValueCount);
            break;
        case EvKw1281ChannelRefused:
            r.adaptationChannel = s.inputs.adaptationChannel;
            break;
        case EvChannelRefused:
            r.adaptationChannel = s.inputs.adaptationChannel;
            r.unitAdaptationChannel = s.adaptationUnitChannel;
            break;
        // A verdict holds for the value and channel it answers, which a test
        // still under way may not be.
        case EvKw1281AdaptationTested:
        case EvKw1281AdaptationRefused:
        case EvAdaptationTestPassed:
        case EvAdaptationTestFailed:
            r.adaptationChannel = s.inputs.adaptationChannel;
            r.adaptationNewValue = s.inputs.adaptationNewValue;
            break;
        case EvOutputTestValues:
            r.values = firstOf(s.outputTestValues, s.outputTestValueCount);
            r.outputTestElement = s.outputTestElement;
            break;
        case EvSingleReadingValue:
            r.singleReading = s.singleReadingValue;
            break;
        case EvKw1281TestElement:
        case EvOutputTestElement:
            r.outputTestElement = s.outputTestElement;
            // A unit that reports OBD-form codes names its elements in "CodesObd2.dat".
            r.faults.obdCodeFormat = s.obdCodeFormat != 0;
            break;
        // The scan reports the unit's faults, or that there are none to read,
        // under its identification.
        case EvKw1281FaultsFailed:
        case EvFaultsFailed:
            r.identification = s.identification;
            break;
        case EvKw1281Faults:
        case EvFaults:
            r.identification = s.identification;
            [[fallthrough]];
        case EvFaultDetails:
            r.faults.codes = firstOf(s.faultCodes, s.faultCount);
            r.faults.status = firstOf(s.faultStatus, s.faultCount);
            r.faults.obdCodeFormat = s.obdCodeFormat != 0;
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

}  // namespace hd
