#pragma once
// Block 0: the ten raw values of the unit, without names, units or charts.
// Going on to a block above 0 leads back to the 4-field screen.

#include <QLabel>
#include <array>

#include "screens/block_screen.h"
#include "screens/kit/value_label.h"

namespace hd {

class TForm_Parametry10 : public BlockScreen {
public:
    static constexpr size_t kValues = 10;

    TForm_Parametry10();

    std::array<ValueLabel*, kValues> L_Wart;
    // The fixed captions "1" to "10" beneath the values.
    std::array<QLabel*, kValues> Label;

    void handleEvent(uint8_t code, const EventResults& results) override;

protected:
    void FormShow() override;
    void showMode() override;
    void B_BLOKClick() override;
    void B_PARAM_NASTAWYClick() override;
    int lowestBlock(ProtocolKind) const override { return 0; }
    uint16_t kwp2000LeaveRequest() const override { return Kwp2000Idle; }

private:
    void applyLayout();
    void clearValues();
    void showValues(const EventResults& results);
};

}  // namespace hd
