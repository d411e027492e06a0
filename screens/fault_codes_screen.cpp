/*
 * Builds the fault codes screen and drives its requests and the replies that come back as events.
 * Opening it lays the controls out, copies the unit header and starts a read at once. Read and
 * clear both empty the list, disable the details box and write the request chosen by protocol.
 * handleEvent keeps two line sets, the plain report and the details built from it; showLines puts
 * one of them in M_KODY, which faultListLines hands to printing and saving.
 */
#include "screens/fault_codes_screen.h"

#include <algorithm>
#include <span>

#include "config/file_locations.h"
#include "config/global_settings.h"
#include "dispatch/session_context.h"
#include "record/event_results.h"
#include "screens/kit/screen_fields.h"
#include "shell/main_form.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

const QColor kClearCaption(255, 92, 92);

// The 800 x 600 design.
constexpr ControlPlacement kFaultsHeading{40, 124, 400, 24, 14};
constexpr ControlPlacement kFaultList{40, 152, 720, 318, 10};
constexpr ControlPlacement kDetailsBox{40, 482, 15, 15, 9};
constexpr ControlPlacement kDetailsLabel{62, 478, 300, 22, 10};
constexpr ControlPlacement kRead{40, 528, 130, 44, 12};
constexpr ControlPlacement kClear{180, 528, 130, 44, 12};
constexpr ControlPlacement kPrint{336, 530, 120, 40, 12};
constexpr ControlPlacement kSave{466, 530, 120, 40, 12};
// The identification, and the fault list with its buttons.
const std::vector<QRect> kGroupPanels{{24, 56, 752, 62}, {24, 118, 752, 392}};

}  // namespace

TForm_Kody::TForm_Kody()
    : ReturningScreen(QStringLiteral("Form_Kody"), QStringLiteral("Kody błędów")),
      UnitHeader(Panel),
      B_CZYTAJ(new ShapeButton(QStringLiteral("B_CZYTAJ"), QStringLiteral("Czytaj kody"), Panel)),
      B_KASUJ(new ShapeButton(QStringLiteral("B_KASUJ"), QStringLiteral("Kasuj kody"), Panel)),
      B_DRUKUJ(new ShapeButton(QStringLiteral("B_DRUKUJ"), QStringLiteral("Drukuj"), Panel)),
      B_ZAPISZ(new ShapeButton(QStringLiteral("B_ZAPISZ"), QStringLiteral("Zapisz"), Panel)),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)),
      L_KODY(makeLabel(QStringLiteral("L_KODY"), QStringLiteral("KODY BŁĘDÓW"), Panel,
                       {.colour = kHeadingColour})),
      M_KODY(makeTextPage("M_KODY", Panel)),
      CB_SZCZEGOLY(makeMarkBox(QStringLiteral("CB_SZCZEGOLY"), Qt::black, Panel)),
      L_SZCZEGOLY(makeLabel(QStringLiteral("L_SZCZEGOLY"), QStringLiteral("Pokaż szczegóły kodów"),
                            Panel, {.colour = kLabelColour})) {
    setGroupPanels(kGroupPanels);
    // Only the clear button gets kClearCaption as its caption colour.
    B_KASUJ->setCaptionColour(kClearCaption);
    // The check panel and its label both toggle the detailed view on a left click.
    for (QLabel* clickable : {CB_SZCZEGOLY, L_SZCZEGOLY})
        onLeftClick(*clickable, [this] { CB_SZCZEGOLYClick(); });
    connect(B_CZYTAJ, &QAbstractButton::clicked, this, &TForm_Kody::B_CZYTAJClick);
    connect(B_KASUJ, &QAbstractButton::clicked, this, &TForm_Kody::B_KASUJClick);
    connect(B_DRUKUJ, &QAbstractButton::clicked, this,
            [] { openVehicleDataDialog(ReportMode::Print); });
    connect(B_ZAPISZ, &QAbstractButton::clicked, this,
            [] { openVehicleDataDialog(ReportMode::Save); });
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_Kody::B_POWROTClick);
}

void TForm_Kody::applyLayout() {
    layoutFrame(slot::kFaultCodesBackground);
    placeUnitHeader();
    placeScaled(*L_KODY, kFaultsHeading);
    placeScaled(*M_KODY, kFaultList);
    placeScaled(*CB_SZCZEGOLY, kDetailsBox);
    placeScaled(*L_SZCZEGOLY, kDetailsLabel);
    // Each button with its design placement and the picture slot of its face; print and save have
    // slots of their own.
    const std::pair<ShapeButton*, std::pair<ControlPlacement, int>> buttons[] = {
        {B_CZYTAJ, {kRead, slot::kFunctionButton}},
        {B_KASUJ, {kClear, slot::kFunctionButton}},
        {B_DRUKUJ, {kPrint, slot::kFaultCodesPrint}},
        {B_ZAPISZ, {kSave, slot::kFaultCodesSave}},
        {B_POWROT, {kBackPlacement, slot::kSmallButton}},
    };
    for (const auto& [button, placement] : buttons) {
        placeScaled(*button, placement.first);
        button->setFace(screenPicture(placement.second));
    }
}

void TForm_Kody::FormShow() {
    setVisibleFlag(true);
    applyLayout();
    // Printing is offered only when the setting is exactly 1.
    B_DRUKUJ->setEnabled(globalSettings.printingAvailable == 1);
    setDetailsAvailable(false);
    copyUnitIdentification();
    SC_STATUS->setEndColour(sessionContext().mainForm().activityGrey);
    M_KODY->clear();
    // Reading starts as soon as the screen is shown, after the list has been emptied.
    B_CZYTAJClick();
}

void TForm_Kody::B_CZYTAJClick() {
    startRequest(Kw1281ReadFaultCodes, Kwp2000ReadFaultCodes);
}

void TForm_Kody::B_KASUJClick() {
    startRequest(Kw1281ClearFaultCodes, Kwp2000ClearFaultCodes);
}

void TForm_Kody::startRequest(uint16_t kw1281, uint16_t kwp2000) {
    setDetailsAvailable(false);
    M_KODY->clear();
    // ByProtocol carries the request for each protocol, e.g. Kw1281ClearFaultCodes or
    // Kwp2000ClearFaultCodes for a clear.
    sessionContext().ask(ByProtocol{kw1281, kwp2000});
}

void TForm_Kody::setDetailsAvailable(bool available) {
    CB_SZCZEGOLY->setEnabled(available);
    L_SZCZEGOLY->setEnabled(available);
    // An empty check panel counts as off in CB_SZCZEGOLYClick, so disabling also switches the
    // detailed view off.
    if (!available) CB_SZCZEGOLY->clear();
}

void TForm_Kody::handleEvent(uint8_t code, const EventResults& results) {
    const std::filesystem::path& programFolder = fileLocations().readOnlyFolder();
    const FaultList& faults = results.faults;
    switch (code) {
        case EvKw1281Faults:
        case EvFaults:
            // The details of an earlier list do not belong to this one.
            detailLines_.clear();
            setDetailsAvailable(false);
            // reportLines_ is rebuilt from the new faults and shown at once, whatever the check
            // panel showed before.
            composeFaultList(faults.view(), programFolder, reportLines_, true);
            showLines(reportLines_);
            break;
        case EvFaultDetails:
            // Details arriving with no fault codes are ignored, so the check panel stays disabled.
            if (faults.codes.empty()) break;
            // The detail lines are built from reportLines_, so they belong to the last list
            // received.
            detailLines_ = faultDetailLines(reportLines_, results.faultDetails, programFolder);
            setDetailsAvailable(true);
            break;
        default:
            break;
    }
}

void TForm_Kody::showLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines)
        text.append(QString::fromStdString(line));
    M_KODY->setPlainText(text.join(QLatin1Char('\n')));
}

void TForm_Kody::CB_SZCZEGOLYClick() {
    // Empty text means the panel is off, so each click flips it and picks the matching line set.
    const bool turningOn = CB_SZCZEGOLY->text().isEmpty();
    CB_SZCZEGOLY->setText(turningOn ? kCheckPanelOn : QString());
    showLines(turningOn ? detailLines_ : reportLines_);
}

QStringList TForm_Kody::faultListLines() const {
    const QString text = M_KODY->toPlainText();
    // An empty list gives no lines, rather than the single empty line that splitting an empty
    // string would give.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

}  // namespace hd
