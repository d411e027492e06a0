#include "tools/cli/session_driver.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/connection.h"
#include "link/port/clock.h"
#include "ports/port_factory.h"
#include "session/connection_attempts.h"
#include "tools/cli/exit_status.h"

namespace hd::cli {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Protocol time an answer may take before the unit counts as silent: far more
// than any exchange the services make, so only a hanging run reaches it.
constexpr auto kAnswerTimeout = seconds(60);
// Real time between checks whether the run has ended.
constexpr auto kRunCheckInterval = milliseconds(100);

// This thread waits in real time. On simulated time it takes no part in the
// protocol, and the answer time-out only guards against a hang.
RealTimePoint answerDeadline() {
    return std::chrono::steady_clock::now() + clock::toReal(kAnswerTimeout);
}

bool isAmong(uint8_t code, std::span<const uint8_t> codes) {
    return std::ranges::find(codes, code) != codes.end();
}

bool isAmong(uint8_t code, std::initializer_list<uint8_t> codes) {
    return isAmong(code, std::span(codes.begin(), codes.size()));
}

bool isIdentification(uint8_t code) {
    return isAmong(code, {EvKw1281IdentificationPartial, EvKw1281Identification,
                          EvKw1281MoreIdentification, EvIdentification});
}

}  // namespace

SessionDriver::SessionDriver(RunSettings settings, ProgressLine progress)
    : settings_(std::move(settings)),
      progress_(std::move(progress)),
      session_(std::make_unique<DiagSession>()),
      events_(*session_),
      thread_(port_, *session_, companions_, events_) {}

SessionDriver::~SessionDriver() {
    try {
        if (!runEnded()) endSession();
    } catch (...) {
        // The thread's own destructor ends the run by force.
    }
}

void SessionDriver::openInterface() {
    session_->sessionMode = SessionModeNone;
    std::string message;
    if (!openLinkPort(port_, settings_.port, &message))
        throw CommandFailure(ExitInterfaceFailed, message);
}

void SessionDriver::startRun(uint8_t address, uint8_t kLineFirst, SessionMode mode) {
    // The last run must have marked itself done before the new one is marked
    // running; what it posted and nobody took is of no use to the new one.
    thread_.wait();
    events_.discardPending();
    openInterface();
    session_->controlUnitAddress = address;
    session_->kLineBaud = 0;
    session_->sessionMode = mode;
    companions_.sessionThreadDone = 0;
    if (!thread_.start(kLineFirst))
        throw CommandFailure(ExitNoAnswer, "Nie można utworzyć procesu!");
}

void SessionDriver::connect(uint8_t address) {
    const GlobalSettings& way = settings_.connection;
    const uint8_t method = way.connectionMethod;
    uint8_t link = firstAttemptLink(method, address);
    for (uint32_t attemptNumber = 1;; ++attemptNumber) {
        progress_(attemptLine(method, address, attemptNumber).value_or(""));
        if (attempt(address, link) == Attempt::Connected) return;
        if (attemptNumber + 1 > way.maxConnectAttempts)
            throw CommandFailure(ExitNoAnswer, kUnitSilentMessage);
        link = nextAttemptLink(method, address, link).value_or(link);
    }
}

SessionDriver::Attempt SessionDriver::attempt(uint8_t address, uint8_t kLineFirst) {
    startRun(address, kLineFirst, SessionModeDiagnosis);
    try {
        const PostedEvent connected =
            waitFor({EvKw1281Connected, EvKwp2000Connected, EvNoAnswer, EvUnknownProtocol});
        if (connected.code == EvNoAnswer || connected.code == EvUnknownProtocol) {
            waitRunEnd();
            return Attempt::NoAnswer;
        }
        // The identification events come first, then the idle keep-alive.
        waitIdle();
        return Attempt::Connected;
    } catch (const CommandFailure&) {
        // Lost while identifying, or a unit that keeps refusing its identification.
        thread_.finishRun();
        thread_.wait();
        return Attempt::NoAnswer;
    }
}

ObdConnection SessionDriver::connectObd() {
    startRun(0, line_kind::Can, SessionModeObd);
    const PostedEvent detected = waitFor({EvObdConnected, EvObdNoAnswer});
    if (detected.code == EvObdNoAnswer) waitRunEnd();
    return detected.results.obd.connection;
}

void SessionDriver::startInterfaceRun(uint16_t code) {
    thread_.wait();
    session_->request = code;
    startRun(session_->controlUnitAddress, line_kind::KLine, SessionModeInterface);
}

PostedEvent SessionDriver::waitFor(std::span<const uint8_t> codes) {
    const RealTimePoint deadline = answerDeadline();
    for (;;) {
        // Done is read before the queue: every event of a run is queued before
        // the run marks itself done.
        const bool ended = runEnded();
        const auto slice = std::min(deadline, std::chrono::steady_clock::now() + kRunCheckInterval);
        std::optional<PostedEvent> event = events_.next(slice);
        if (event) {
            if (isIdentification(event->code)) identification_ = event->results.identification;
            if (isAmong(event->code, codes)) return std::move(*event);
            if (isAmong(event->code, {EvKw1281LinkLost, EvLinkLost, EvObdLinkLost}))
                throw CommandFailure(ExitNoAnswer, kLinkLostMessage);
            continue;
        }
        if (ended)
            throw CommandFailure(ExitNoAnswer, session_->sessionMode == SessionModeInterface
                                                   ? kNoAnswerMessage
                                                   : kLinkLostMessage);
        if (std::chrono::steady_clock::now() >= deadline)
            throw CommandFailure(ExitNoAnswer, kNoAnswerMessage);
    }
}

void SessionDriver::endSession() {
    if (session_->linkActive == 1)
        request(session_->sessionMode == SessionModeObd ? ObdEndSession
                : isKw1281()                            ? Kw1281EndSession
                                                        : Kwp2000EndSession);
    waitRunEnd();
}

void SessionDriver::waitRunEnd() {
    const RealTimePoint deadline = answerDeadline();
    while (!runEnded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(10));
    thread_.finishRun();
    thread_.wait();
}

}  // namespace hd::cli
