/*
 * Builds the function menu: identification fields with captions, a protocol line, an activity
 * light, two columns of six function buttons, and a back button. FormShow resets all of it and
 * disables every function. The first activation of a showing starts a diagnostic session; the
 * FunctionMenuTarget overrides then fill panels and enable functions, indexed by MenuPanel and
 * MenuFunction. Function buttons open their screens modally, some after writing a request or
 * setting a block choice mode. Closing writes the end-session request until the session thread
 * reports done, then finishes the run.
 */
#include "screens/function_menu.h"

#include <optional>
#include <utility>
#include <vector>

#include "config/global_settings.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/event_loop_wait.h"
#include "dispatch/session_context.h"
#include "screens/kit/screen_fields.h"
#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// Heading of the left column, put back by openFunction once a screen that replaced it has closed.
const QString kBasicFunctions = QStringLiteral("FUNKCJE PODSTAWOWE");
const QColor kImporterColour(0, 128, 0);

// The 800 x 600 design.
constexpr ControlPlacement kProtocol{300, 26, 430, 24, 11};
// Each field: its panel; its caption sits right above it.
constexpr ControlPlacement kCoding{40, 138, 220, 28, kValueFieldFont};
constexpr ControlPlacement kWorkshopCode{276, 138, 234, 28, kValueFieldFont};
constexpr ControlPlacement kImporter{526, 138, 234, 28, kValueFieldFont};
constexpr ControlPlacement kExtra1{40, 194, 720, 28, kValueFieldFont};
constexpr ControlPlacement kExtra2{40, 226, 720, 28, kValueFieldFont};
constexpr ControlPlacement kBasicHeading{40, 272, 336, 24, 12};
constexpr ControlPlacement kAdvancedHeading{424, 272, 336, 24, 12};
constexpr int kButtonsTop = 302;
constexpr int kButtonPitch = 36;
constexpr ControlPlacement kFirstBasicButton{40, kButtonsTop, 336, 32, 11};
constexpr ControlPlacement kFirstAdvancedButton{424, kButtonsTop, 336, 32, 11};
// The identification, and the two groups of functions.
const std::vector<QRect> kGroupPanels{
    {24, 56, 752, 208}, {24, 266, 368, 256}, {408, 266, 368, 256}};

// Placement of a button some rows down in its column: row 2 of the left column gets top 302 + 2 ×
// 36 = 374.
ControlPlacement buttonRow(ControlPlacement first, int row) {
    first.top += row * kButtonPitch;
    return first;
}

ShapeButton* functionButton(const char* name, const QString& text, QWidget* panel) {
    return new ShapeButton(QString::fromLatin1(name), text, panel);
}

}  // namespace

TForm_Polacz::TForm_Polacz()
    : BackButtonScreen(QStringLiteral("Form_Polacz"), QStringLiteral("Funkcje sterownika")),
      SC_STATUS(new ActivityLight(QStringLiteral("SC_STATUS"), Panel)),
      L_INFORMACJE(makeLabel(QStringLiteral("L_INFORMACJE"),
                             QStringLiteral("INFORMACJE O STEROWNIKU"), Panel,
                             {.colour = kHeadingColour})),
      L_PROTOKOL(
          makeLabel(QStringLiteral("L_PROTOKOL"), {}, Panel,
                    {.colour = kLabelColour, .alignment = Qt::AlignRight | Qt::AlignVCenter})),
      Label1(makeCaption("Label1", QStringLiteral("Numer identyfikacyjny"), Panel)),
      P_IDENT(makeValueField("P_IDENT", kIdentificationColour, Panel)),
      Label2(makeCaption("Label2", QStringLiteral("Komponent"), Panel)),
      P_KOMPONENT(makeValueField("P_KOMPONENT", kIdentificationColour, Panel)),
      Label3(makeCaption("Label3", QStringLiteral("Kodowanie"), Panel)),
      P_KODOWANIE(makeValueField("P_KODOWANIE", kIdentificationColour, Panel)),
      Label4(makeCaption("Label4", QStringLiteral("WSC lub numer Bosch"), Panel)),
      P_WSC(makeValueField("P_WSC", kIdentificationColour, Panel)),
      Label6(makeCaption("Label6", QStringLiteral("Importer"), Panel)),
      P_IMPORTER(makeValueField("P_IMPORTER", kImporterColour, Panel)),
      Label5(makeCaption("Label5", QStringLiteral("Dodatkowe informacje"), Panel)),
      P_DODATK1(makeValueField("P_DODATK1", kIdentificationColour, Panel)),
      P_DODATK2(makeValueField("P_DODATK2", kIdentificationColour, Panel)),
      L_PODSTAWOWE(makeLabel(QStringLiteral("L_PODSTAWOWE"), kBasicFunctions, Panel,
                             {.colour = kHeadingColour, .alignment = Qt::AlignCenter})),
      L_ZAAWANS(makeLabel(QStringLiteral("L_ZAAWANS"), QStringLiteral("FUNKCJE ZAAWANSOWANE"),
                          Panel, {.colour = kHeadingColour, .alignment = Qt::AlignCenter})),
      B_PODST1(functionButton("B_PODST1", QStringLiteral("01 - Typ sterownika"), Panel)),
      B_PODST2(functionButton("B_PODST2", QStringLiteral("02 - Kody błędów"), Panel)),
      B_PODST3(functionButton("B_PODST3", QStringLiteral("08 - Parametry"), Panel)),
      B_PODST4(functionButton("B_PODST4", QStringLiteral("09 - Poj. odczyt"), Panel)),
      B_PODST6(functionButton("B_PODST6", QStringLiteral("15 - Kod gotowości"), Panel)),
      B_PODST5(functionButton("B_PODST5", QStringLiteral("Informacje dodatk."), Panel)),
      B_ZAAWANS1(functionButton("B_ZAAWANS1", QStringLiteral("03 - Testy elementów"), Panel)),
      B_ZAAWANS2(functionButton("B_ZAAWANS2", QStringLiteral("04 - Nastawy podst."), Panel)),
      B_ZAAWANS3(functionButton("B_ZAAWANS3", QStringLiteral("07 - Kodowanie"), Panel)),
      B_ZAAWANS4(functionButton("B_ZAAWANS4", QStringLiteral("10 - Adaptacje"), Panel)),
      B_ZAAWANS5(functionButton("B_ZAAWANS5", QStringLiteral("16 - Logowanie"), Panel)),
      B_ZAAWANS6(functionButton("B_ZAAWANS6", QStringLiteral("Dostęp chroniony"), Panel)),
      B_POWROT(functionButton("B_POWROT", QStringLiteral("Powrót"), Panel)) {
    // The information heading stays hidden until setInformationLabelShown shows it.
    L_INFORMACJE->hide();
    setGroupPanels(kGroupPanels);
    connectFunctionButtons();
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_Polacz::B_POWROTClick);
}

// enableFunction indexes this array by MenuFunction, so B_PODST6 comes before B_PODST5 here and
// the order must not change.
std::array<ShapeButton*, 12> TForm_Polacz::functionButtons() const {
    // In the order of MenuFunction.
    return {B_PODST1,   B_PODST2,   B_PODST3,   B_PODST4,   B_PODST6,   B_PODST5,
            B_ZAAWANS1, B_ZAAWANS2, B_ZAAWANS3, B_ZAAWANS4, B_ZAAWANS5, B_ZAAWANS6};
}

// setPanelText and panelText index this array by MenuPanel.
std::array<QLabel*, 7> TForm_Polacz::valuePanels() const {
    // In the order of MenuPanel.
    return {P_IDENT, P_KOMPONENT, P_KODOWANIE, P_WSC, P_IMPORTER, P_DODATK1, P_DODATK2};
}

void TForm_Polacz::connectFunctionButtons() {
    // Connects one button's clicked signal to a handler run with this screen as context.
    const auto on = [this](ShapeButton* button, auto handler) {
        connect(button, &QAbstractButton::clicked, this, handler);
    };
    on(B_PODST1, [this] { B_PODST1Click(); });
    on(B_PODST2, [this] { openFunction(ScreenRole::FaultCodes); });
    // Measuring blocks and adaptation both open the block choice screen, differing only in its
    // mode.
    on(B_PODST3, [this] { openBlockChoice(BlockChoiceMode::MeasuringBlocks); });
    // Single reading, readiness and login show their heading in place of the two group headings
    // while open.
    on(B_PODST4,
       [this] { openFunction(ScreenRole::SingleReading, QStringLiteral("POJEDYŃCZY ODCZYT")); });
    on(B_PODST6, [this] { openFunction(ScreenRole::Readiness, QStringLiteral("KODY GOTOWOŚCI")); });
    on(B_PODST5, [this] { B_PODST5Click(); });
    on(B_ZAAWANS1, [this] { B_ZAAWANS1Click(); });
    on(B_ZAAWANS2, [this] { B_ZAAWANS2Click(); });
    on(B_ZAAWANS3, [this] { B_ZAAWANS3Click(); });
    on(B_ZAAWANS4, [this] { openBlockChoice(BlockChoiceMode::Adaptation); });
    on(B_ZAAWANS5, [this] { openFunction(ScreenRole::Login, QStringLiteral("LOGOWANIE")); });
    // "Dostęp chroniony" has no action.
}

void TForm_Polacz::applyLayout() {
    layoutFrame(slot::kFunctionMenuBackground);
    const std::vector<std::pair<QWidget*, ControlPlacement>> fields{
        {P_IDENT, kPartNumberPlacement},
        {P_KOMPONENT, kComponentPlacement},
        {P_KODOWANIE, kCoding},
        {P_WSC, kWorkshopCode},
        {P_IMPORTER, kImporter},
        {P_DODATK1, kExtra1},
        {P_DODATK2, kExtra2},
    };
    for (const auto& [field, placement] : fields)
        placeScaled(*field, placement);
    // P_DODATK2 has no caption of its own; Label5 sits above kExtra1, the first of the two extra
    // lines.
    const std::vector<std::pair<QWidget*, ControlPlacement>> captions{
        {Label1, kPartNumberPlacement}, {Label2, kComponentPlacement}, {Label3, kCoding},
        {Label4, kWorkshopCode},        {Label6, kImporter},           {Label5, kExtra1},
    };
    for (const auto& [label, panel] : captions)
        placeScaled(*label, captionAbove(panel));

    const ControlPlacement light = scaledToWindow(kLightPlacement);
    // The light takes only the scaled rectangle; its scaled font size is not used.
    SC_STATUS->setGeometry(light.left, light.top, light.width, light.height);
    placeScaled(*L_INFORMACJE, kInformationPlacement);
    placeScaled(*L_PROTOKOL, kProtocol);
    placeScaled(*L_PODSTAWOWE, kBasicHeading);
    placeScaled(*L_ZAAWANS, kAdvancedHeading);
    const auto buttons = functionButtons();
    constexpr int kPerGroup = 6;
    // The first six buttons fill the left column and the next six the right one, row by row.
    for (int row = 0; row < kPerGroup; ++row) {
        placeScaled(*buttons[row], buttonRow(kFirstBasicButton, row));
        placeScaled(*buttons[row + kPerGroup], buttonRow(kFirstAdvancedButton, row));
    }
    for (ShapeButton* button : buttons)
        button->setFace(screenPicture(slot::kFunctionButton));
    placeScaled(*B_POWROT, kBackPlacement);
    B_POWROT->setFace(screenPicture(slot::kSmallButton));
}

void TForm_Polacz::FormShow() {
    SessionContext& context = sessionContext();
    // Back presses and the leaving flag count per showing.
    backPresses_ = 0;
    leaving_ = false;
    applyLayout();
    // Every field, the importer included, is emptied, as is the kept identification.
    for (QLabel* field : valuePanels())
        field->clear();
    keepUnitIdentification({});
    L_PROTOKOL->clear();
    context.session().kLineBaud = 0;
    // Every function stays disabled until enableFunction turns it on for the new unit.
    for (ShapeButton* button : functionButtons())
        button->setEnabled(false);
    SC_STATUS->setEndColour(context.mainForm().activityGrey);
    // The block choice screen, when present, has its block number reset for this showing.
    if (auto* choice = findScreen<BlockChoiceTarget>(context.screens(), ScreenRole::BlockChoice))
        choice->resetBlockNumber();
    // "CAN i KWP" tries CAN first.
    if (globalSettings.connectionMethod == 2) globalSettings.kLineFirst = 0;
}

// The run starts once per showing, when the screen first becomes active.
void TForm_Polacz::FormActivate() {
    // visibleFlag is set here and cleared only in FormClose. Activations after the first, such as
    // on returning from a modal function screen, therefore don't start a second session.
    if (visibleFlag()) return;
    setVisibleFlag(true);
    SessionContext& context = sessionContext();
    // The connection status screen, if found, starts its open timer before the session starts.
    if (auto* status = findScreen<StatusTarget>(context.screens(), ScreenRole::ConnectionStatus))
        status->startOpenTimer();
    context.startSession(SessionStart::Diagnostic);
}

void TForm_Polacz::B_POWROTClick() {
    // allowClose is called before close(), which closeEvent refuses while mayClose_ is false.
    allowClose();
    // isLeaving reports this to FunctionMenuTarget users from here on.
    leaving_ = true;
    // A reconnection under way ends: no further attempt, and no message later.
    if (auto* resume = findScreen<ResumeTarget>(sessionContext().screens(), ScreenRole::Resume))
        resume->breakOff();
    // From the third press in one showing, the run is finished here too, before closing.
    if (++backPresses_ > 2) sessionContext().finishRun();
    close();
}

void TForm_Polacz::FormClose() {
    SessionContext& context = sessionContext();
    // requestFor picks the end-session request for the protocol in use; with no value, the loop
    // below only waits for the thread.
    const std::optional<uint16_t> end = context.requestFor({Kw1281EndSession, Kwp2000EndSession});
    // The thread's follow-up codes (while it still reads the identification,
    // say) may replace the request: it is written again until the run ends.
    waitOnEventLoop([&] {
        // The wait ends only when the session thread reports done with 1. The end request is
        // rewritten whenever the session's current request differs.
        if (context.companions().sessionThreadDone == 1) return true;
        if (end && context.session().request != *end) context.ask(*end);
        return false;
    });
    // A run still connecting has not cleared the done flag yet: it is asked to
    // end as well, so that no link stays up behind the selection screen.
    context.finishRun();
    auto* status = findScreen<StatusTarget>(context.screens(), ScreenRole::ConnectionStatus);
    // The status screen's close timer starts only while that screen is visible.
    if (status && status->visibleFlag()) status->startCloseTimer();
    // Clearing the flag lets the next showing's first activation start a new run.
    setVisibleFlag(false);
}

void TForm_Polacz::setPanelText(MenuPanel panel, const QString& text) {
    // The cast relies on MenuPanel values matching valuePanels' positions 0 to 6.
    valuePanels()[static_cast<size_t>(panel)]->setText(text);
}

QString TForm_Polacz::panelText(MenuPanel panel) const {
    return valuePanels()[static_cast<size_t>(panel)]->text();
}

void TForm_Polacz::enableFunction(MenuFunction function) {
    // ProtectedAccess stays disabled from FormShow, as no handler is connected to B_ZAAWANS6.
    if (function == MenuFunction::ProtectedAccess) return;  // never offered
    functionButtons()[static_cast<size_t>(function)]->setEnabled(true);
}

bool TForm_Polacz::kw1281InUse() const {
    return sessionContext().companions().protocolKind == ProtocolKind::Kw1281;
}

void TForm_Polacz::openFunction(ScreenRole role, const QString& heading) {
    QWidget* screen = sessionContext().screens().find(role);
    // A role with no registered screen does nothing.
    if (!screen) return;
    if (!heading.isEmpty()) {
        L_ZAAWANS->hide();
        L_PODSTAWOWE->setText(heading);
    }
    // Returns once the function screen has closed, so the headings are restored only then.
    showModalAndWait(*screen);
    if (!heading.isEmpty()) {
        L_ZAAWANS->show();
        L_PODSTAWOWE->setText(kBasicFunctions);
    }
}

void TForm_Polacz::openBlockChoice(BlockChoiceMode mode) {
    auto* choice =
        findScreen<BlockChoiceTarget>(sessionContext().screens(), ScreenRole::BlockChoice);
    if (!choice) return;
    // The mode is set before the screen opens, so it is in place for that showing.
    choice->setChoiceMode(mode);
    openFunction(ScreenRole::BlockChoice);
}

// Empties the fields the new identification fills; the importer stays.
void TForm_Polacz::B_PODST1Click() {
    for (QLabel* field : {P_IDENT, P_KODOWANIE, P_WSC, P_KOMPONENT, P_DODATK1, P_DODATK2})
        field->clear();
    sessionContext().ask(ByProtocol{Kw1281Reidentify, Kwp2000Identify});
}

void TForm_Polacz::B_PODST5Click() {
    SessionContext& context = sessionContext();
    auto* screen =
        findScreen<IdentificationTextTarget>(context.screens(), ScreenRole::AdvancedIdentification);
    if (!screen) return;
    // The identification text screen is prepared before the KWP2000 extended identification
    // request is written and before it opens modally.
    screen->prepareForUnit();
    context.ask(Kwp2000ReadExtendedIdentification);
    openFunction(ScreenRole::AdvancedIdentification);
}

void TForm_Polacz::B_ZAAWANS1Click() {
    // KW1281 units get the OutputTests screen; all others get OutputTestsKwp2000.
    openFunction(kw1281InUse() ? ScreenRole::OutputTests : ScreenRole::OutputTestsKwp2000,
                 QStringLiteral("TESTY ELEMENTÓW"));
}

void TForm_Polacz::B_ZAAWANS2Click() {
    const auto answer = showMessage(kMessageCaption, basicSettingWarning(), QMessageBox::NoIcon,
                                    QMessageBox::Ok | QMessageBox::Cancel);
    // Basic setting opens only after Ok on the warning; Cancel does nothing.
    if (answer == QMessageBox::Ok) openBlockChoice(BlockChoiceMode::BasicSetting);
}

void TForm_Polacz::B_ZAAWANS3Click() {
    // As with output tests, the coding screen is picked by protocol kind.
    openFunction(kw1281InUse() ? ScreenRole::CodingKw1281 : ScreenRole::CodingKwp2000,
                 QStringLiteral("ZMIANA KODOWANIA"));
}

}  // namespace hd
