#pragma once
// A measuring block of up to four values, each row with its value, unit,
// description and chart, refreshed with every answer of the unit. The same
// screen runs basic settings: on KW1281 units it switches between the two
// modes, on KWP2000 and CAN units it switches the basic setting on, off and
// to its next step.

#include <QLabel>
#include <array>

#include "screens/block_screen.h"
#include "screens/kit/value_chart.h"
#include "screens/kit/value_label.h"
#include "screens/kit/value_rows.h"

namespace hd {

class TForm_Parametry4 : public BlockScreen {
public:
    static constexpr size_t kRows = 4;

    TForm_Parametry4();

    std::array<ValueLabel*, kRows> L_Wart;
    std::array<QLabel*, kRows> L_Jed;
    std::array<QLabel*, kRows> L_Opis;
    std::array<ValueChart*, kRows> Wykres;
    QLabel* L_ONOFF;
    ShapeButton* B_DOWN;

    void handleEvent(uint8_t code, const EventResults& results) override;

    // The 10-field screen over this one has gone on to a block above 0.
    void takeOverBlock();
    // The chart position of the next sample.
    int sampleCounter() const { return samples_; }

protected:
    void FormShow() override;
    void showMode() override;
    void B_BLOKClick() override;
    void B_PARAM_NASTAWYClick() override;
    uint16_t kwp2000LeaveRequest() const override { return Kwp2000StopBasicSetting; }

private:
    void applyLayout();
    // The rows as a new block starts: empty charts, "-" texts, every chart
    // shown and every value label at its normal width.
    void restartRows();
    void resetTexts();
    void placeRows();
    void findLabelFile();
    void showBlock(uint8_t code, const EventResults& results);
    void showRow(size_t row, const MeasuredValue& value, uint32_t block);
    void describeRow(size_t row, const MeasuredValue& value, uint32_t block);
    // A text value fills the row's width instead of its chart.
    void widenRow(size_t row);
    void blankRowsAfter(size_t row);
    void showBasicSettingState(uint8_t state);
    // "Włącz/Wyłącz/Następny" of KWP2000 and CAN basic settings.
    void stepBasicSetting();

    ShownValueTexts shownTexts_;
    BlockRowLabels labels_;
    std::array<bool, kRows> widened_{};
    int samples_ = 0;
    // Set once the basic setting has been switched on again: the next press steps it.
    bool stepFlag_ = false;
    uint8_t basicSettingState_ = 0;  // as the unit last reported it
};

}  // namespace hd
