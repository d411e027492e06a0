/*
 * Handles the connection events of the event table. Each handler looks up the function menu,
 * status or resume screen by role and acts only on the visible one. Connection events set the
 * protocol text; identification events fill the menu panels, and for KW1281 enable functions from
 * the availability flags, while KWP2000 enables them from its function list. A failed connection
 * waits for the session thread and retries from whichever retry screen is shown, until the attempt
 * limit closes everything with the no-answer message. Most handlers end with resumeSucceeded, so a
 * shown resume screen closes once the unit answers.
 */
#include "dispatch/connection_events.h"

#include <array>
#include <atomic>
#include <span>

#include "config/global_settings.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/event_loop_wait.h"
#include "dispatch/session_context.h"
#include "session/connection_attempts.h"

namespace hd::connection_events {
namespace {

// The resume screen gives up after this many attempts.
constexpr uint32_t kResumeAttempts = 5;

// The short caption is set again on each enable, since enableKwp2000Functions may have put the
// long one on the menu.
const QString kAdaptationCaption = QStringLiteral("10 - Adaptacje");
const QString kLongAdaptationCaption = QStringLiteral("10 - Adaptacja długa");

using Flag = std::atomic<uint8_t> AvailabilityFlags::*;

// Pairs a menu entry with a pointer to the availability flag that enables it, so enableWhereSet
// can walk either table.
struct FunctionFlag {
    MenuFunction function;
    Flag flag;
};

// What a KW1281 unit's identification enables; the thread has set the flags
// (readiness only on the engine addresses).
constexpr std::array<FunctionFlag, 10> kKw1281Functions{{
    {MenuFunction::OutputTests, &AvailabilityFlags::hasOutputTests},
    {MenuFunction::BasicSetting, &AvailabilityFlags::hasBasicSetting},
    {MenuFunction::Coding, &AvailabilityFlags::hasCoding},
    {MenuFunction::Adaptation, &AvailabilityFlags::hasAdaptation},
    {MenuFunction::Login, &AvailabilityFlags::hasLogin},
    {MenuFunction::Identification, &AvailabilityFlags::hasIdentification},
    {MenuFunction::FaultCodes, &AvailabilityFlags::hasFaultCodes},
    {MenuFunction::MeasuringBlocks, &AvailabilityFlags::hasMeasuringBlocks},
    {MenuFunction::SingleReading, &AvailabilityFlags::hasSingleReading},
    {MenuFunction::Readiness, &AvailabilityFlags::hasReadiness},
}};

// What a KWP2000 unit's function list enables one to one; readiness, output
// tests and adaptation follow their own rules.
constexpr std::array<FunctionFlag, 7> kKwp2000PlainFunctions{{
    {MenuFunction::Identification, &AvailabilityFlags::hasIdentification},
    {MenuFunction::FaultCodes, &AvailabilityFlags::hasFaultCodes},
    {MenuFunction::MeasuringBlocks, &AvailabilityFlags::hasMeasuringBlocks},
    {MenuFunction::ExtendedIdentification, &AvailabilityFlags::hasExtendedIdentification},
    {MenuFunction::BasicSetting, &AvailabilityFlags::hasBasicSetting},
    {MenuFunction::Coding, &AvailabilityFlags::hasCoding},
    {MenuFunction::Login, &AvailabilityFlags::hasLogin},
}};

// Engine units, the only ones whose readiness code the menu offers.
bool isEngineAddress(uint8_t address) {
    return address == 0x01 || address == 0x11 || address == 0x21 || address == 0x31;
}

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

FunctionMenuTarget* visibleMenu(const DispatchActions& actions) {
    return actions.visible<FunctionMenuTarget>(ScreenRole::FunctionMenu);
}

void enableWhereSet(FunctionMenuTarget& menu, const AvailabilityFlags& flags,
                    std::span<const FunctionFlag> functions) {
    // A function is enabled only when its flag holds exactly 1; this loop never disables anything,
    // so entries enabled earlier stay on.
    for (const FunctionFlag& entry : functions)
        if ((flags.*entry.flag) == 1) menu.enableFunction(entry.function);
}

void enableKw1281Functions(FunctionMenuTarget& menu, const AvailabilityFlags& flags) {
    enableWhereSet(menu, flags, kKw1281Functions);
    menu.setAdaptationCaption(kAdaptationCaption);
}

void enableKwp2000Functions(FunctionMenuTarget& menu, const AvailabilityFlags& flags,
                            uint8_t address) {
    enableWhereSet(menu, flags, kKwp2000PlainFunctions);
    // Readiness needs both the flag and an engine address: with the flag set at address 0x17 the
    // entry stays off.
    if (flags.hasReadiness == 1 && isEngineAddress(address))
        menu.enableFunction(MenuFunction::Readiness);
    // Either output-test flag enables the one output-test entry.
    if (flags.hasOutputTests == 1 || flags.hasSelectiveOutputTests == 1)
        menu.enableFunction(MenuFunction::OutputTests);
    // The short adaptation wins: with both flags set the short caption shows, and only the long
    // flag alone brings the long caption onto the same entry.
    if (flags.hasAdaptation == 1) {
        menu.setAdaptationCaption(kAdaptationCaption);
        menu.enableFunction(MenuFunction::Adaptation);
    } else if (flags.hasLongAdaptation == 1) {
        menu.setAdaptationCaption(kLongAdaptationCaption);
        menu.enableFunction(MenuFunction::Adaptation);
    }
}

void showMainIdentification(FunctionMenuTarget& menu, const ControlUnitIdentification& id) {
    menu.keepUnitIdentification(id);
    menu.setPanelText(MenuPanel::PartNumber, text(id.partNumber));
    menu.setPanelText(MenuPanel::Component, text(id.componentText));
    menu.setPanelText(MenuPanel::Coding, text(id.coding));
    menu.setPanelText(MenuPanel::WorkshopCode, text(id.workshopCode));
}

void showExtraLines(FunctionMenuTarget& menu, const ControlUnitIdentification& id) {
    // Only the first two extra lines are shown, so extraLines must hold at least two.
    menu.setPanelText(MenuPanel::Extra1, text(id.extraLines[0]));
    menu.setPanelText(MenuPanel::Extra2, text(id.extraLines[1]));
}

void kw1281IdentificationRead(DispatchActions& actions, bool enableButtons) {
    // Without a visible menu the identification goes to the vehicle scan screen instead, if that
    // one is visible.
    if (FunctionMenuTarget* menu = visibleMenu(actions)) {
        actions.closeStatusScreenIfVisible();
        showMainIdentification(*menu, actions.results().identification);
        // A partial read (enableButtons false) fills the panels but leaves the functions for
        // kw1281MoreIdentification to enable.
        if (enableButtons) enableKw1281Functions(*menu, actions.session().available);
    } else {
        actions.deliver(ScreenRole::VehicleScan);
    }
    // Runs on both branches, so a shown resume screen closes whichever screen took the
    // identification.
    actions.resumeSucceeded();
}

// After the failed attempt's run has ended: the next attempt while the status
// screen shows the attempts, up to maxConnectAttempts.
void retryFromStatusScreen(DispatchActions& actions, StatusTarget& status) {
    SessionContext& context = actions.context();
    waitForSessionThreadDone(context);
    // Meanwhile the user may have left the menu; then nothing is retried.
    const FunctionMenuTarget* menu = visibleMenu(actions);
    // A hidden status screen or a leaving menu ends the retries before an attempt is counted.
    if (!status.visibleFlag() || (menu && menu->isLeaving())) return;

    const uint32_t attempt = status.countAttempt();
    // With maxConnectAttempts 3, an attempt number of 4 closes all screens and shows the no-answer
    // message instead of connecting.
    if (attempt > globalSettings.maxConnectAttempts) {
        actions.closeAllScreens();
        showNoAnswerMessage();
        return;
    }
    const uint8_t address = context.session().controlUnitAddress;
    const uint8_t method = globalSettings.connectionMethod;
    // When nextAttemptLink gives a link, it becomes globalSettings.kLineFirst for this start and
    // the status screen shows the attempt's line.
    if (const auto link = nextAttemptLink(method, address, globalSettings.kLineFirst)) {
        globalSettings.kLineFirst = *link;
        status.showAttemptLine(QString::fromStdString(*attemptLine(method, address, attempt)));
    }
    // If the session cannot start, the thread is marked done here and the menu, if shown, is left.
    if (!context.startSession(SessionStart::Diagnostic)) {
        context.companions().sessionThreadDone = 1;
        if (FunctionMenuTarget* shownMenu = visibleMenu(actions)) shownMenu->pressLeaveButton();
    }
}

// The same while the resume screen reconnects a lost link, up to five attempts.
void retryFromResumeScreen(DispatchActions& actions, ResumeTarget& resume) {
    SessionContext& context = actions.context();
    waitForSessionThreadDone(context);
    if (!resume.visibleFlag()) return;  // broken off meanwhile
    // An attempt number of 6 exceeds kResumeAttempts; the resume screen is marked resumed and
    // closed before all screens close.
    if (resume.countAttempt() > kResumeAttempts) {
        resume.markResumedAndClose();
        actions.closeAllScreens();
        showNoAnswerMessage();
        return;
    }
    // Unlike the status-screen path, a failed start here only marks the thread done and leaves the
    // menu open.
    if (!context.startSession(SessionStart::Diagnostic)) context.companions().sessionThreadDone = 1;
}

}  // namespace

void kw1281Connected(DispatchActions& actions) {
    // Unlike kwp2000Connected, resumeSucceeded runs here only when no menu is visible.
    if (FunctionMenuTarget* menu = visibleMenu(actions))
        menu->setProtocolText(QStringLiteral("Typ protokołu komunikacyjnego: KWP 1281"));
    else
        actions.resumeSucceeded();
}

void kwp2000Connected(DispatchActions& actions) {
    if (FunctionMenuTarget* menu = visibleMenu(actions)) {
        // The companions' protocol kind chooses the text: CAN for Kwp2000Can, KWP 2000 for any
        // other.
        const bool onCan = actions.context().companions().protocolKind == ProtocolKind::Kwp2000Can;
        menu->setProtocolText(onCan ? QStringLiteral("Typ protokołu komunikacyjnego: CAN")
                                    : QStringLiteral("Typ protokołu komunikacyjnego: KWP 2000"));
    }
    actions.resumeSucceeded();
}

void connectionFailed(DispatchActions& actions) {
    // The status screen is tried first; with neither screen visible the failure is not acted on.
    if (auto* status = actions.visible<StatusTarget>(ScreenRole::ConnectionStatus))
        retryFromStatusScreen(actions, *status);
    else if (auto* resume = actions.visible<ResumeTarget>(ScreenRole::Resume))
        retryFromResumeScreen(actions, *resume);
}

void kw1281IdentificationPartial(DispatchActions& actions) {
    kw1281IdentificationRead(actions, false);
}

void kw1281Identification(DispatchActions& actions) {
    kw1281IdentificationRead(actions, true);
}

void kw1281MoreIdentification(DispatchActions& actions) {
    if (FunctionMenuTarget* menu = visibleMenu(actions)) {
        // The identification is kept again, now with its extra lines, and the functions are
        // enabled here, also after a partial read.
        menu->keepUnitIdentification(actions.results().identification);
        showExtraLines(*menu, actions.results().identification);
        enableKw1281Functions(*menu, actions.session().available);
    }
    actions.resumeSucceeded();
}

void kwp2000Identification(DispatchActions& actions) {
    if (FunctionMenuTarget* menu = visibleMenu(actions)) {
        actions.closeStatusScreenIfVisible();
        const ControlUnitIdentification& id = actions.results().identification;
        showMainIdentification(*menu, id);
        // KWP2000 adds the importer panel but enables nothing here; its functions come with
        // functionList.
        menu->setPanelText(MenuPanel::Importer, text(id.importer));
        showExtraLines(*menu, id);
    }
    actions.resumeSucceeded();
}

void functionList(DispatchActions& actions) {
    if (FunctionMenuTarget* menu = visibleMenu(actions))
        enableKwp2000Functions(*menu, actions.session().available,
                               actions.session().controlUnitAddress);
    else
        actions.deliver(ScreenRole::VehicleScan);
    actions.resumeSucceeded();
}

void linkAlive(DispatchActions& actions) {
    // The screens whose activity light answers the keep-alive; each passes its own blink counter.
    constexpr std::array kBlinking{
        ScreenRole::FunctionMenu,       ScreenRole::FaultCodes,
        ScreenRole::Adaptation,         ScreenRole::AdvancedIdentification,
        ScreenRole::OutputTestsKwp2000, ScreenRole::CodingKwp2000,
        ScreenRole::MeasuringBlocks4,   ScreenRole::MeasuringBlocks10,
    };
    for (ScreenRole role : kBlinking) {
        DispatchTarget* screen = actions.visible(role);
        ActivityLight* light = screen ? screen->activityLight() : nullptr;
        if (light) blink(*light, screen->linkAliveBlinks());
    }
}

void linkLost(DispatchActions& actions) {
    const FunctionMenuTarget* menu = visibleMenu(actions);
    // A lost link matters only while the menu is shown and not leaving; the resume screen is then
    // found even if hidden and its open timer started.
    if (!menu || menu->isLeaving()) return;
    if (auto* resume = findScreen<ResumeTarget>(actions.context().screens(), ScreenRole::Resume))
        resume->startOpenTimer();
}

void sessionStarted(DispatchActions& actions) {
    // A started session counts as a restored link.
    actions.resumeSucceeded();
}

}  // namespace hd::connection_events
