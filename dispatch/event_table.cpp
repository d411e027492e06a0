// The event table: one row per code that the session thread posts, in code
// order; a code without a handler only releases the waiting screen. Rows whose work is a screen's
// own hand the event to that screen while it is visible (a screen that does not exist is left out);
// the connection rows are in connection_events.cpp.

#include "dispatch/event_table.h"

#include <algorithm>
#include <array>

#include "dispatch/connection_events.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "record/session_codes.h"
#include "shell/message_box.h"

namespace hd {
namespace {

using namespace connection_events;
using Role = ScreenRole;

// A null handler keeps the code in the table, which the second static_assert requires, while
// dispatch only clears the waiting flag and emits for it.
struct EventRow {
    uint8_t code;
    EventHandler handler;
};

// Each role gets its own instantiation, which is a plain function and so fits EventHandler; a
// lambda that captured the role could not be stored in a row.
template <Role role>
void deliverTo(DispatchActions& actions) {
    actions.deliver(role);
}

// Measuring-block values and refusals go to both measuring-block screens.
void deliverToBlockScreens(DispatchActions& actions) {
    // Both screens are asked in turn, so whichever measuring-block screen is shown takes the
    // values.
    actions.deliver(Role::MeasuringBlocks4);
    actions.deliver(Role::MeasuringBlocks10);
}

// The unit refused a block: the screens disable their basic-setting buttons.
// A KW1281 refusal names the block as it was sent, a KWP2000 one the block
// the user asked for (0 and 255 go out as 1 there).
void blockRefused(DispatchActions& actions, const QString& text) {
    // These are the results copied when the event was posted, so the block number is the one this
    // refusal answered even if the record has moved on.
    const EventResults& results = actions.results();
    const bool kw1281 =
        actions.code() == EvKw1281BlockFailed || actions.code() == EvKw1281BasicSettingFailed;
    // For example, a KWP2000 request for block 0 is reported as block 0 (blockNumber), not the 1
    // that was sent; KW1281 codes report blockSent.
    actions.info(text + QString::number(kw1281 ? results.blockSent : results.blockNumber));
    actions.markChannelNotSupported();
    deliverToBlockScreens(actions);
}

void basicSettingRefused(DispatchActions& actions) {
    blockRefused(actions,
                 QStringLiteral("Nie udało się odczytać bloku nastaw podstawowych numer: "));
}

void measuringBlockRefused(DispatchActions& actions) {
    blockRefused(actions, QStringLiteral("Nie udało się odczytać bloku parametrów numer: "));
}

void noReadiness(DispatchActions& actions) {
    actions.info(QStringLiteral("Kod gotowości nie jest dostępny!"));
    // After the message, the readiness screen, if shown, is left as if its leaving button had been
    // pressed.
    actions.pressLeaveButtonIfVisible(Role::Readiness);
}

// The scan reports a unit whose codes could not be read; elsewhere a message.
void faultsFailed(DispatchActions& actions) {
    // deliver reports whether the scan took the event; the error box appears only when it did not.
    if (!actions.deliver(Role::VehicleScan))
        actions.error(QStringLiteral("Nie udało się odczytać kodów błędów. Spróbuj ponownie."));
}

void faultsRead(DispatchActions& actions) {
    // The fault code screen comes first; the scan gets the list only when the fault code screen
    // did not take it.
    if (!actions.deliver(Role::FaultCodes)) actions.deliver(Role::VehicleScan);
}

void clearFailed(DispatchActions& actions) {
    actions.error(QStringLiteral("Nie udało się skasować kodów błędów. Spróbuj ponownie."));
}

void codingAccepted(DispatchActions& actions) {
    actions.info(QStringLiteral("Nowa wartość kodowania została przyjęta przez sterownik!"));
}

void outputTestFailed(DispatchActions& actions, Role screen) {
    actions.info(QStringLiteral("Wystąpił błąd podczas testu elementów!"));
    actions.pressLeaveButtonIfVisible(screen);
}

void channelRefused(DispatchActions& actions) {
    actions.info(QStringLiteral("Ten kanał adaptacji nie jest obsługiwany!"));
    actions.markChannelNotSupported();
    actions.deliver(Role::Adaptation);
}

// The ignition instruction of the slow codes. The screen hears first that the
// set-up run has ended, then what the user answered: OK reads the codes,
// Cancel enables its controls again.
void slowCodeInstruction(DispatchActions& actions) {
    // This serves both EvSlowClearSent and EvSlowLineReady. The screen gets the event before the
    // box opens, and this handler then blocks in the box until the user answers.
    actions.deliver(Role::SlowCodes);
    const auto answer =
        showMessage(QStringLiteral("Wykonaj poniższą instrukcję"),
                    QStringLiteral("1. Wyłącz zapłon,\n2. Odczekaj 1 sekundę,\n"
                                   "3. Włącz zapłon,\n4. Naciśnij OK"),
                    QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel);
    // The screen is looked up again after the box closes because it may have been hidden while the
    // user answered; in that case the answer goes nowhere.
    if (auto* screen = actions.visible<SlowCodesTarget>(Role::SlowCodes))
        screen->instructionAnswered(answer == QMessageBox::Ok);
}

// std::to_array deduces the size, so a row is added without changing a count; rows must stay in
// ascending code order, because eventHandler searches them by bisection and the checks below
// enforce it.
constexpr auto kEventTable = std::to_array<EventRow>({
    // Posted only when an output-test reading is too short to carry a result;
    // the KWP2000 test screen shows that the unit answered.
    {EvAcknowledged, deliverTo<Role::OutputTestsKwp2000>},
    {EvSlowStopped, deliverTo<Role::SlowCodes>},
    {EvSlowClearSent, slowCodeInstruction},
    {EvSlowCodeEnd, deliverTo<Role::SlowCodes>},
    {EvSlowNoAnswer, deliverTo<Role::SlowCodes>},
    {EvSlowBadSignal, deliverTo<Role::SlowCodes>},
    {EvSlowDigit, deliverTo<Role::SlowCodes>},
    {EvSlowReadingNumber, deliverTo<Role::SlowCodes>},
    {EvSlowWaiting, deliverTo<Role::SlowCodes>},
    {EvSlowSending, deliverTo<Role::SlowCodes>},
    {EvSlowFailed, deliverTo<Role::SlowCodes>},
    {EvSlowLineReady, slowCodeInstruction},

    // No screen shows generic OBD-II yet: these only release a waiting caller.
    {EvObdConnected, nullptr},
    {EvObdNoAnswer, nullptr},
    {EvObdLinkLost, nullptr},
    {EvObdFailed, nullptr},
    {EvObdSupportedPids, nullptr},
    {EvObdValues, nullptr},
    {EvObdCodes, nullptr},
    {EvObdCleared, nullptr},
    {EvObdFreezeFrame, nullptr},
    {EvObdReadiness, nullptr},
    {EvObdVehicleInfo, nullptr},
    {EvObdTestResults, nullptr},

    {EvLinkAlive, linkAlive},
    {EvSingleReadingRefused,
     [](DispatchActions& a) {
         a.info(QStringLiteral(
             "Ten kanał pojedyńczego odczytu nie jest obsługiwany przez sterownik!"));
     }},
    {EvSingleReadingValue, deliverTo<Role::SingleReading>},
    {EvKw1281ClearFailed, clearFailed},
    {EvKw1281FaultsCleared, nullptr},
    {EvKw1281IdentificationPartial, kw1281IdentificationPartial},
    {EvKw1281AdaptationNotSaved,
     [](DispatchActions& a) {
         a.error(QStringLiteral("Nowa wartość nie została zapisana przez sterownik!"));
     }},
    {EvKw1281AdaptationSaved,
     [](DispatchActions& a) {
         a.info(QStringLiteral("Nowa wartość adaptacji została zapisana przez sterownik!"));
     }},
    {EvKw1281AdaptationRefused,
     [](DispatchActions& a) {
         // The adaptation screen takes the refusal before the error box is shown.
         a.deliver(Role::Adaptation);
         a.error(QStringLiteral(
             "Nowa wartość adaptacji nie została zaakceptowana przez sterownik!"));
     }},
    {EvKw1281AdaptationTested, deliverTo<Role::Adaptation>},
    {EvKw1281ChannelRefused, channelRefused},
    {EvKw1281AdaptationValues, deliverTo<Role::Adaptation>},
    {EvKw1281TestsEnded,
     [](DispatchActions& a) {
         a.info(QStringLiteral(
             "Test elementów oraz komunikacja ze sterownikiem zostały zakończone!"));
         // After this message every screen is closed, not only the output-test one.
         a.closeAllScreens();
     }},
    {EvKw1281TestsFinished,
     [](DispatchActions& a) {
         a.info(QStringLiteral("Test elementów został zakończony!"));
         // The KW1281 output-test screen, if shown, is left once the user has seen the message.
         a.pressLeaveButtonIfVisible(Role::OutputTests);
     }},
    {EvKw1281TestFailed, [](DispatchActions& a) { outputTestFailed(a, Role::OutputTests); }},
    {EvKw1281TestElement, deliverTo<Role::OutputTests>},
    {EvKw1281CodingAccepted, codingAccepted},
    {EvKw1281BasicSettingFailed, basicSettingRefused},
    {EvKw1281BasicSettingValues, deliverToBlockScreens},
    {EvKw1281LoginRefused,
     [](DispatchActions& a) {
         a.info(QStringLiteral("Sterownik nie przyjął przesłanej wartość Login!"));
     }},
    {EvKw1281LoginAccepted,
     [](DispatchActions& a) {
         a.info(QStringLiteral("Sterownik przyjął przesłaną wartość Login!"));
     }},
    {EvKw1281NoReadiness, noReadiness},
    {EvKw1281Readiness, deliverTo<Role::Readiness>},
    {EvKw1281BlockFailed, measuringBlockRefused},
    {EvKw1281BlockValues, deliverToBlockScreens},
    {EvKw1281FaultsFailed, faultsFailed},
    {EvKw1281Faults, faultsRead},
    {EvKw1281MoreIdentification, kw1281MoreIdentification},
    {EvKw1281LinkLost, linkLost},
    {EvKw1281Identification, kw1281Identification},
    {EvKw1281Connected, kw1281Connected},

    {EvIdentification2, nullptr},
    {EvAdaptationNotSaved,
     [](DispatchActions& a) {
         a.error(QStringLiteral("Nie udało się zapisać nowej wartości adaptacji!"));
     }},
    {EvAdaptationSaved,
     [](DispatchActions& a) {
         a.info(QStringLiteral("Zapis nowej wartości adaptacji zakończył się powodzeniem!"));
     }},
    {EvNoOutputTests,
     [](DispatchActions& a) {
         a.info(QStringLiteral("Testy wykonawcze elementów nie są dostępne w tym sterowniku"));
         // Only the KWP2000 output-test screen is left here; the KW1281 one is handled by its own
         // rows.
         a.pressLeaveButtonIfVisible(Role::OutputTestsKwp2000);
     }},
    {EvBasicSettingFailed, basicSettingRefused},
    {EvNoExtendedIdentification,
     [](DispatchActions& a) {
         a.error(QStringLiteral("Nie udało się odczytać dodatkowych informacji o sterowniku!"));
     }},
    {EvClearFailed, clearFailed},
    {EvUnknownProtocol, connectionFailed},
    {EvKwp2000Connected, kwp2000Connected},
    {EvNoAnswer, connectionFailed},
    {EvNoReadiness, noReadiness},
    {EvOutputTestElement,
     [](DispatchActions& a) {
         // The element reaches the screen only while the unit's available functions include output
         // tests; otherwise the event is dropped.
         if (a.session().available.hasOutputTests == 1) a.deliver(Role::OutputTestsKwp2000);
     }},
    {EvOutputTestFailed,
     [](DispatchActions& a) { outputTestFailed(a, Role::OutputTestsKwp2000); }},
    {EvCodingRefused,
     [](DispatchActions& a) {
         a.error(QStringLiteral("Nowa wartość kodowania nie została przyjęta przez sterownik!"));
     }},
    {EvLoginRefused,
     [](DispatchActions& a) {
         a.error(QStringLiteral("Sterownik nie przyjął przesłanej wartości login!"));
     }},
    {EvNoBasicSetting,
     [](DispatchActions& a) {
         a.error(QStringLiteral("Nastawy podstawowe nie są dostępne dla tego sterownika!"));
         // Either measuring-block screen may be hosting basic settings, so both are left if shown.
         a.pressLeaveButtonIfVisible(Role::MeasuringBlocks4);
         a.pressLeaveButtonIfVisible(Role::MeasuringBlocks10);
     }},
    {EvBlockFailed, measuringBlockRefused},
    {EvFunctionList, functionList},
    {EvLinkLost, linkLost},
    {EvSessionStarted, sessionStarted},
    {EvFaultsFailed, faultsFailed},
    {EvAdaptationTestFailed,
     [](DispatchActions& a) {
         // Both outcomes of the adaptation test reach the screen before their message box.
         a.deliver(Role::Adaptation);
         a.error(QStringLiteral("Test nowej wartości adaptacji zakończył się niepowodzeniem!"));
     }},
    {EvAdaptationTestPassed,
     [](DispatchActions& a) {
         a.deliver(Role::Adaptation);
         a.info(QStringLiteral("Test nowej wartości adaptacji zakończył się pomyślnie"));
     }},
    {EvChannelRefused, channelRefused},
    {EvAdaptationValues, deliverTo<Role::Adaptation>},
    {EvNoAdaptation,
     [](DispatchActions& a) {
         a.info(QStringLiteral("Adaptacje nie są dostępne w tym sterowniku!"));
         // The adaptation screen, if shown, is left after the message.
         a.pressLeaveButtonIfVisible(Role::Adaptation);
     }},
    {EvOutputTestValues, deliverTo<Role::OutputTestsKwp2000>},
    {EvCodingAccepted, codingAccepted},
    {EvLoginAccepted,
     [](DispatchActions& a) {
         a.info(QStringLiteral("Sterownik przyjął przesłaną wartość login!"));
     }},
    {EvBasicSettingValues, deliverToBlockScreens},
    {EvExtendedIdentification, deliverTo<Role::AdvancedIdentification>},
    {EvFaultDetails, [](DispatchActions& a) { a.deliverEvenIfHidden(Role::FaultCodes); }},
    {EvFaultsCleared, nullptr},
    {EvFaults, faultsRead},
    {EvReadiness, deliverTo<Role::Readiness>},
    {EvBlockValues, deliverToBlockScreens},
    {EvIdentification, kwp2000Identification},
});

// greater_equal stops at the first row whose code is not below the next one, so the build fails on
// a row out of order as well as on a repeated code.
static_assert(std::ranges::adjacent_find(kEventTable, std::ranges::greater_equal{},
                                         &EventRow::code) == kEventTable.end(),
              "rows in code order, one per code");
static_assert(
    [] {
        // Every value a uint8_t can hold is checked, so a code that announcement knows but the
        // table lacks, or a row for a code it does not know, fails the build.
        for (int code = 0; code <= 255; ++code) {
            const bool row = std::ranges::binary_search(kEventTable, code, {}, &EventRow::code);
            if (row != announcement(static_cast<uint8_t>(code)).has_value()) return false;
        }
        return true;
    }(),
    "a row for every event code, and for nothing else");

}  // namespace

// Codes above 255 can match no row and return nullptr, just as a row with a null handler does;
// dispatch treats both the same.
EventHandler eventHandler(uint16_t code) {
    // lower_bound finds the first row whose code is not below the one asked for; the equality test
    // then rejects a code that falls in a gap.
    const auto row = std::ranges::lower_bound(kEventTable, code, {}, &EventRow::code);
    return row != kEventTable.end() && row->code == code ? row->handler : nullptr;
}

}  // namespace hd
