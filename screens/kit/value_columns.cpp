/*
 * Builds and places the four value columns of a screen. The constructor creates, for each column,
 * a wrapped description label, a ValueLabel in that column's colour and a unit label, all on the
 * given panel. placeColumns must run before fitColumnValues or resetColumns, because it records
 * the value font limit for the window size that fitting then works under. columnPanels gives the
 * background rectangles in design coordinates, before any scaling.
 */
#include "screens/kit/value_columns.h"

#include "screens/kit/full_screen.h"
#include "screens/kit/screen_fields.h"
#include "shell/screen_controls.h"

namespace hd {
namespace {

// Red, blue (with the value labels' light halo), yellow and a green light
// enough for the dark screen.
const std::array<QColor, ValueColumns::kColumns> kValueColours{
    QColor(255, 0, 0), QColor(0, 0, 255), QColor(255, 255, 0), QColor(0, 200, 0)};

// The 800 x 600 design, from a column's top.
constexpr int kColumnLeft = 30;
// Each column starts 189 design pixels right of the previous one. With a width of 173 this leaves
// 16 pixels between columns, and the last column ends at 30 + 3 * 189 + 173 = 770.
constexpr int kColumnPitch = 189;
constexpr int kColumnWidth = 173;
constexpr int kPanelHeight = 264;
// These placements are for column 0 with a top of 0; inColumn moves them to the other columns and
// rows.
constexpr ControlPlacement kName{kColumnLeft, 14, kColumnWidth, 48, 10};
constexpr ControlPlacement kValue{kColumnLeft, 82, kColumnWidth, 110, 42};
constexpr ControlPlacement kUnit{kColumnLeft, 218, kColumnWidth, 28, 14};

// Shifts a column-0 placement across and down while still in design coordinates; scaling happens
// afterwards. For column 2 at top 100, kName's left becomes 30 + 2 * 189 = 408 and its top becomes
// 114.
ControlPlacement inColumn(ControlPlacement placement, size_t column, int top) {
    placement.left += static_cast<int>(column) * kColumnPitch;
    placement.top += top;
    return placement;
}

QLabel* makeColumnLabel(const char* name, size_t column, bool wrap, QWidget* parent) {
    // Object names count from 1, so column 0 gives L_Opis1 and L_Jed1; every label starts with the
    // text "-".
    QLabel* label =
        makeLabel(QString::fromLatin1(name) + QString::number(column + 1), QStringLiteral("-"),
                  parent, {.colour = kLabelColour, .alignment = Qt::AlignCenter});
    label->setWordWrap(wrap);
    return label;
}

}  // namespace

ValueColumns::ValueColumns(QWidget* panel) {
    for (size_t column = 0; column < kColumns; ++column) {
        L_Opis[column] = makeColumnLabel("L_Opis", column, true, panel);
        L_Wart[column] = new ValueLabel(QStringLiteral("L_Wart") + QString::number(column + 1),
                                        kValueColours[column], panel);
        L_Wart[column]->setAlignment(Qt::AlignCenter);
        L_Jed[column] = makeColumnLabel("L_Jed", column, false, panel);
    }
}

std::vector<QRect> ValueColumns::columnPanels(int top) {
    std::vector<QRect> panels;
    for (size_t column = 0; column < kColumns; ++column)
        panels.emplace_back(kColumnLeft - 6 + static_cast<int>(column) * kColumnPitch, top,
                            kColumnWidth + 12, kPanelHeight);
    return panels;
}

void ValueColumns::placeColumns(int top) {
    for (size_t column = 0; column < kColumns; ++column) {
        place(*L_Opis[column], scaledToWindow(inColumn(kName, column, top)));
        place(*L_Wart[column], scaledToWindow(inColumn(kValue, column, top)));
        place(*L_Jed[column], scaledToWindow(inColumn(kUnit, column, top)));
    }
    // The scaled font size of kValue is kept as the upper bound that fitColumnValues fits every
    // value against.
    valueFontLimit_ = scaledToWindow(kValue).fontSize;
}

void ValueColumns::fitColumnValues() {
    for (ValueLabel* value : L_Wart)
        value->fitText(valueFontLimit_);
}

void ValueColumns::resetColumns(const QString& text) {
    for (size_t column = 0; column < kColumns; ++column)
        for (QLabel* label : {static_cast<QLabel*>(L_Wart[column]), L_Jed[column], L_Opis[column]})
            label->setText(text);
    fitColumnValues();
}

}  // namespace hd
