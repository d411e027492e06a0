/*
 * Runs one session on the thread, choosing by DiagSession::sessionMode whether to connect to a
 * control unit, detect an OBD link or serve a single slow-code request. Once connected,
 * serveRequests walks a protocol's table of RequestRow entries and serves each row whose code the
 * shared request field holds. serveOnce runs the row's service, matches its result to an outcome,
 * posts that outcome's event, sends keep-alives and writes the next request code. Request codes
 * are only written by compare-and-swap, so a code the screens wrote meanwhile is kept. Serving
 * ends when linkActive leaves 1 or the thread's terminated flag is set.
 */
#include "session/session_run.h"

#include <algorithm>

#include "link/connection.h"
#include "link/kw1281/kw1281_services.h"
#include "link/kwp2000/kwp2000_services.h"
#include "link/port/clock.h"
#include "link/slow_codes/slow_codes.h"
#include "session/obd_requests.h"

namespace hd {
namespace {

// A pass that finds no code it serves waits this long before the next one, so
// an unknown request does not keep a core busy.
constexpr auto kIdlePassPause = std::chrono::milliseconds(2);

// On CAN the idle channel test follows 50 ms after a service, then every 350 ms.
constexpr int32_t kCanDelayAfterService = 50;
constexpr int32_t kCanDelayWhenIdle = 350;

}  // namespace

// Only references are kept, so the port, session, companions, sink, flag and counters must outlive
// the run.
SessionRun::SessionRun(LinkPort& port, DiagSession& session, SessionCompanions& companions,
                       EventSink& events, const std::atomic<bool>& terminated,
                       CanReadingCounters& canReadings)
    : port_(port),
      session_(session),
      companions_(companions),
      events_(events),
      terminated_(terminated),
      canReadings_(canReadings) {}

// Any other mode, such as SessionModeNone, ends the run at once without touching the port.
void SessionRun::run(uint8_t kLineFirst) {
    switch (session_.sessionMode) {
        case SessionModeDiagnosis:
            connectionRun(kLineFirst);
            break;
        case SessionModeInterface:
            runSlowCodeRequest(port_, session_, events_);
            break;
        case SessionModeObd:
            obdRun();
            break;
        default:
            break;
    }
}

// The integer from connectControlUnit is read as a ProtocolKind. Each connected branch sets
// linkActive to 1 before serving, because active() and so the request loop require it. It also
// picks the keep-alive and the lost-link event that keepAliveTimes and loseLink use for the rest
// of the run.
void SessionRun::connectionRun(uint8_t kLineFirst) {
    const int result =
        connectControlUnit(port_, session_, kLineFirst ? line_kind::KLine : line_kind::Can);
    const auto kind = static_cast<ProtocolKind>(result);
    companions_.protocolKind = kind;
    // The done flag is cleared for every connection result, including no answer.
    companions_.sessionThreadDone = 0;
    switch (kind) {
        case ProtocolKind::NoAnswer:
            post(EvNoAnswer);
            session_.linkActive = 0;
            return;
        case ProtocolKind::Kw1281:
            post(EvKw1281Connected);
            session_.request = Kw1281Identify;
            session_.linkActive = 1;
            setKw1281Availability(session_);
            keepAlive_ = kw1281KeepAlive;
            lostEvent_ = EvKw1281LinkLost;
            serveRequests(kw1281Rows());
            return;
        case ProtocolKind::Kwp2000KLine:
        case ProtocolKind::Kwp2000Can:
            post(EvKwp2000Connected);
            session_.request = Kwp2000StartSession;
            session_.linkActive = 1;
            keepAlive_ = kwp2000::keepAlive;
            lostEvent_ = EvLinkLost;
            // onCan_ starts false in each SessionRun, so it is true only for KWP2000 over CAN. It
            // switches on the CAN send delays, the CAN-only keep-alives and the reading counters
            // in serveOnce.
            onCan_ = kind == ProtocolKind::Kwp2000Can;
            serveRequests(kwp2000Rows());
            return;
        default:
            post(EvUnknownProtocol);
            session_.linkActive = 0;
            return;
    }
}

void SessionRun::obdRun() {
    obd::DetectedLink detected = obd::detectObd(port_);
    // The OBD record is reset on every attempt, so a failed detection leaves no results from an
    // earlier run.
    session_.obd = {};
    session_.obd.connection = obdConnection(detected);
    // The run owns the detected link until serving ends; a null link means no unit answered.
    obdLink_ = std::move(detected.link);
    companions_.sessionThreadDone = 0;
    if (!obdLink_) {
        post(EvObdNoAnswer);
        session_.linkActive = 0;
        return;
    }
    session_.request = ObdIdle;
    session_.linkActive = 1;
    // OBD has no protocol keep-alive here; the ObdIdle row checks the link through the link's own
    // keepAlive instead.
    keepAlive_ = nullptr;
    lostEvent_ = EvObdLinkLost;
    post(EvObdConnected);
    serveRequests(obdRows());
    // The link is released as soon as serving ends, whether by request, lost link or termination.
    obdLink_.reset();
}

// Each pass walks the rows in table order. A loop row repeats while its code stays requested and
// serveOnce returns true, and other rows run at most once per pass. So an outcome requesting a
// code further down the table is served in the same pass, and one further up is served in the
// next. A pass that served nothing pauses 2 ms.
void SessionRun::serveRequests(const std::vector<RequestRow>& rows) {
    while (active()) {
        bool served = false;
        for (const RequestRow& row : rows) {
            if (row.loop) {
                while (requested(row.code) && serveOnce(row))
                    served = true;
            } else if (requested(row.code)) {
                served = true;
                serveOnce(row);
            }
        }
        if (!served) clock::pause(kIdlePassPause);
    }
}

// The request codes this run writes are its own bookkeeping: a request that
// the user wrote meanwhile stands, so each is written only over the code the
// run left there itself.
bool SessionRun::replaceRequest(uint16_t& current, int32_t next) {
    // On failure compare_exchange_strong overwrites only the local copy, so current keeps the code
    // this run last wrote. Example: Kw1281Identify writes Kw1281Idle before its service, and
    // current becomes Idle. A 0x80 answer then swaps Idle for Kw1281ReadMoreIdentification, unless
    // the screens wrote another code meanwhile.
    uint16_t expected = current;
    if (!session_.request.compare_exchange_strong(expected, static_cast<uint16_t>(next)))
        return false;
    current = static_cast<uint16_t>(next);
    return true;
}

bool SessionRun::serveOnce(const RequestRow& row) {
    session_.takeInputs();
    uint16_t current = row.code;
    // If the screens have already changed the request, the service is skipped. Returning active()
    // still ends a loop row, because requested() no longer matches its code.
    if (row.before != kUnchanged && !replaceRequest(current, row.before)) return active();
    // On CAN the send delay drops to 50 ms before rows that shorten it; the Kwp2000Idle row does
    // not, so an idle test keeps whatever delay the previous one set.
    if (onCan_ && row.shortensCanDelay) session_.canSendDelay = kCanDelayAfterService;
    const int result = row.service();
    const auto outcome =
        std::find_if(row.outcomes.begin(), row.outcomes.end(),
                     [result](const RequestOutcome& o) { return o.result == result; });
    // A result that no outcome lists counts as a lost link, which ends this row and, through
    // active(), the whole request loop.
    if (outcome == row.outcomes.end()) {
        loseLink();
        return false;
    }
    // An ending outcome still posts its event and sends its keep-alives; active() then turns false
    // and serving stops.
    if (outcome->endsLink) session_.linkActive = 0;
    // chooseNext, when set, decides the next code from the session instead of the fixed next
    // field.
    const int32_t next = outcome->chooseNext ? outcome->chooseNext(session_) : outcome->next;
    const auto setNext = [&] {
        if (next != kUnchanged) replaceRequest(current, next);
    };
    // The next request is in place before the event goes out, so that a request
    // written in answer to the event is never overwritten by it.
    if (!outcome->nextAfterKeepAlives) setNext();
    if (outcome->event != kNoEvent) post(static_cast<uint8_t>(outcome->event));
    // On CAN the outcome's canKeepAlives are added: a saved KWP2000 adaptation sends 0 + 5
    // keep-alives on CAN and none on the K-line. A failed keep-alive ends the row as a lost link.
    if (!keepAliveTimes(outcome->keepAlives + (onCan_ ? outcome->canKeepAlives : 0))) return false;
    // With nextAfterKeepAlives, as for an accepted KWP2000 coding with 6 keep-alives, the event
    // goes out first and the next code is written only once the keep-alives have passed.
    if (outcome->nextAfterKeepAlives) setNext();
    // Each CAN reading loop counts its answers in the thread's counters, which outlast the run. A
    // count goes 1, then 2, and the third answer resets it to 0 and sends one extra keep-alive, so
    // a keep-alive follows every third reading. A negative canReadingLoop opts out.
    if (onCan_ && outcome->canReading && row.canReadingLoop >= 0) {
        uint32_t& readings = canReadings_[static_cast<size_t>(row.canReadingLoop)];
        if (readings == 2) {
            readings = 0;
            if (!keepAliveTimes(1)) return false;
        } else {
            ++readings;
        }
    }
    return active();
}

// A count of 0 returns true without calling keepAlive_. Only a negative keep-alive result means a
// lost link; any other value is accepted.
bool SessionRun::keepAliveTimes(int count) {
    for (int i = 0; i < count; ++i) {
        if (keepAlive_(port_, session_) < 0) {
            loseLink();
            return false;
        }
    }
    return true;
}

// lostEvent_ is the event the current protocol chose in connectionRun or obdRun.
void SessionRun::loseLink() {
    session_.linkActive = 0;
    post(lostEvent_);
}

std::function<int()> SessionRun::call(Service service) {
    // The closure captures this, so a row's service may only run while this SessionRun exists.
    return [this, service] { return service(port_, session_); };
}

std::vector<RequestRow> SessionRun::obdRows() {
    // Each service answers 0 with its results, 1 with the reason no unit gave
    // them (which also ends a reading loop), and anything else when the car no
    // longer answers at all.
    const auto row = [this](uint16_t code, ObdService service, int16_t event, bool loop = false) {
        // Non-loop rows write ObdIdle before their service. Loop rows leave the request as it is,
        // and their result-1 outcome moves it to ObdIdle, which ends the loop.
        return RequestRow{
            code,
            loop,
            loop ? kUnchanged : ObdIdle,
            [this, service] { return service(*obdLink_, session_); },
            {{.result = 0, .event = event}, {.result = 1, .event = EvObdFailed, .next = ObdIdle}}};
    };
    // ObdEndSession answers 0 with endsLink, so serving stops after that row.
    return {
        {ObdIdle,
         false,
         kUnchanged,
         [this] {
             // The idle row is served on every idle pass, so such a pass never counts as empty,
             // and this pause is what spaces out the link checks. A failed check returns -1, which
             // no outcome lists, so the link is reported lost.
             clock::pause(kIdlePassPause);
             return obdLink_->keepAlive() ? 0 : -1;
         },
         {{.result = 0}}},
        row(ObdReadSupportedPids, readObdSupportedPids, EvObdSupportedPids),
        row(ObdReadValues, readObdValues, EvObdValues, true),
        row(ObdReadCodes, readObdCodes, EvObdCodes),
        row(ObdClearCodes, clearObdCodes, EvObdCleared),
        row(ObdReadFreezeFrame, readObdFreezeFrame, EvObdFreezeFrame),
        row(ObdReadReadiness, readObdReadiness, EvObdReadiness),
        row(ObdReadVehicleInfo, readObdVehicleInfo, EvObdVehicleInfo),
        row(ObdReadTestResults, readObdTestResults, EvObdTestResults),
        {ObdEndSession, false, kUnchanged, [] { return 0; }, {{.result = 0, .endsLink = true}}},
    };
}

std::vector<RequestRow> SessionRun::kw1281Rows() {
    // Result 0 posts the full identification and 1 fails quietly. 0x80 reports a partial answer
    // and requests the rest through Kw1281ReadMoreIdentification.
    const std::vector<RequestOutcome> identification{{.result = 0, .event = EvKw1281Identification},
                                                     {.result = 1},
                                                     {.result = 0x80,
                                                      .event = EvKw1281IdentificationPartial,
                                                      .next = Kw1281ReadMoreIdentification}};
    // Either result posts nothing.
    const std::vector<RequestOutcome> anyAnswer{{.result = 0}, {.result = 1}};
    // Both results end the link.
    const std::vector<RequestOutcome> ended{{.result = 0, .endsLink = true},
                                            {.result = 1, .endsLink = true}};
    // A unit answers a coding it accepts with its identification: the acceptance
    // is posted as soon as that answer starts, then the identification is read
    // with the outcomes of 80, so the screens show the new coding. A refusal,
    // told apart from the identification's own results, keeps the link.
    constexpr int kCodingRefused = 2;
    // A refusal maps to kCodingRefused. Any other non-zero verdict is returned as it is and judged
    // by the same outcomes, where an unlisted one means a lost link.
    const std::function<int()> writeCoding = [this] {
        const int verdict = kw1281WriteCoding(port_, session_);
        if (verdict == kw1281_result::Refused) return kCodingRefused;
        if (verdict != 0) return verdict;
        post(EvKw1281CodingAccepted);
        return kw1281ReadCodingIdentification(port_, session_);
    };
    std::vector<RequestOutcome> coding = identification;
    // The coding row takes the identification outcomes plus this refusal.
    coding.push_back({.result = kCodingRefused, .event = EvCodingRefused});
    // Row fields in order are code, loop, the code written before the service, the service and the
    // outcomes. Most non-loop rows write Kw1281Idle first. The Start rows write their reading code
    // instead, so a keep-alive answered with 0 or 1 leads into Kw1281ReadBlock or
    // Kw1281ReadBasicSetting on the next pass. Kw1281Idle lists only result 0, so any other
    // keep-alive answer loses the link. In the loop reading rows, results 2 and 3 keep the loop
    // going silently.
    return {
        {Kw1281Idle,
         false,
         kUnchanged,
         call(kw1281KeepAlive),
         {{.result = 0, .event = EvLinkAlive}}},
        {Kw1281Identify, false, Kw1281Idle, call(kw1281ReadIdentification), identification},
        {Kw1281Reidentify, false, Kw1281Idle, call(kw1281ReadIdentificationAgain), identification},
        {Kw1281ReadMoreIdentification,
         false,
         Kw1281Idle,
         call(kw1281ReadExtendedIdentification),
         {{.result = 0, .event = EvKw1281MoreIdentification}, {.result = 1}}},
        {Kw1281ReadFaultCodes,
         false,
         Kw1281Idle,
         call(kw1281ReadFaultCodes),
         {{.result = 0, .event = EvKw1281Faults}, {.result = 1, .event = EvKw1281FaultsFailed}}},
        {Kw1281ClearFaultCodes,
         false,
         Kw1281Idle,
         call(kw1281ClearFaultCodes),
         {{.result = 0, .event = EvKw1281FaultsCleared, .next = Kw1281ReadFaultCodes},
          {.result = 1, .event = EvKw1281ClearFailed}}},
        {Kw1281ReadBlock,
         true,
         kUnchanged,
         call(kw1281ReadMeasuringBlock),
         {{.result = 0, .event = EvKw1281BlockValues},
          {.result = 1, .event = EvKw1281BlockFailed, .next = Kw1281Idle},
          {.result = 2},
          {.result = 3}}},
        {Kw1281StartBlock, false, Kw1281ReadBlock, call(kw1281KeepAlive), anyAnswer},
        {Kw1281ReadReadiness,
         false,
         Kw1281Idle,
         call(kw1281ReadReadiness),
         {{.result = 0, .event = EvKw1281Readiness},
          {.result = 1, .event = EvKw1281NoReadiness},
          {.result = 2, .event = EvKw1281NoReadiness}}},
        {Kw1281Login,
         false,
         Kw1281Idle,
         call(kw1281Login),
         {{.result = 0, .event = EvKw1281LoginAccepted},
          {.result = 1, .event = EvKw1281LoginRefused}}},
        {Kw1281ReadBasicSetting,
         true,
         kUnchanged,
         call(kw1281ReadBasicSetting),
         {{.result = 0, .event = EvKw1281BasicSettingValues},
          {.result = 1, .event = EvKw1281BasicSettingFailed, .next = Kw1281Idle},
          {.result = 2},
          {.result = 3}}},
        {Kw1281StartBasicSetting, false, Kw1281ReadBasicSetting, call(kw1281KeepAlive), anyAnswer},
        {Kw1281WriteCoding, false, Kw1281Idle, writeCoding, coding},
        {Kw1281OutputTest,
         false,
         Kw1281Idle,
         call(kw1281OutputTest),
         {{.result = 0, .event = EvKw1281TestElement},
          {.result = 1, .event = EvKw1281TestFailed},
          {.result = 2, .event = EvKw1281TestsFinished},
          {.result = 3, .event = EvKw1281TestsEnded, .endsLink = true}}},
        {Kw1281ReadAdaptation,
         true,
         kUnchanged,
         call(kw1281ReadAdaptation),
         {{.result = 0, .event = EvKw1281AdaptationValues},
          {.result = 1, .event = EvKw1281ChannelRefused, .next = Kw1281Idle}}},
        {Kw1281TestAdaptation,
         true,
         Kw1281TestAdaptation,
         call(kw1281TestAdaptation),
         {{.result = 0, .event = EvKw1281AdaptationTested},
          {.result = 1, .event = EvKw1281AdaptationRefused, .next = Kw1281ReadAdaptation}}},
        {Kw1281SaveAdaptation,
         false,
         Kw1281ReadAdaptation,
         call(kw1281SaveAdaptation),
         {{.result = 0, .event = EvKw1281AdaptationSaved},
          {.result = 1, .event = EvKw1281AdaptationNotSaved}}},
        {Kw1281SingleReading,
         true,
         kUnchanged,
         call(kw1281SingleReading),
         {{.result = 0, .event = EvSingleReadingValue},
          {.result = 1, .event = EvSingleReadingRefused, .next = Kw1281Idle}}},
        {Kw1281EndSession, false, kUnchanged, call(kw1281EndCommunication), ended},
    };
}

std::vector<RequestRow> SessionRun::kwp2000Rows() {
    using namespace kwp2000;
    // Either result posts nothing.
    const std::vector<RequestOutcome> anyAnswer{{.result = 0}, {.result = 1}};
    // Result 0 goes on to Kwp2000ReadAdaptation, and 1 posts EvChannelRefused.
    const std::vector<RequestOutcome> channelRefused{{.result = 0, .next = Kwp2000ReadAdaptation},
                                                     {.result = 1, .event = EvChannelRefused}};
    // The output-test reading: the next step depends on the kind of test.
    const auto afterElement = [](const DiagSession& s) -> int32_t {
        // Selective output tests go on to Kwp2000NextOutputTest; otherwise the reading returns to
        // idle.
        return s.available.hasSelectiveOutputTests == 1 ? Kwp2000NextOutputTest : Kwp2000Idle;
    };
    // Three result values post the given event. For the first reading (chooseNext) the next step
    // comes from afterElement and no CAN reading is counted; for the running test afterElement is
    // unused and each answer counts as a CAN reading. The end of the tests and a failure both
    // return to Kwp2000Idle.
    const auto outputTestReading = [&](int16_t valuesEvent, bool chooseNext) {
        std::vector<RequestOutcome> outcomes;
        for (int result : {0, kOutputTestValues, kOutputTestElement}) {
            RequestOutcome values{
                .result = result, .event = valuesEvent, .canReading = !chooseNext};
            if (chooseNext) values.chooseNext = afterElement;
            outcomes.push_back(values);
        }
        outcomes.push_back(
            {.result = kOutputTestsEnded, .event = EvAcknowledged, .next = Kwp2000Idle});
        outcomes.push_back({.result = 1, .event = EvOutputTestFailed, .next = Kwp2000Idle});
        return outcomes;
    };
    // The idle channel test waits the pause, which then grows for the next one.
    const std::function<int()> idleKeepAlive = [this] {
        const int result = kwp2000::keepAlive(port_, session_);
        if (onCan_) session_.canSendDelay = kCanDelayWhenIdle;
        return result;
    };
    // Some rows add whether they shorten the CAN delay and their CAN reading loop index: 0 block,
    // 1 basic setting, 2 running output test, 3 adaptation. After StartSession the chain runs
    // Identify, then Identify2, whose before-write sets ReadFunctionList, then idle. Cleared
    // faults request ReadFaultCodes, post the event, then send 3 keep-alives.
    return {
        {Kwp2000StartSession,
         false,
         Kwp2000Idle,
         call(startSession),
         {{.result = 0, .event = EvSessionStarted, .next = Kwp2000Identify}, {.result = 1}}},
        {Kwp2000Idle,
         false,
         kUnchanged,
         idleKeepAlive,
         {{.result = 0, .event = EvLinkAlive}, {.result = 1}},
         false},
        {Kwp2000Identify,
         false,
         kUnchanged,
         call(readIdentification),
         {{.result = 0, .event = EvIdentification, .next = Kwp2000Identify2}, {.result = 1}}},
        {Kwp2000Identify2,
         false,
         Kwp2000ReadFunctionList,
         call(readIdentification2),
         {{.result = 0, .event = EvIdentification2}, {.result = 1}}},
        {Kwp2000ReadFunctionList,
         false,
         kUnchanged,
         call(readFunctionList),
         {{.result = 0, .event = EvFunctionList, .next = Kwp2000Idle}, {.result = 1}}},
        {Kwp2000ReadFaultCodes,
         false,
         Kwp2000Idle,
         call(readFaultCodes),
         {{.result = 0, .event = EvFaults, .next = Kwp2000ReadFaultDetails, .keepAlives = 1},
          {.result = 1, .event = EvFaultsFailed}}},
        {Kwp2000ReadFaultDetails,
         false,
         Kwp2000Idle,
         call(readFaultDetails),
         {{.result = 0, .event = EvFaultDetails}, {.result = 1}}},
        {Kwp2000ClearFaultCodes,
         false,
         Kwp2000Idle,
         call(clearFaultCodes),
         {{.result = 0, .event = EvFaultsCleared, .next = Kwp2000ReadFaultCodes, .keepAlives = 3},
          {.result = 1, .event = EvClearFailed}}},
        {Kwp2000ReadBlock,
         true,
         kUnchanged,
         call(readMeasuringBlock),
         {{.result = 0, .event = EvBlockValues, .canReading = true},
          {.result = 1, .event = EvBlockFailed, .next = Kwp2000Idle}},
         true,
         0},
        {Kwp2000StartBlock, false, Kwp2000ReadBlock, call(keepAlive), anyAnswer},
        {Kwp2000BlockToBasicSetting, false, Kwp2000StartBasicSetting, call(keepAlive), anyAnswer,
         false},
        {Kwp2000ReadReadiness,
         false,
         Kwp2000Idle,
         call(readReadiness),
         {{.result = 0, .event = EvReadiness}, {.result = 1, .event = EvNoReadiness}}},
        {Kwp2000ReadExtendedIdentification,
         false,
         Kwp2000Idle,
         call(readExtendedIdentification),
         {{.result = 0, .event = EvExtendedIdentification},
          {.result = 1, .event = EvNoExtendedIdentification}}},
        {Kwp2000Login,
         false,
         Kwp2000Idle,
         call(login),
         {{.result = 0, .event = EvLoginAccepted}, {.result = 1, .event = EvLoginRefused}}},
        {Kwp2000StartBasicSetting,
         false,
         Kwp2000ReadBasicSetting,
         call(startBasicSetting),
         {{.result = 0}, {.result = 1, .event = EvNoBasicSetting, .next = Kwp2000Idle}}},
        {Kwp2000ReadBasicSetting,
         true,
         kUnchanged,
         call(readBasicSetting),
         {{.result = 0, .event = EvBasicSettingValues, .canReading = true},
          {.result = 1, .event = EvBasicSettingFailed, .next = Kwp2000Idle}},
         true,
         1},
        {Kwp2000StopBasicSetting, false, Kwp2000Idle, call(stopBasicSetting), anyAnswer},
        {Kwp2000ResumeBasicSetting, false, Kwp2000ReadBasicSetting, call(switchOnBasicSetting),
         anyAnswer},
        {Kwp2000RestartBasicSetting,
         false,
         kUnchanged,
         call(stopBasicSetting),
         {{.result = 0, .next = Kwp2000StartBasicSetting, .keepAlives = 1}, {.result = 1}}},
        {Kwp2000BasicSettingToBlock,
         false,
         kUnchanged,
         call(stopBasicSetting),
         {{.result = 0, .next = Kwp2000StartBlock}, {.result = 1}},
         false},
        {Kwp2000WriteCoding,
         false,
         Kwp2000Idle,
         call(writeCoding),
         {{.result = 0,
           .event = EvCodingAccepted,
           .next = Kwp2000Identify,
           .keepAlives = 6,
           .nextAfterKeepAlives = true},
          {.result = 1, .event = EvCodingRefused}}},
        {Kwp2000StartOutputTests,
         false,
         Kwp2000Idle,
         call(startOutputTests),
         {{.result = 0, .next = Kwp2000ReadOutputTest}, {.result = 1, .event = EvNoOutputTests}}},
        {Kwp2000ReadOutputTest, false, kUnchanged, call(readOutputTest),
         outputTestReading(EvOutputTestElement, true)},
        {Kwp2000NextOutputTest,
         false,
         Kwp2000Idle,
         call(nextOutputTest),
         {{.result = 0, .next = Kwp2000RunOutputTest}, {.result = 1, .event = EvOutputTestFailed}}},
        {Kwp2000RunOutputTest, true, kUnchanged, call(readOutputTest),
         outputTestReading(EvOutputTestValues, false), true, 2},
        {Kwp2000AdvanceOutputTest,
         false,
         Kwp2000Idle,
         call(advanceOutputTest),
         {{.result = 0,
           .chooseNext = [](const DiagSession& s) -> int32_t {
               // The reverse of afterElement: after advancing, selective tests return to idle and
               // the others read the next element.
               return s.available.hasSelectiveOutputTests == 1 ? Kwp2000Idle
                                                               : Kwp2000ReadOutputTest;
           }},
          {.result = 1}}},
        {Kwp2000StopOutputTests, false, Kwp2000Idle, call(stopOutputTests), anyAnswer, false},
        {Kwp2000StartAdaptation,
         false,
         Kwp2000Idle,
         call(startAdaptation),
         {{.result = 0, .next = Kwp2000OpenAdaptationChannel},
          {.result = 1, .event = EvNoAdaptation}}},
        {Kwp2000OpenAdaptationChannel,
         false,
         Kwp2000Idle,
         call(readAdaptation),
         {{.result = 0, .next = Kwp2000PrepareAdaptation},
          {.result = 1, .event = EvChannelRefused}}},
        {Kwp2000PrepareAdaptation, false, Kwp2000Idle, call(selectAdaptationChannel),
         channelRefused},
        {Kwp2000ChangeAdaptationChannel,
         false,
         Kwp2000StartAdaptation,
         call(stopAdaptation),
         {{.result = 0, .keepAlives = 1}, {.result = 1, .keepAlives = 1}}},
        {Kwp2000ReadAdaptation,
         true,
         kUnchanged,
         call(readAdaptation),
         {{.result = 0, .event = EvAdaptationValues, .canReading = true},
          {.result = 1, .event = EvChannelRefused, .next = Kwp2000Idle}},
         true,
         3},
        {Kwp2000StopAdaptation, false, Kwp2000Idle, call(stopAdaptation), anyAnswer},
        {Kwp2000TestAdaptation,
         false,
         Kwp2000ReadAdaptation,
         call(testAdaptation),
         {{.result = 0, .event = EvAdaptationTestPassed},
          {.result = 1, .event = EvAdaptationTestFailed}}},
        {Kwp2000SaveAdaptation,
         false,
         Kwp2000ReadAdaptation,
         call(saveAdaptation),
         {{.result = 0, .event = EvAdaptationSaved, .canKeepAlives = 5},
          {.result = 1, .event = EvAdaptationNotSaved}}},
        {Kwp2000EndSession,
         false,
         kUnchanged,
         call(endCommunication),
         {{.result = 0, .endsLink = true}, {.result = 1, .endsLink = true}},
         false},
    };
}

}  // namespace hd
