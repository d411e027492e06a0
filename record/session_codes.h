#pragma once
// The request codes that screens write into the session record, and the event
// codes that the session thread posts back with what each hands over.

#include <cstdint>
#include <optional>

namespace hd {

enum class ProtocolKind : int32_t {
    NoAnswer = 0,        // no answer from the control unit
    UnknownKeyWord = 1,  // K-line answer with a key word of neither family
    Kw1281 = 2,
    Kwp2000KLine = 3,
    Kwp2000Can = 4,
};

enum SessionMode : uint8_t {
    SessionModeInterface = 0,  // one slow-code request, no vehicle connection
    SessionModeDiagnosis = 1,  // connect to the unit and serve requests
    SessionModeObd = 2,        // detect generic OBD-II and serve its requests
    SessionModeNone = 255,     // the run ends at once
};

enum SessionRequest : uint16_t {
    // KWP2000 family, the same codes on the K-line and on CAN.
    Kwp2000Idle = 0,
    Kwp2000Identify = 1,
    Kwp2000ReadBlock = 2,
    Kwp2000ReadReadiness = 3,
    Kwp2000ReadFaultCodes = 4,
    Kwp2000ClearFaultCodes = 5,
    Kwp2000ReadFaultDetails = 7,
    Kwp2000ReadExtendedIdentification = 8,
    Kwp2000ReadBasicSetting = 9,
    Kwp2000Login = 10,
    Kwp2000WriteCoding = 11,
    Kwp2000StartOutputTests = 12,
    Kwp2000NextOutputTest = 13,
    Kwp2000RunOutputTest = 14,
    Kwp2000AdvanceOutputTest = 16,
    Kwp2000ReadOutputTest = 17,
    Kwp2000ReadFunctionList = 18,
    Kwp2000StartBlock = 19,
    Kwp2000StartBasicSetting = 20,
    Kwp2000StopBasicSetting = 21,
    Kwp2000RestartBasicSetting = 22,
    Kwp2000StartAdaptation = 23,
    Kwp2000OpenAdaptationChannel = 24,
    Kwp2000PrepareAdaptation = 25,
    Kwp2000ReadAdaptation = 26,
    Kwp2000StopAdaptation = 27,
    Kwp2000TestAdaptation = 28,
    Kwp2000SaveAdaptation = 29,
    Kwp2000StartSession = 30,
    Kwp2000EndSession = 31,
    Kwp2000ChangeAdaptationChannel = 33,
    Kwp2000BasicSettingToBlock = 34,
    Kwp2000BlockToBasicSetting = 35,
    Kwp2000Identify2 = 36,
    Kwp2000StopOutputTests = 37,
    Kwp2000ResumeBasicSetting = 38,

    // KW1281 family.
    Kw1281Identify = 80,
    Kw1281ReadMoreIdentification = 81,
    Kw1281Idle = 82,
    Kw1281ReadFaultCodes = 83,
    Kw1281ClearFaultCodes = 84,
    Kw1281ReadBlock = 85,
    Kw1281StartBlock = 86,
    Kw1281ReadReadiness = 87,
    Kw1281Login = 88,
    Kw1281ReadBasicSetting = 89,
    Kw1281StartBasicSetting = 90,
    Kw1281WriteCoding = 91,
    Kw1281OutputTest = 92,
    Kw1281ReadAdaptation = 93,
    Kw1281TestAdaptation = 94,
    Kw1281SaveAdaptation = 95,
    Kw1281EndSession = 96,
    Kw1281SingleReading = 97,
    Kw1281Reidentify = 98,

    // Generic OBD-II family.
    ObdIdle = 160,
    ObdReadSupportedPids = 161,
    ObdReadValues = 162,  // repeats while it stays the request
    ObdReadCodes = 163,
    ObdClearCodes = 164,
    ObdReadFreezeFrame = 165,
    ObdReadReadiness = 166,
    ObdReadVehicleInfo = 167,
    ObdReadTestResults = 168,
    ObdEndSession = 169,
    // Interface-only family (slow codes).
    SlowReadStart = 150,
    SlowReadCodes = 151,
    SlowClearCodes = 152,
    SlowStop = 153,
};

// Adding an event: its code here, its case in announcement() below (what it
// hands over with it), and its row in the dispatcher's event table (who
// handles it). The compiler refuses a code left out of either.
enum SessionEvent : uint8_t {
    EvAcknowledged = 0,  // only releases a waiting screen

    // Interface-only runs (slow codes).
    EvSlowStopped = 90,
    EvSlowClearSent = 91,
    EvSlowCodeEnd = 92,
    EvSlowNoAnswer = 93,
    EvSlowBadSignal = 94,
    EvSlowDigit = 95,
    EvSlowReadingNumber = 96,
    EvSlowWaiting = 97,
    EvSlowSending = 98,
    EvSlowFailed = 99,
    EvSlowLineReady = 100,

    // Generic OBD-II sessions.
    EvObdConnected = 120,
    EvObdNoAnswer = 121,
    EvObdLinkLost = 122,
    EvObdFailed = 123,  // no unit gave what was asked: the reason is handed over
    EvObdSupportedPids = 124,
    EvObdValues = 125,
    EvObdCodes = 126,
    EvObdCleared = 127,
    EvObdFreezeFrame = 128,
    EvObdReadiness = 129,
    EvObdVehicleInfo = 130,
    EvObdTestResults = 131,
    // KW1281 sessions.
    EvLinkAlive = 149,
    EvSingleReadingRefused = 150,
    EvSingleReadingValue = 151,
    EvKw1281ClearFailed = 152,
    EvKw1281FaultsCleared = 153,
    EvKw1281IdentificationPartial = 154,
    EvKw1281AdaptationNotSaved = 155,
    EvKw1281AdaptationSaved = 156,
    EvKw1281AdaptationRefused = 157,
    EvKw1281AdaptationTested = 158,
    EvKw1281ChannelRefused = 159,
    EvKw1281AdaptationValues = 160,
    EvKw1281TestsEnded = 161,
    EvKw1281TestsFinished = 162,
    EvKw1281TestFailed = 163,
    EvKw1281TestElement = 164,
    EvKw1281CodingAccepted = 166,
    EvKw1281BasicSettingFailed = 167,
    EvKw1281BasicSettingValues = 168,
    EvKw1281LoginRefused = 169,
    EvKw1281LoginAccepted = 170,
    EvKw1281NoReadiness = 171,
    EvKw1281Readiness = 172,
    EvKw1281BlockFailed = 173,
    EvKw1281BlockValues = 174,
    EvKw1281FaultsFailed = 175,
    EvKw1281Faults = 176,
    EvKw1281MoreIdentification = 177,
    EvKw1281LinkLost = 178,
    EvKw1281Identification = 179,
    EvKw1281Connected = 180,

    // KWP2000 sessions on the K-line and on CAN, and connection results.
    EvIdentification2 = 213,
    EvAdaptationNotSaved = 214,
    EvAdaptationSaved = 215,
    EvNoOutputTests = 216,
    EvBasicSettingFailed = 217,
    EvNoExtendedIdentification = 218,
    EvClearFailed = 219,
    EvUnknownProtocol = 220,
    EvKwp2000Connected = 221,
    EvNoAnswer = 222,
    EvNoReadiness = 223,
    EvOutputTestElement = 224,
    EvOutputTestFailed = 225,
    EvCodingRefused = 226,
    EvLoginRefused = 227,
    EvNoBasicSetting = 228,
    EvBlockFailed = 229,
    EvFunctionList = 230,
    EvLinkLost = 231,
    EvSessionStarted = 233,
    EvFaultsFailed = 234,
    EvAdaptationTestFailed = 236,
    EvAdaptationTestPassed = 237,
    EvChannelRefused = 238,
    EvAdaptationValues = 239,
    EvNoAdaptation = 241,
    EvOutputTestValues = 242,
    EvCodingAccepted = 243,
    EvLoginAccepted = 244,
    EvBasicSettingValues = 245,
    EvExtendedIdentification = 246,
    EvFaultDetails = 247,
    EvFaultsCleared = 250,
    EvFaults = 251,
    EvReadiness = 252,
    EvBlockValues = 253,
    EvIdentification = 254,
};

// The part of the session record an event hands over with it, which
// copyAnnouncedResults copies when the event is posted.
enum class Announces : uint8_t {
    Nothing,
    // The unit's identification; the scan also keeps the identification of
    // the unit it found with its function list, and with faults it could not read.
    Identification,
    BlockValues,                    // a block's values with the request they answer
    BlockRefusal,                   // the block refused, as sent and as asked for
    AdaptationValues,               // with the channel asked for
    ChannelRefusal,                 // the channel asked for
    ChannelRefusalWithUnitChannel,  // and the channel the unit named
    AdaptationVerdict,              // the channel and the new value it answers
    OutputTestValues,
    SingleReading,
    OutputTestElement,
    IdentifiedFaults,  // the fault codes under the unit's identification
    FaultDetails,      // the fault codes with their details
    Readiness,
    SlowDigits,
    Obd,  // the generic OBD-II results
};

// What the event `code` announces; nullopt for a code that is no event. One
// case per event, in code order, with no default: the compiler names an event
// left out.
constexpr std::optional<Announces> announcement(uint8_t code) {
    switch (static_cast<SessionEvent>(code)) {
        case EvAcknowledged:
            return Announces::Nothing;
        case EvSlowStopped:
            return Announces::Nothing;
        case EvSlowClearSent:
            return Announces::Nothing;
        case EvSlowCodeEnd:
            return Announces::SlowDigits;
        case EvSlowNoAnswer:
            return Announces::Nothing;
        case EvSlowBadSignal:
            return Announces::Nothing;
        case EvSlowDigit:
            return Announces::SlowDigits;
        case EvSlowReadingNumber:
            return Announces::Nothing;
        case EvSlowWaiting:
            return Announces::Nothing;
        case EvSlowSending:
            return Announces::Nothing;
        case EvSlowFailed:
            return Announces::Nothing;
        case EvSlowLineReady:
            return Announces::Nothing;
        case EvObdConnected:
            return Announces::Obd;
        case EvObdNoAnswer:
            return Announces::Obd;
        case EvObdLinkLost:
            return Announces::Nothing;
        case EvObdFailed:
            return Announces::Obd;
        case EvObdSupportedPids:
            return Announces::Obd;
        case EvObdValues:
            return Announces::Obd;
        case EvObdCodes:
            return Announces::Obd;
        case EvObdCleared:
            return Announces::Obd;
        case EvObdFreezeFrame:
            return Announces::Obd;
        case EvObdReadiness:
            return Announces::Obd;
        case EvObdVehicleInfo:
            return Announces::Obd;
        case EvObdTestResults:
            return Announces::Obd;
        case EvLinkAlive:
            return Announces::Nothing;
        case EvSingleReadingRefused:
            return Announces::Nothing;
        case EvSingleReadingValue:
            return Announces::SingleReading;
        case EvKw1281ClearFailed:
            return Announces::Nothing;
        case EvKw1281FaultsCleared:
            return Announces::Nothing;
        case EvKw1281IdentificationPartial:
            return Announces::Identification;
        case EvKw1281AdaptationNotSaved:
            return Announces::Nothing;
        case EvKw1281AdaptationSaved:
            return Announces::Nothing;
        case EvKw1281AdaptationRefused:
            return Announces::AdaptationVerdict;
        case EvKw1281AdaptationTested:
            return Announces::AdaptationVerdict;
        case EvKw1281ChannelRefused:
            return Announces::ChannelRefusal;
        case EvKw1281AdaptationValues:
            return Announces::AdaptationValues;
        case EvKw1281TestsEnded:
            return Announces::Nothing;
        case EvKw1281TestsFinished:
            return Announces::Nothing;
        case EvKw1281TestFailed:
            return Announces::Nothing;
        case EvKw1281TestElement:
            return Announces::OutputTestElement;
        case EvKw1281CodingAccepted:
            return Announces::Nothing;
        case EvKw1281BasicSettingFailed:
            return Announces::BlockRefusal;
        case EvKw1281BasicSettingValues:
            return Announces::BlockValues;
        case EvKw1281LoginRefused:
            return Announces::Nothing;
        case EvKw1281LoginAccepted:
            return Announces::Nothing;
        case EvKw1281NoReadiness:
            return Announces::Nothing;
        case EvKw1281Readiness:
            return Announces::Readiness;
        case EvKw1281BlockFailed:
            return Announces::BlockRefusal;
        case EvKw1281BlockValues:
            return Announces::BlockValues;
        case EvKw1281FaultsFailed:
            return Announces::Identification;
        case EvKw1281Faults:
            return Announces::IdentifiedFaults;
        case EvKw1281MoreIdentification:
            return Announces::Identification;
        case EvKw1281LinkLost:
            return Announces::Nothing;
        case EvKw1281Identification:
            return Announces::Identification;
        case EvKw1281Connected:
            return Announces::Nothing;
        case EvIdentification2:
            return Announces::Nothing;
        case EvAdaptationNotSaved:
            return Announces::Nothing;
        case EvAdaptationSaved:
            return Announces::Nothing;
        case EvNoOutputTests:
            return Announces::Nothing;
        case EvBasicSettingFailed:
            return Announces::BlockRefusal;
        case EvNoExtendedIdentification:
            return Announces::Nothing;
        case EvClearFailed:
            return Announces::Nothing;
        case EvUnknownProtocol:
            return Announces::Nothing;
        case EvKwp2000Connected:
            return Announces::Nothing;
        case EvNoAnswer:
            return Announces::Nothing;
        case EvNoReadiness:
            return Announces::Nothing;
        case EvOutputTestElement:
            return Announces::OutputTestElement;
        case EvOutputTestFailed:
            return Announces::Nothing;
        case EvCodingRefused:
            return Announces::Nothing;
        case EvLoginRefused:
            return Announces::Nothing;
        case EvNoBasicSetting:
            return Announces::Nothing;
        case EvBlockFailed:
            return Announces::BlockRefusal;
        case EvFunctionList:
            return Announces::Identification;
        case EvLinkLost:
            return Announces::Nothing;
        case EvSessionStarted:
            return Announces::Nothing;
        case EvFaultsFailed:
            return Announces::Identification;
        case EvAdaptationTestFailed:
            return Announces::AdaptationVerdict;
        case EvAdaptationTestPassed:
            return Announces::AdaptationVerdict;
        case EvChannelRefused:
            return Announces::ChannelRefusalWithUnitChannel;
        case EvAdaptationValues:
            return Announces::AdaptationValues;
        case EvNoAdaptation:
            return Announces::Nothing;
        case EvOutputTestValues:
            return Announces::OutputTestValues;
        case EvCodingAccepted:
            return Announces::Nothing;
        case EvLoginAccepted:
            return Announces::Nothing;
        case EvBasicSettingValues:
            return Announces::BlockValues;
        case EvExtendedIdentification:
            return Announces::Identification;
        case EvFaultDetails:
            return Announces::FaultDetails;
        case EvFaultsCleared:
            return Announces::Nothing;
        case EvFaults:
            return Announces::IdentifiedFaults;
        case EvReadiness:
            return Announces::Readiness;
        case EvBlockValues:
            return Announces::BlockValues;
        case EvIdentification:
            return Announces::Identification;
    }
    return std::nullopt;
}

}  // namespace hd
