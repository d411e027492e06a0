/*
 * Builds the KW1281 coding screen: two numeric entries with captions, a five-line note on their
 * ranges, and two buttons. FormShow lays the controls out, fills the entries from the
 * identification the function menu holds, and puts the focus on the coding entry. The change
 * button writes a KW1281 write-coding request carrying both numbers and awaits its answer. The
 * back button is wired to B_POWROTClick.
 */
#include "screens/coding_screen.h"

#include "dispatch/session_context.h"
#include "screens/kit/screen_fields.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// Highest values the two entries accept. They must agree with the ranges printed in kNoteLines.
constexpr uint32_t kHighestCoding = 32767;
constexpr uint32_t kHighestWorkshopCode = 65535;

// The 800 x 600 design: the screen, 800 x 239, lies over the function menu
// beneath its heading; its controls in its own coordinates.
constexpr QRect kFrame{0, 298, 800, 239};
// Placements are left, top, width, height and font size in the 800 x 600 design; placeScaled
// converts them to the window.
constexpr ControlPlacement kCoding{40, 56, 190, 36, 16};
constexpr ControlPlacement kWorkshopCode{250, 56, 190, 36, 16};
constexpr int kNoteLeft = 470;
constexpr int kNoteTop = 30;
constexpr int kNoteLinePitch = 20;
constexpr ControlPlacement kNoteLine{kNoteLeft, kNoteTop, 310, 20, 10};
constexpr ControlPlacement kChange{40, 166, 220, 46, 14};
constexpr ControlPlacement kBack{610, 166, 150, 46, 16};

// "Uwaga:", then the range of each field in two lines, a gap between them.
const std::array<QString, 5> kNoteLines{
    QStringLiteral("Uwaga:"),
    QStringLiteral("Nowa wartość kodowania powinna"),
    QStringLiteral("mieścić się w przedziale (0 - 32767)."),
    QStringLiteral("Nowa wartość WSC powinna"),
    QStringLiteral("mieścić się w przedziale (0 - 65535)."),
};
// Row of each note line in kNoteLinePitch steps. Row 3 is skipped to leave the gap, so the fourth
// line sits at top 30 + 4 × 20 = 110.
constexpr std::array kNoteRows{0, 1, 2, 4, 5};

}  // namespace

TForm_Kodowanie::TForm_Kodowanie()
    : BackButtonScreen(QStringLiteral("Form_Kodowanie"), QStringLiteral("Kodowanie")),
      Label1(makeCaption("Label1", QStringLiteral("Kodowanie"), Panel)),
      E_KODOWANIE(new CodingEntry(QStringLiteral("E_KODOWANIE"), Panel)),
      Label2(makeCaption("Label2", QStringLiteral("WSC"), Panel)),
      E_WSC(new CodingEntry(QStringLiteral("E_WSC"), Panel)),
      B_KODOWANIE(
          new ShapeButton(QStringLiteral("B_KODOWANIE"), QStringLiteral("Zmień kodowanie"), Panel)),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)) {
    E_KODOWANIE->acceptNumbers(kHighestCoding, CodingEntry::WhenEmptied::BecomesZero);
    E_WSC->acceptNumbers(kHighestWorkshopCode, CodingEntry::WhenEmptied::BecomesZero);
    // Creates L_UWAGA1 to L_UWAGA5 from kNoteLines, which must have as many lines as L_UWAGA. Only
    // the first line, the heading, takes kHeadingColour.
    for (size_t line = 0; line < L_UWAGA.size(); ++line)
        L_UWAGA[line] =
            makeLabel(QStringLiteral("L_UWAGA") + QString::number(line + 1), kNoteLines[line],
                      Panel, {.colour = line == 0 ? kHeadingColour : kLabelColour});
    connect(B_KODOWANIE, &QAbstractButton::clicked, this, &TForm_Kodowanie::B_KODOWANIEClick);
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_Kodowanie::B_POWROTClick);
}

void TForm_Kodowanie::applyLayout() {
    layoutSmallFrame(slot::kSmallScreenBackground, kFrame);
    placeScaled(*Label1, captionAbove(kCoding));
    placeScaled(*E_KODOWANIE, kCoding);
    placeScaled(*Label2, captionAbove(kWorkshopCode));
    placeScaled(*E_WSC, kWorkshopCode);
    for (size_t line = 0; line < L_UWAGA.size(); ++line) {
        ControlPlacement placement = kNoteLine;
        placement.top += kNoteRows[line] * kNoteLinePitch;
        placeScaled(*L_UWAGA[line], placement);
    }
    placeButton(*B_KODOWANIE, kChange, slot::kConnectButton);
    placeButton(*B_POWROT, kBack, slot::kSmallButton);
}

void TForm_Kodowanie::FormShow() {
    setVisibleFlag(true);
    applyLayout();
    const ControlUnitIdentification& id = menuIdentification();
    // The entries start at the unit's current values, which the user then edits.
    E_KODOWANIE->setText(QString::number(id.codingValue));
    E_WSC->setText(QString::number(id.workshopCodeValue));
    E_KODOWANIE->setFocus();
}

// The unit's verdict comes as an event: its message, and on acceptance the
// identification that the function menu shows.
void TForm_Kodowanie::B_KODOWANIEClick() {
    // Nothing is sent when allFilled rejects the two entries.
    if (!allFilled({E_KODOWANIE, E_WSC})) return;
    sessionContext().ask(
        Kw1281WriteCoding,
        {.coding = {.value = E_KODOWANIE->number(), .workshopCode = E_WSC->number()}},
        Answer::Awaited);
}

}  // namespace hd
