/*
 * Builds the control unit selection screen and turns each way of choosing a unit into one address
 * for connectTo. Seven unit buttons carry fixed addresses. The list item's first two characters
 * are read as hexadecimal, and the typed entry goes through parseHexAddress and is clamped to
 * 1..FF. connectTo picks the first attempt's link, starts a link-only session and, only if that
 * succeeds, stores the address and shows the function menu. The list's first item and the Autotest
 * button set a scan mode on the vehicle scan screen and show it instead. FormShow lays the screen
 * out again on each showing and resets the list to its first item.
 */
#include "screens/selection_screen.h"

#include <QAbstractItemView>
#include <algorithm>
#include <array>
#include <vector>

#include "config/global_settings.h"
#include "data/control_unit_catalogue.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "screens/kit/screen_fields.h"
#include "session/connection_attempts.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// The list's popup shows up to 12 rows before it scrolls.
constexpr int kListRowsShown = 12;
// Row height in design pixels; applyLayout scales it to the window and sets it as the popup's
// minimum item height.
constexpr int kListItemHeight = 25;

// The 800 x 600 design.
constexpr ControlPlacement kUnitButtons[] = {
    {335, 183, 194, 50, 12}, {549, 183, 194, 50, 12}, {335, 258, 194, 50, 12},
    {549, 258, 194, 50, 12}, {335, 333, 194, 50, 12}, {549, 333, 194, 50, 12},
    {335, 408, 194, 50, 12}, {549, 408, 194, 50, 12},
};
constexpr ControlPlacement kListHeading{43, 168, 256, 26, 12};
constexpr ControlPlacement kList{43, 204, 256, 30, 10};
constexpr ControlPlacement kConnectFromList{96, 256, 150, 38, 12};
constexpr ControlPlacement kAddressHeading{43, 338, 256, 46, 12};
constexpr ControlPlacement kAddress{110, 395, 121, 30, 14};
constexpr ControlPlacement kConnectFromAddress{96, 440, 150, 38, 12};
constexpr ControlPlacement kBack{624, 528, 150, 50, 18};

// The list and the address group, and the unit buttons.
const std::vector<QRect> kGroupPanels{{27, 148, 284, 346}, {319, 148, 440, 346}};

// The name is a Latin-1 C string, used as the button's object name; the button is parented to the
// given panel.
ShapeButton* unitButton(const char* name, const QString& caption, QWidget* panel) {
    return new ShapeButton(QString::fromLatin1(name), caption, panel);
}

// The scan screen in the mode the user chose, when it exists.
void openVehicleScan(ScanMode mode) {
    // When no screen is found for the role, nothing happens. The mode is set before show, so the
    // screen is already in that mode when it opens.
    const ScreenSet& screens = sessionContext().screens();
    if (auto* scan = findScreen<ScanTarget>(screens, ScreenRole::VehicleScan)) {
        scan->setScanMode(mode);
        screens.show(ScreenRole::VehicleScan);
    }
}

}  // namespace

// Trims the text and rejects empty text. Each character is upper-cased and looked up among the
// sixteen hex digits. For example "a3" gives 0xA3 = 163, and " 1F " gives 31.
std::optional<uint32_t> parseHexAddress(const QString& text) {
    const QString digits = text.trimmed();
    if (digits.isEmpty()) return std::nullopt;
    uint32_t value = 0;
    for (const QChar digit : digits) {
        // indexOf gives the digit's value 0..15, or -1 for any other character, which ends the
        // parse with nothing.
        const int nibble = QStringLiteral("0123456789ABCDEF").indexOf(digit.toUpper());
        if (nibble < 0) return std::nullopt;
        // Past 0xFFFFFF another digit could overflow 32 bits, so the value jumps to UINT32_MAX and
        // stays there, because UINT32_MAX is itself above 0xFFFFFF. At most 0xFFFFFF * 16 + 15 =
        // 0xFFFFFFF is ever computed.
        value = value > 0xFFFFFFu ? UINT32_MAX : value * 16 + static_cast<uint32_t>(nibble);
    }
    return value;
}

TForm_Fast::TForm_Fast()
    : FullScreen(QStringLiteral("Form_Fast"), QStringLiteral("Wybór sterownika")),
      B_SILNIK(unitButton("B_SILNIK", QStringLiteral("Silnik"), Panel)),
      B_AIRBAG(unitButton("B_AIRBAG", QStringLiteral("Airbag"), Panel)),
      B_SKRZYNIA(unitButton("B_SKRZYNIA", QStringLiteral("Skrzynia biegów"), Panel)),
      B_ABS(unitButton("B_ABS", QStringLiteral("ABS/EDS"), Panel)),
      B_IMMOBILIZER(unitButton("B_IMMOBILIZER", QStringLiteral("Immobilizer"), Panel)),
      B_KLIMATYZACJA(unitButton("B_KLIMATYZACJA", QStringLiteral("Klimatyzacja"), Panel)),
      B_LICZNIKI(unitButton("B_LICZNIKI", QStringLiteral("Liczniki"), Panel)),
      B_AUTOTEST(unitButton("B_AUTOTEST", QStringLiteral("Autotest"), Panel)),
      L_LISTA(makeLabel(QStringLiteral("L_LISTA"), QStringLiteral("LISTA STEROWNIKÓW"), Panel,
                        {.alignment = Qt::AlignCenter})),
      CB_STEROWNIKI(new QComboBox(Panel)),
      B_POLACZ1(new ShapeButton(QStringLiteral("B_POLACZ1"), QStringLiteral("Połącz"), Panel)),
      L_ADRES(makeLabel(QStringLiteral("L_ADRES"), QStringLiteral("ADRES STEROWNIKA\r\n(1-FF)"),
                        Panel, {.alignment = Qt::AlignCenter})),
      E_ADRES(new QLineEdit(Panel)),
      B_POLACZ2(new ShapeButton(QStringLiteral("B_POLACZ2"), QStringLiteral("Połącz"), Panel)),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)) {
    // A QLabel breaks lines at "\n"; the caption keeps its two-line form.
    L_ADRES->setText(L_ADRES->text().remove(QLatin1Char('\r')));

    showProgramName();
    setGroupPanels(kGroupPanels);

    // The combo box is created bare in the initializer list, so its object name and look are set
    // here.
    CB_STEROWNIKI->setObjectName(QStringLiteral("CB_STEROWNIKI"));
    paintAsField(*CB_STEROWNIKI);
    // The popup view is painted as a field too, so the dropped-down list matches the closed box.
    paintAsField(*CB_STEROWNIKI->view());
    CB_STEROWNIKI->setMaxVisibleItems(kListRowsShown);
    // Items are added once, in catalogue order. B_POLACZ1Click reads the address back from the
    // first two characters of an item's text and treats index 0 as the vehicle scan entry.
    for (const ControlUnitEntry& entry : controlUnitEntries())
        CB_STEROWNIKI->addItem(QString::fromStdString(selectionListItem(entry)));

    E_ADRES->setObjectName(QStringLiteral("E_ADRES"));
    E_ADRES->setAlignment(Qt::AlignCenter);
    paintAsField(*E_ADRES);
    QFont bold = E_ADRES->font();
    bold.setBold(true);
    E_ADRES->setFont(bold);

    // The seven fixed unit addresses. Autotest has no address and is wired separately below.
    const std::array<std::pair<ShapeButton*, uint8_t>, 7> units{{
        {B_SILNIK, 0x01},
        {B_AIRBAG, 0x15},
        {B_SKRZYNIA, 0x02},
        {B_ABS, 0x03},
        {B_IMMOBILIZER, 0x25},
        {B_KLIMATYZACJA, 0x08},
        {B_LICZNIKI, 0x17},
    }};
    // The init-capture copies each address into its own lambda, so every button keeps its own
    // value after the loop ends.
    for (const auto& [button, address] : units)
        connect(button, &QAbstractButton::clicked, this, [this, a = address] { connectTo(a); });
    connect(B_AUTOTEST, &QAbstractButton::clicked, this, &TForm_Fast::B_AUTOTESTClick);
    connect(B_POLACZ1, &QAbstractButton::clicked, this, &TForm_Fast::B_POLACZ1Click);
    connect(B_POLACZ2, &QAbstractButton::clicked, this, &TForm_Fast::B_POLACZ2Click);
    // Enter in the address field does the same as the second "Połącz" button.
    connect(E_ADRES, &QLineEdit::returnPressed, this, &TForm_Fast::B_POLACZ2Click);
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_Fast::B_POWROTClick);
}

// The background goes first. The eight buttons are placed from kUnitButtons in the same order as
// this array, so both lists must keep the same length and order.
void TForm_Fast::applyLayout() {
    layoutFrame(slot::kFunctionMenuBackground);
    const std::array unitButtons{B_SILNIK,      B_AIRBAG,       B_SKRZYNIA, B_ABS,
                                 B_IMMOBILIZER, B_KLIMATYZACJA, B_LICZNIKI, B_AUTOTEST};
    for (size_t i = 0; i < unitButtons.size(); ++i) {
        placeScaled(*unitButtons[i], kUnitButtons[i]);
        unitButtons[i]->setFace(screenPicture(slot::kControlUnitButton));
    }
    placeScaled(*L_LISTA, kListHeading);
    placeScaled(*CB_STEROWNIKI, kList);
    // The row height is set through a style sheet because it has to follow the scaled window size
    // on each layout.
    CB_STEROWNIKI->view()->setStyleSheet(
        QStringLiteral("QAbstractItemView::item { min-height: %1px; }")
            .arg(scaledToWindow(kListItemHeight)));
    placeScaled(*B_POLACZ1, kConnectFromList);
    placeScaled(*L_ADRES, kAddressHeading);
    placeScaled(*E_ADRES, kAddress);
    placeScaled(*B_POLACZ2, kConnectFromAddress);
    for (ShapeButton* connectButton : {B_POLACZ1, B_POLACZ2})
        connectButton->setFace(screenPicture(slot::kConnectButton));
    placeScaled(*B_POWROT, kBack);
    B_POWROT->setFace(screenPicture(slot::kSmallButton));
}

// The layout is redone on every showing, and the list goes back to item 0, the vehicle scan entry.
void TForm_Fast::FormShow() {
    applyLayout();
    CB_STEROWNIKI->setCurrentIndex(0);
}

// Also when the user comes back from the function menu.
void TForm_Fast::FormActivate() {
    E_ADRES->setFocus();
}

void TForm_Fast::B_POWROTClick() {
    allowClose();
    close();
}

// An empty list gives empty text and nothing happens. Index 0 opens the scan in detection mode.
// Any other item, such as one whose text begins "17", connects to address 0x17.
void TForm_Fast::B_POLACZ1Click() {
    const QString item = CB_STEROWNIKI->currentText();
    if (item.isEmpty()) return;
    if (CB_STEROWNIKI->currentIndex() <= 0) {
        openVehicleScan(ScanMode::Detection);
        return;
    }
    connectTo(static_cast<uint8_t>(item.left(2).toUInt(nullptr, 16)));
}

// Empty text gets its own message. Text of blanks only is not empty here, but parseHexAddress
// rejects it, so the second message is shown instead.
void TForm_Fast::B_POLACZ2Click() {
    if (E_ADRES->text().isEmpty()) {
        showMessage(kMessageCaption, QStringLiteral("Należy wpisać wartość adresu!"),
                    QMessageBox::Critical);
        return;
    }
    const std::optional<uint32_t> typed = parseHexAddress(E_ADRES->text());
    if (!typed) {
        showMessage(kMessageCaption,
                    QStringLiteral("„%1” nie jest adresem szesnastkowym. Należy wpisać adres "
                                   "sterownika cyframi 0-9 i literami A-F, od 1 do FF.")
                        .arg(E_ADRES->text()),
                    QMessageBox::Critical);
        return;
    }
    // Clamping maps every parsed value into 1..FF. For example "0" becomes 0x01, "1234" becomes
    // 0xFF, and a saturated value also becomes 0xFF.
    connectTo(static_cast<uint8_t>(std::clamp<uint32_t>(*typed, 0x01, 0xFF)));
}

void TForm_Fast::B_AUTOTESTClick() {
    openVehicleScan(ScanMode::Autotest);
}

// The first-attempt link is stored before the session starts. If startSession fails, the address
// is not stored and the menu does not open.
void TForm_Fast::connectTo(uint8_t address) {
    SessionContext& context = sessionContext();
    globalSettings.kLineFirst = firstAttemptLink(globalSettings.connectionMethod, address);
    if (!context.startSession(SessionStart::LinkOnly)) return;
    context.session().controlUnitAddress = address;
    context.companions().sessionThreadDone = 1;
    context.screens().show(ScreenRole::FunctionMenu);
}

}  // namespace hd
