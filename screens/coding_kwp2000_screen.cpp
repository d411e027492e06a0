/*
 * Shows and changes a unit's coding together with its workshop code, importer number and device
 * number. Each showing copies the unit header and reads the function menu's identification, whose
 * coding form decides whether the coding entry takes hex digits for a long coding or a decimal
 * short coding. Only a long coding enables the assistant, which edits the entry in place. "Zmień
 * kodowanie" checks the entries and sends one write request through the session; the unit's
 * verdict arrives later as an event.
 */
#include "screens/coding_kwp2000_screen.h"

#include "dispatch/dispatch_actions.h"
#include "dispatch/event_loop_wait.h"
#include "dispatch/session_context.h"
#include "screens/coding_assistant.h"
#include "screens/kit/screen_fields.h"
#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// The entries' upper bounds, matching the range texts shown beneath them.
constexpr uint32_t kHighestShortCoding = 8388607;
constexpr uint32_t kHighestWorkshopCode = 99999;
constexpr uint32_t kHighestImporter = 999;
constexpr uint32_t kHighestDeviceNumber = 99999;

// In the order of the entries.
const std::array<QString, 4> kNames{QStringLiteral("Kodowanie"), QStringLiteral("WSC"),
                                    QStringLiteral("Numer importera"),
                                    QStringLiteral("Numer urządzenia")};
const std::array<QString, 4> kRanges{
    QStringLiteral("zakres (0,8388607)"), QStringLiteral("zakres (0,99999)"),
    QStringLiteral("zakres (0,999)"), QStringLiteral("zakres (0,99999)")};

// The 800 x 600 design: the coding across the width, the three numbers
// beneath it; each entry's range right under it.
constexpr std::array<ControlPlacement, 4> kEntries{{
    {40, 164, 720, 36, 15},
    {40, 268, 220, 36, 15},
    {290, 268, 220, 36, 15},
    {540, 268, 220, 36, 15},
}};
constexpr int kRangeGap = 2;
constexpr int kRangeHeight = 18;
constexpr int kRangeFont = 9;
constexpr ControlPlacement kChange{40, 372, 220, 46, 14};
constexpr ControlPlacement kAssistant{290, 372, 260, 46, 14};
// The identification; the entries with their buttons.
const std::vector<QRect> kGroupPanels{{24, 56, 752, 62}, {24, 124, 752, 316}};

// The range text goes 2 units below its entry, at the entry's width: the coding entry at top 164
// and height 36 gives a range at top 202.
ControlPlacement rangeBeneath(const ControlPlacement& entry) {
    return {entry.left, entry.top + entry.height + kRangeGap, entry.width, kRangeHeight,
            kRangeFont};
}

}  // namespace

TForm_Kodowanie2::TForm_Kodowanie2()
    : BackButtonScreen(QStringLiteral("Form_Kodowanie2"), QStringLiteral("Kodowanie")),
      UnitHeader(Panel),
      E_KODOWANIE(new CodingEntry(QStringLiteral("E_KODOWANIE"), Panel)),
      E_WSC(new CodingEntry(QStringLiteral("E_WSC"), Panel)),
      E_IMPORTER(new CodingEntry(QStringLiteral("E_IMPORTER"), Panel)),
      E_NRURZ(new CodingEntry(QStringLiteral("E_NRURZ"), Panel)),
      B_KODOWANIE(
          new ShapeButton(QStringLiteral("B_KODOWANIE"), QStringLiteral("Zmień kodowanie"), Panel)),
      B_POMOCNIK(new ShapeButton(QStringLiteral("B_POMOCNIK"), QStringLiteral("Pomocnik kodowania"),
                                 Panel)),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)) {
    setGroupPanels(kGroupPanels);
    for (size_t i = 0; i < kNames.size(); ++i) {
        // Caption and range i belong to entry i and are named from 1: L_NAZWA1 to L_NAZWA4.
        const QString number = QString::number(i + 1);
        L_NAZWA[i] = makeLabel(QStringLiteral("L_NAZWA") + number, kNames[i], Panel,
                               {.colour = kLabelColour});
        L_ZAKRES[i] = makeLabel(QStringLiteral("L_ZAKRES") + number, kRanges[i], Panel,
                                {.colour = kHeadingColour, .bold = false});
    }
    using Emptied = CodingEntry::WhenEmptied;
    // The coding entry is set up at each showing instead, since its kind depends on the unit's
    // coding form.
    E_WSC->acceptNumbers(kHighestWorkshopCode, Emptied::StaysEmpty);
    E_IMPORTER->acceptNumbers(kHighestImporter, Emptied::StaysEmpty);
    E_NRURZ->acceptNumbers(kHighestDeviceNumber, Emptied::StaysEmpty);
    connect(B_KODOWANIE, &QAbstractButton::clicked, this, &TForm_Kodowanie2::B_KODOWANIEClick);
    connect(B_POMOCNIK, &QAbstractButton::clicked, this, &TForm_Kodowanie2::B_POMOCNIKClick);
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_Kodowanie2::B_POWROTClick);
}

void TForm_Kodowanie2::applyLayout() {
    layoutFrame(slot::kFaultCodesBackground);
    placeUnitHeader();
    const auto fields = entries();
    // Entry i is placed with caption i above it and range i beneath it.
    for (size_t i = 0; i < fields.size(); ++i) {
        placeScaled(*L_NAZWA[i], captionAbove(kEntries[i]));
        placeScaled(*fields[i], kEntries[i]);
        placeScaled(*L_ZAKRES[i], rangeBeneath(kEntries[i]));
    }
    placeButton(*B_KODOWANIE, kChange, slot::kConnectButton);
    placeButton(*B_POMOCNIK, kAssistant, slot::kConnectButton);
    placeButton(*B_POWROT, kBackPlacement, slot::kSmallButton);
}

void TForm_Kodowanie2::FormShow() {
    setVisibleFlag(true);
    applyLayout();
    copyUnitIdentification();
    SC_STATUS->setEndColour(sessionContext().mainForm().activityGrey);
    const ControlUnitIdentification& id = menuIdentification();
    // The form is kept for B_KODOWANIEClick, which builds the request according to it.
    form_ = id.codingForm;
    const bool longCoding = form_ == CodingForm::Long;
    if (longCoding) {
        E_KODOWANIE->acceptHexDigits();
        E_KODOWANIE->setText(QString::fromStdString(id.longCoding));
    } else {
        E_KODOWANIE->acceptNumbers(kHighestShortCoding, CodingEntry::WhenEmptied::StaysEmpty);
        E_KODOWANIE->setText(QString::number(id.codingValue));
    }
    // A long coding has no numeric range, so its range text is hidden.
    L_ZAKRES[0]->setVisible(!longCoding);
    B_POMOCNIK->setEnabled(longCoding);
    E_WSC->setText(QString::fromStdString(id.workshopCode));
    E_IMPORTER->setText(QString::fromStdString(id.importer));
    E_NRURZ->setText(QString::fromStdString(id.deviceNumber));
    E_KODOWANIE->setFocus();
}

// The unit's verdict comes as an event with its message.
void TForm_Kodowanie2::B_KODOWANIEClick() {
    if (!allFilled({E_KODOWANIE, E_WSC, E_IMPORTER, E_NRURZ})) return;
    CodingInput coding;
    switch (form_) {
        case CodingForm::Short:
            coding.value = E_KODOWANIE->number();
            break;
        case CodingForm::Long:
            // An odd count of digits is refused here, whereas the assistant pads it with a 0.
            if (E_KODOWANIE->text().size() % 2 != 0) {
                showMessage(kMessageCaption,
                            QStringLiteral("Ilość liczb dla kodowania musi być parzysta!"),
                            QMessageBox::Information);
                return;
            }
            if (!longCodingFits(E_KODOWANIE->text())) return;
            coding.longCoding = E_KODOWANIE->text().toStdString();
            break;
        // A unit with no coding form gets no request.
        case CodingForm::None:
            return;
    }
    coding.workshopCode = E_WSC->number();
    // The importer number fits in 16 bits, since its entry allows at most 999.
    coding.importer = static_cast<uint16_t>(E_IMPORTER->number());
    coding.deviceNumber = E_NRURZ->number();
    sessionContext().ask(Kwp2000WriteCoding, {.coding = coding}, Answer::Awaited);
}

void TForm_Kodowanie2::B_POMOCNIKClick() {
    // Nothing opens when no assistant screen exists; editCoding returns once the assistant has
    // closed, and the entry changes only on "Ok".
    auto* assistant =
        dynamic_cast<TForm_Pomocnik*>(sessionContext().screens().find(ScreenRole::CodingAssistant));
    if (assistant) assistant->editCoding(*E_KODOWANIE);
}

}  // namespace hd
