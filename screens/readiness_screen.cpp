/*
 * Shows a unit's readiness code and the result of each readiness test in a small frame over the
 * function menu. FormShow asks the readiness request of the protocol in use and empties the
 * heading and results. The answer arrives in handleEvent, which writes the code into the heading
 * and each row's result text, coloured red or green. namePlacement and resultPlacement lay the
 * rows out in two columns of four.
 */
#include "screens/readiness_screen.h"

#include "data/readiness.h"
#include "dispatch/session_context.h"
#include "record/event_results.h"
#include "screens/kit/screen_fields.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

const QString kCodeHeading = QStringLiteral("Kod gotowości: ");
const QColor kFailed(220, 0, 0);
const QColor kPassed(0, 128, 0);

// The 800 x 600 design: the screen, 800 x 239, lies over the function menu
// beneath its heading; its controls in its own coordinates, rows 1 to 4 in the
// left column and 5 to 8 in the right.
constexpr QRect kFrame{0, 298, 800, 239};
constexpr ControlPlacement kCode{0, 10, 800, 32, 16};
constexpr int kRowsTop = 52;
constexpr int kRowPitch = 32;
constexpr int kRowHeight = 26;
constexpr int kNameFont = 9;
constexpr int kResultFont = 10;
// Left edges of the two columns, picked by row / 4.
constexpr std::array kNameLefts{20, 406};
constexpr int kNameWidth = 184;
constexpr int kResultGap = 4;
constexpr int kResultWidth = 186;
constexpr ControlPlacement kBack{630, 186, 150, 44, 16};

// For example, row 5 is in column 1 at left 406, and 5 % 4 = 1, so its top is 52 + 32 = 84.
ControlPlacement namePlacement(size_t row) {
    return {kNameLefts[row / 4], kRowsTop + static_cast<int>(row % 4) * kRowPitch, kNameWidth,
            kRowHeight, kNameFont};
}

// The result sits to the right of the name: for row 5 its left is 406 + 184 + 4 = 594, and it ends
// at 780.
ControlPlacement resultPlacement(size_t row) {
    ControlPlacement result = namePlacement(row);
    result.left += kNameWidth + kResultGap;
    result.width = kResultWidth;
    result.fontSize = kResultFont;
    return result;
}

void setTextColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

}  // namespace

TForm_KodGotowosci::TForm_KodGotowosci()
    : ReturningScreen(QStringLiteral("Form_KodGotowosci"), QStringLiteral("Kod gotowości")),
      Label_Kod(makeLabel(QStringLiteral("Label_Kod"), {}, Panel,
                          {.colour = kHeadingColour, .alignment = Qt::AlignCenter})),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)) {
    for (size_t row = 0; row < P_NAME.size(); ++row) {
        const QString number = QString::number(row + 1);
        // Names come from kReadinessRowNames, each led by a space; the results start green.
        P_NAME[row] =
            makeLabel(QStringLiteral("P_NAME") + number,
                      QStringLiteral(" ") +
                          QString::fromUtf8(kReadinessRowNames[row].data(),
                                            static_cast<qsizetype>(kReadinessRowNames[row].size())),
                      Panel, {.colour = kLabelColour, .bold = false});
        P_RESULT[row] =
            makeValueField(("P_RESULT" + std::to_string(row + 1)).c_str(), kPassed, Panel);
    }
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_KodGotowosci::B_POWROTClick);
}

void TForm_KodGotowosci::applyLayout() {
    layoutSmallFrame(slot::kSmallScreenBackground, kFrame);
    placeScaled(*Label_Kod, kCode);
    for (size_t row = 0; row < P_NAME.size(); ++row) {
        placeScaled(*P_NAME[row], namePlacement(row));
        placeScaled(*P_RESULT[row], resultPlacement(row));
    }
    placeButton(*B_POWROT, kBack, slot::kSmallButton);
}

void TForm_KodGotowosci::FormShow() {
    setVisibleFlag(true);
    applyLayout();
    sessionContext().ask(ByProtocol{Kw1281ReadReadiness, Kwp2000ReadReadiness});
    for (QLabel* result : P_RESULT)
        result->clear();
    Label_Kod->clear();
}

// Each row is coloured by its bit of the code, not by its wording: a CAN unit
// words a failed test "Usterka lub test przerwany".
void TForm_KodGotowosci::handleEvent(uint8_t code, const EventResults& results) {
    if (code != EvKw1281Readiness && code != EvReadiness) return;
    Label_Kod->setText(kCodeHeading + QString::fromStdString(results.readinessCode));
    for (size_t row = 0; row < P_RESULT.size(); ++row) {
        // A row counts as failed only when its character in the code is '1'; a row past the end of
        // the code counts as passed. For example, with the code "00100000" only row 2 is red.
        const bool failed = row < results.readinessCode.size() && results.readinessCode[row] == '1';
        P_RESULT[row]->setText(QString::fromStdString(results.readinessResults[row]));
        setTextColour(*P_RESULT[row], failed ? kFailed : kPassed);
    }
}

}  // namespace hd
