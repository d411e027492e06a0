#pragma once
// Four measuring values side by side, as the KWP2000 output tests and the
// adaptation screen show them: the quantity's name above, the value in a
// large font in its column's colour (red, blue, yellow, green), the unit
// beneath.

#include <QLabel>
#include <QRect>
#include <array>
#include <vector>

#include "screens/kit/value_label.h"

namespace hd {

class ValueColumns {
public:
    static constexpr size_t kColumns = 4;

    std::array<ValueLabel*, kColumns> L_Wart{};  // L_Wart1 .. L_Wart4
    std::array<QLabel*, kColumns> L_Jed{};       // the units
    std::array<QLabel*, kColumns> L_Opis{};      // the descriptions

    // The group panels of the columns, and below the columns themselves,
    // with their tops at `top` in the 800 x 600 design.
    static std::vector<QRect> columnPanels(int top);

protected:
    explicit ValueColumns(QWidget* panel);

    void placeColumns(int top);
    // Fits every value's font to its text.
    void fitColumnValues();
    // The value, unit and description of every column become `text`, and the
    // value labels get their full font size again.
    void resetColumns(const QString& text);

private:
    int valueFontLimit_ = 0;
};

}  // namespace hd
