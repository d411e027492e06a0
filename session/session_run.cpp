#include "session/session_run.h"

#include <algorithm>
#include <thread>

#include "link/connection.h"
#include "link/kw1281_services.h"
#include "link/slow_codes.h"

namespace hd {
namespace {

// A pass that finds no code it serves waits this long before the next one, so
// an unknown request does not keep a core busy.
constexpr auto kIdlePassPause = std::chrono::milliseconds(2);

}  // namespace

SessionRun::SessionRun(LinkPort& port, DiagSession& session, SessionCompanions& companions,
                       EventSink& events, const std::atomic<bool>& terminated)
    : port_(port),
      session_(session),
      companions_(companions),
      events_(events),
      terminated_(terminated) {}

void SessionRun::run(uint8_t kLineFirst) {
    switch (session_.sessionMode) {
        case SessionModeDiagnosis:
            connectionRun(kLineFirst);
            break;
        case SessionModeInterface:
            runSlowCodeRequest(port_, session_, events_);
            break;
        default:
            break;
    }
}

void SessionRun::connectionRun(uint8_t kLineFirst) {
    const int result =
        connectControlUnit(port_, session_, kLineFirst ? line_kind::KLine : line_kind::Can);
    const auto kind = static_cast<ProtocolKind>(result);
    companions_.protocolKind = kind;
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
            serveRequests(kw1281Rows(), EvKw1281LinkLost);
            return;
        default:
            post(EvUnknownProtocol);
            session_.linkActive = 0;
            return;
    }
}

void SessionRun::serveRequests(const std::vector<RequestRow>& rows, uint8_t lostEvent) {
    lostEvent_ = lostEvent;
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
        if (!served) std::this_thread::sleep_for(kIdlePassPause);
    }
}

bool SessionRun::serveOnce(const RequestRow& row) {
    if (row.before != kUnchanged) session_.request = static_cast<uint16_t>(row.before);
    if (onCan_ && row.shortensCanDelay) session_.canSendDelay = 50;
    const int result = row.service();
    const auto outcome =
        std::find_if(row.outcomes.begin(), row.outcomes.end(),
                     [result](const RequestOutcome& o) { return o.result == result; });
    if (outcome == row.outcomes.end()) {
        loseLink();
        return false;
    }
    if (outcome->endsLink) session_.linkActive = 0;
    if (outcome->event != kNoEvent) post(static_cast<uint8_t>(outcome->event));
    const int32_t next = outcome->chooseNext ? outcome->chooseNext(session_) : outcome->next;
    if (next != kUnchanged) session_.request = static_cast<uint16_t>(next);
    return keepAliveTimes(outcome->keepAlives + (onCan_ ? outcome->canKeepAlives : 0)) && active();
}

bool SessionRun::keepAliveTimes(int count) {
    for (int i = 0; i < count; ++i) {
        if (kw1281KeepAlive(port_, session_) < 0) {
            loseLink();
            return false;
        }
    }
    return true;
}

void SessionRun::loseLink() {
    session_.linkActive = 0;
    post(lostEvent_);
}

std::vector<RequestRow> SessionRun::kw1281Rows() {
    const auto service = [this](int (*fn)(LinkPort&, DiagSession&)) {
        return [this, fn] { return fn(port_, session_); };
    };
    const std::vector<RequestOutcome> identification{
        {0, EvKw1281Identification},
        {1},
        {0x80, EvKw1281IdentificationPartial, Kw1281ReadMoreIdentification}};
    const std::vector<RequestOutcome> acknowledged{{0}, {1}};
    return {
        {Kw1281Idle, false, kUnchanged, service(kw1281KeepAlive), {{0, EvLinkAlive}}},
        {Kw1281Identify, false, Kw1281Idle, service(kw1281ReadIdentification), identification},
        {Kw1281Reidentify, false, Kw1281Idle, service(kw1281ReadIdentificationAgain),
         identification},
        {Kw1281ReadMoreIdentification,
         false,
         Kw1281Idle,
         service(kw1281ReadExtendedIdentification),
         {{0, EvKw1281MoreIdentification}, {1}}},
        {Kw1281ReadFaultCodes,
         false,
         Kw1281Idle,
         service(kw1281ReadFaultCodes),
         {{0, EvKw1281Faults}, {1, EvKw1281FaultsFailed}}},
        {Kw1281ClearFaultCodes,
         false,
         Kw1281Idle,
         service(kw1281ClearFaultCodes),
         {{0, EvKw1281FaultsCleared, Kw1281ReadFaultCodes}, {1, EvKw1281ClearFailed}}},
        {Kw1281ReadBlock,
         true,
         kUnchanged,
         service(kw1281ReadMeasuringBlock),
         {{0, EvKw1281BlockValues}, {1, EvKw1281BlockFailed, Kw1281Idle}, {2}, {3}}},
        {Kw1281StartBlock, false, Kw1281ReadBlock, service(kw1281KeepAlive), acknowledged},
        {Kw1281ReadReadiness,
         false,
         Kw1281Idle,
         service(kw1281ReadReadiness),
         {{0, EvKw1281Readiness}, {1, EvKw1281NoReadiness}, {2, EvKw1281NoReadiness}}},
        {Kw1281Login,
         false,
         Kw1281Idle,
         service(kw1281Login),
         {{0, EvKw1281LoginAccepted}, {1, EvKw1281LoginRefused}}},
        {Kw1281ReadBasicSetting,
         true,
         kUnchanged,
         service(kw1281ReadBasicSetting),
         {{0, EvKw1281BasicSettingValues}, {1, EvKw1281BasicSettingFailed, Kw1281Idle}, {2}, {3}}},
        {Kw1281StartBasicSetting, false, Kw1281ReadBasicSetting, service(kw1281KeepAlive),
         acknowledged},
        {Kw1281WriteCoding,
         false,
         Kw1281Identify,
         service(kw1281WriteCoding),
         {{0, EvKw1281CodingAccepted}}},
        {Kw1281OutputTest,
         false,
         Kw1281Idle,
         service(kw1281OutputTest),
         {{0, EvKw1281TestElement},
          {1, EvKw1281TestFailed},
          {2, EvKw1281TestsFinished},
          {3, EvKw1281TestsEnded, kUnchanged, {}, 0, 0, true}}},
        {Kw1281ReadAdaptation,
         true,
         kUnchanged,
         service(kw1281ReadAdaptation),
         {{0, EvKw1281AdaptationValues}, {1, EvKw1281ChannelRefused, Kw1281Idle}}},
        {Kw1281TestAdaptation,
         true,
         Kw1281TestAdaptation,
         service(kw1281TestAdaptation),
         {{0, EvKw1281AdaptationTested}, {1, EvKw1281AdaptationRefused, Kw1281ReadAdaptation}}},
        {Kw1281SaveAdaptation,
         false,
         Kw1281ReadAdaptation,
         service(kw1281SaveAdaptation),
         {{0, EvKw1281AdaptationSaved}, {1, EvKw1281AdaptationNotSaved}}},
        {Kw1281SingleReading,
         true,
         kUnchanged,
         service(kw1281SingleReading),
         {{0, EvSingleReadingValue}, {1, EvSingleReadingRefused, Kw1281Idle}}},
        {Kw1281EndSession,
         false,
         kUnchanged,
         service(kw1281EndCommunication),
         {{0, kNoEvent, kUnchanged, {}, 0, 0, true}, {1, kNoEvent, kUnchanged, {}, 0, 0, true}}},
    };
}

}  // namespace hd
