/*
 * Implements the operations event-table rows share and DispatchActions, a per-event wrapper over
 * the session context and the posted event. Screens are looked up by role through findScreen;
 * visible() adds the visible-flag test, so most actions touch only shown screens, while
 * deliverEvenIfHidden and the second list of closeAllScreens do not.
 */
#include "dispatch/dispatch_actions.h"

#include <QFontMetrics>
#include <QLabel>
#include <array>

#include "config/global_settings.h"
#include "dispatch/session_context.h"
#include "shell/activity_light.h"
#include "shell/layout.h"
#include "shell/main_form.h"
#include "shell/message_box.h"

namespace hd {
namespace {

// closeAllScreens presses their leaving buttons in this order, when visible.
constexpr std::array kClosedWhenVisible{
    ScreenRole::FunctionMenu,     ScreenRole::Adaptation,         ScreenRole::Readiness,
    ScreenRole::CodingKw1281,     ScreenRole::CodingKwp2000,      ScreenRole::FaultCodes,
    ScreenRole::HeaderLines,      ScreenRole::VehicleData,        ScreenRole::Login,
    ScreenRole::LoginSevenDigits, ScreenRole::MeasuringBlocks4,   ScreenRole::MeasuringBlocks10,
    ScreenRole::SingleReading,    ScreenRole::CodingAssistant,    ScreenRole::ConnectionStatus,
    ScreenRole::OutputTests,      ScreenRole::OutputTestsKwp2000,
};
// ... and then these, visible or not.
constexpr std::array kClosedAlways{ScreenRole::BlockChoice, ScreenRole::AdvancedIdentification};

}  // namespace

void closeAllScreens(SessionContext& context) {
    context.ask(0);
    const ScreenSet& screens = context.screens();
    for (ScreenRole role : kClosedWhenVisible) {
        DispatchTarget* screen = findScreen<DispatchTarget>(screens, role);
        if (screen && screen->visibleFlag()) screen->pressLeaveButton();
    }
    for (ScreenRole role : kClosedAlways)
        if (DispatchTarget* screen = findScreen<DispatchTarget>(screens, role))
            screen->pressLeaveButton();
}

void blink(ActivityLight& light, uint32_t& counter) {
    // The counter runs 0, 1, 0: starting from 0, the light changes colour on calls 2, 4, 6 and so
    // on.
    if (counter != 1) {
        ++counter;
        return;
    }
    counter = 0;
    const TForm1& colours = sessionContext().mainForm();
    // Any colour other than grey turns red, so a light of neither colour goes red first.
    light.setEndColour(light.endColour() == colours.activityGrey ? colours.activityRed
                                                                 : colours.activityGrey);
}

int fitFontSize(int limit, const QLabel& label) {
    QFont arial(QStringLiteral("Arial"));
    // Sizes are tried downward, each converted by fontPixels: limit 12 with text first fitting at
    // 9 returns 9 after four measurements.
    for (int size = limit; size >= 1; --size) {
        arial.setPixelSize(fontPixels(size));
        if (QFontMetrics(arial).horizontalAdvance(label.text()) <= label.width()) return size;
    }
    // 0 also comes back for a limit below 1, where the loop never runs.
    return 0;
}

void showNoAnswerMessage() {
    showMessage(kNoAnswerCaption,
                QStringLiteral("                   Sterownik nie odpowiada.\n Proszę sprawdzić "
                               "zasilanie oraz podłączenie interfejsu \n        i ponowić próbę "
                               "połączenia ze sterownikiem."),
                QMessageBox::Critical);
}

DiagSession& DispatchActions::session() {
    return context_.session();
}

const ScreenSet& DispatchActions::screens() const {
    return context_.screens();
}

void DispatchActions::info(const QString& text) const {
    showMessage(kMessageCaption, text, QMessageBox::Information);
}

void DispatchActions::error(const QString& text) const {
    showMessage(kMessageCaption, text, QMessageBox::Critical);
}

bool DispatchActions::deliver(ScreenRole role) const {
    DispatchTarget* screen = visible(role);
    // The handler gets the event code and the results as posted; false means no visible screen
    // took the event.
    if (screen) screen->handleEvent(code(), results());
    return screen != nullptr;
}

void DispatchActions::deliverEvenIfHidden(ScreenRole role) const {
    if (DispatchTarget* screen = findScreen<DispatchTarget>(screens(), role))
        screen->handleEvent(code(), results());
}

void DispatchActions::pressLeaveButtonIfVisible(ScreenRole role) const {
    if (DispatchTarget* screen = visible(role)) screen->pressLeaveButton();
}

void DispatchActions::closeAllScreens() {
    hd::closeAllScreens(context_);
}

void DispatchActions::markChannelNotSupported() const {
    // A global flag in globalSettings, set for every screen at once rather than on any one screen.
    globalSettings.channelNotSupported = 1;
}

void DispatchActions::closeStatusScreenIfVisible() const {
    // The status screen is closed through QWidget; one that is no QWidget stays open.
    if (auto* status = dynamic_cast<QWidget*>(visible(ScreenRole::ConnectionStatus)))
        status->close();
}

void DispatchActions::resumeSucceeded() const {
    // A hidden resume screen is left as it is.
    if (auto* resume = visible<ResumeTarget>(ScreenRole::Resume)) resume->markResumedAndClose();
}

}  // namespace hd
