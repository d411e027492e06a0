/*
 * Shared base for the two printout dialogs. It builds the small dialog frame with its colours, a
 * centred hint label, and edit fields in bold Arial with their own text colour. Every control is
 * placed in the 420-wide design through placeScaled, which sizes it for the actual window. Edit
 * rows start at 74 and step 27, so subclasses can add captions on the same rows with placeInRow.
 */
#include "report/report_dialog.h"

#include "shell/screen_controls.h"

namespace hd {
namespace {

// The 800 x 600 design; the larger windows scale it by 1.28 and 1.6.
constexpr int kDesignWidth = 420;
constexpr DialogDesign kDesign{{kDesignWidth, 227},
                               {0, 8, kDesignWidth, 24, 13},
                               {95, 186, 110, 30, 10},
                               {215, 186, 110, 30, 10}};
constexpr ControlPlacement kHint{10, 34, kDesignWidth - 20, 34, 9};
// Rows start at 74, 101, 128 and 155; the last one ends at 179.
constexpr int kFirstRowTop = 74;
constexpr int kRowStep = 27;
constexpr int kRowHeight = 24;
constexpr int kRowFont = 10;
constexpr int kEditRight = kDesignWidth - 14;

const QColor kFillBottom(210, 219, 230);
const QColor kTitleColour(20, 48, 92);
const QColor kHintColour(40, 46, 56);
const QColor kEditText(50, 120, 0);

}  // namespace

ReportDialog::ReportDialog(const QString& objectName, const QString& title)
    : SmallDialog(objectName, title, title, {.fillBottom = kFillBottom, .heading = kTitleColour}),
      L_OPIS(makeLabel(QStringLiteral("L_OPIS"), {}, this,
                       {.colour = kHintColour, .bold = false, .alignment = Qt::AlignCenter})) {}

void ReportDialog::setHint(const QString& hint) {
    // Copies first, because QString::replace changes the string in place and hint is const.
    L_OPIS->setText(QString(hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QLineEdit* ReportDialog::makeEdit(const QString& objectName) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    edit->setFont(font);
    // Only the text colour is changed; the rest of the edit's palette is left as it was.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, kEditText);
    edit->setPalette(palette);
    return edit;
}

void ReportDialog::placeInRow(QWidget& control, size_t row, int left, int right) {
    const int top = kFirstRowTop + static_cast<int>(row) * kRowStep;
    // Every row control gets the same height and font size; only the top moves with the row.
    placeScaled(control, {left, top, right - left, kRowHeight, kRowFont});
}

void ReportDialog::layoutDialog(const std::array<QLineEdit*, 4>& edits, int editLeft) {
    // The frame is laid out before the hint and edits are placed inside it.
    layoutFrame(kDesign);
    placeScaled(*L_OPIS, kHint);
    for (size_t row = 0; row < edits.size(); ++row)
        placeInRow(*edits[row], row, editLeft, kEditRight);
}

}  // namespace hd
