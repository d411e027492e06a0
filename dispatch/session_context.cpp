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

void SessionContext::finishRun() {
    thread_.finishRun();
}

}  // namespace hd
