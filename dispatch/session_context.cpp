#include "dispatch/session_context.h"

#include <QCoreApplication>
#include <cstdlib>

#include "config/global_settings.h"
#include "dispatch/event_loop_wait.h"
#include "ports/port_factory.h"
#include "shell/main_form.h"
#include "shell/message_box.h"

namespace hd {
namespace {

SessionContext* current = nullptr;

}  // namespace

SessionContext::SessionContext(TForm1& mainForm, const ScreenSet& screens)
    : mainForm_(mainForm),
      screens_(screens),
      dispatcher_(*this, *mainForm.Timer),
      thread_(port_, session_, companions_, dispatcher_) {
    current = this;
}

// Without an event loop to wait on: the dispatcher's hand-off must not wait
// for the user-interface thread, which joins the run.
SessionContext::~SessionContext() {
    thread_.finishRun();
    dispatcher_.setUserInterfaceWaiting(true);
    thread_.wait();
    if (current == this) current = nullptr;
}

SessionContext& sessionContext() {
    return *current;
}

// The run may still be in an exchange that waits for the unit (a unit that
// keeps answering "response pending" holds it for many seconds): the window
// keeps painting meanwhile, but takes no input that could start another run.
void SessionContext::waitForRunEnd() {
    waitOnEventLoop([&] { return !thread_.running(); }, QEventLoop::ExcludeUserInputEvents);
    // Should the event loop have ended meanwhile, the hand-off must not wait for it.
    dispatcher_.setUserInterfaceWaiting(true);
    thread_.wait();
    dispatcher_.setUserInterfaceWaiting(false);
}

void SessionContext::endPreviousRun() {
    thread_.supersede();
    waitForRunEnd();
}

void SessionContext::shutDown() {
    dispatcher_.stop();
    thread_.finishRun();
    waitForRunEnd();
    port_.close();
}

bool SessionContext::startSession(SessionStart kind) {
    session_.sessionMode = SessionModeNone;
    endPreviousRun();
    std::string failure;
    if (!openLinkPort(port_, globalSettings.portSetting, &failure)) {
        showMessage(kMessageCaption, QString::fromStdString(failure), QMessageBox::Critical);
        return false;
    }
    switch (kind) {
        case SessionStart::LinkOnly:
            // No run is going; one that was ended here marked nothing.
            companions_.sessionThreadDone = 1;
            return true;
        case SessionStart::Diagnostic:
            session_.sessionMode = SessionModeDiagnosis;
            break;
        case SessionStart::SlowCodes:
            session_.sessionMode = SessionModeInterface;
            break;
    }
    startSessionThread();
    return true;
}

bool SessionContext::startSessionThread() {
    endPreviousRun();
    if (thread_.start(globalSettings.kLineFirst)) return true;
    showMessage(kMessageCaption, QStringLiteral("Nie można utworzyć procesu!"),
                QMessageBox::Critical);
    QCoreApplication::exit(EXIT_FAILURE);
    return false;
}

void SessionContext::ask(uint16_t request, Answer answer) {
    writeRequest(request, nullptr, answer);
}

void SessionContext::ask(uint16_t request, const RequestInputs& inputs, Answer answer) {
    writeRequest(request, &inputs, answer);
}

bool SessionContext::ask(ByProtocol request, Answer answer) {
    return writeRequest(requestFor(request), nullptr, answer);
}

bool SessionContext::ask(ByProtocol request, const RequestInputs& inputs, Answer answer) {
    return writeRequest(requestFor(request), &inputs, answer);
}

// The awaited flag is set before the request is written: the event that
// answers it clears the flag.
bool SessionContext::writeRequest(std::optional<uint16_t> code, const RequestInputs* inputs,
                                  Answer answer) {
    if (!code) return false;
    if (answer != Answer::NotAwaited) companions_.awaitingEvent = 1;
    if (inputs)
        session_.handOver(*code, *inputs);
    else
        session_.request = *code;
    if (answer == Answer::WaitedFor) waitWhileAwaitingEvent(*this);
    return true;
}

std::optional<uint16_t> SessionContext::requestFor(ByProtocol request) const {
    switch (companions_.protocolKind.load()) {
        case ProtocolKind::Kw1281:
            return request.kw1281;
        case ProtocolKind::Kwp2000KLine:
        case ProtocolKind::Kwp2000Can:
            return request.kwp2000;
        default:
            return std::nullopt;
    }
}

void SessionContext::finishRun() {
    thread_.finishRun();
}

}  // namespace hd
