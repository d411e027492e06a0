/*
 * Owns the link port, session record, companions, event dispatcher and session thread for the main
 * form, and makes the instance constructed last reachable through sessionContext(). Every start
 * first ends the run still going, then opens the port and, unless only the link is wanted, sets
 * the session mode and starts a thread run. Destruction also ends the run.
 */
#include "session/session_context.h"

#include <QCoreApplication>
#include <cstdlib>

#include "app/global_settings.h"
#include "app/main_form.h"
#include "app/message_box.h"
#include "link/port_factory.h"

namespace hd {
namespace {

// Set by the constructor; the destructor clears it only if no later instance has replaced it.
SessionContext* current = nullptr;

}  // namespace

SessionContext::SessionContext(TForm1& mainForm, const ScreenSet& screens)
    : mainForm_(mainForm),
      screens_(screens),
      dispatcher_(*this, *mainForm.Timer),
      thread_(port_, session_, companions_, dispatcher_) {
    current = this;
}

SessionContext::~SessionContext() {
    endPreviousRun();
    if (current == this) current = nullptr;
}

// Must only be called while a SessionContext exists, since the pointer is dereferenced without a
// check.
SessionContext& sessionContext() {
    return *current;
}

void SessionContext::endPreviousRun() {
    thread_.finishRun();
    // The dispatcher is flagged as waiting only for as long as the join lasts.
    dispatcher_.setUserInterfaceWaiting(true);
    thread_.wait();
    dispatcher_.setUserInterfaceWaiting(false);
}

bool SessionContext::startSession(SessionStart kind) {
    // Reset first, so a failed port open or a link-only start leaves no mode behind for a later
    // thread run.
    session_.sessionMode = SessionModeNone;
    endPreviousRun();
    if (!openLinkPort(port_, globalSettings.portSetting)) {
        showMessage(kMessageCaption,
                    QStringLiteral("Nie udało się otworzyć portu komunikacyjnego USB. Interfejs "
                                   "nie jest podłączony do komputera lub nie zainstalowano "
                                   "poprawnie sterowników!"),
                    QMessageBox::Critical);
        return false;
    }
    switch (kind) {
        case SessionStart::LinkOnly:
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
