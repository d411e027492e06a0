#pragma once
// The readiness code of an engine unit, read once when the screen opens: the
// code line and the eight self-tests, each with its result in red when the
// test has not passed and in green when it has.

#include <QLabel>
#include <array>

#include "dispatch/dispatch_targets.h"
#include "screens/kit/returning_screen.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_KodGotowosci : public ReturningScreen {
public:
    TForm_KodGotowosci();

    QLabel* Label_Kod;
    std::array<QLabel*, 8> P_NAME{};    // P_NAME1 .. P_NAME8
    std::array<QLabel*, 8> P_RESULT{};  // P_RESULT1 .. P_RESULT8
    ShapeButton* B_POWROT;

    // DispatchTarget
    void handleEvent(uint8_t code, const EventResults& results) override;

protected:
    void FormShow() override;

private:
    void applyLayout();
};

}  // namespace hd
