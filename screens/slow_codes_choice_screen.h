#pragma once
// The slow-code choice, opened from the main screen: reading or clearing the
// blink codes of an old unit, each on the slow-code screen.

#include "screens/kit/full_screen.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_SlowOpcje : public FullScreen {
public:
    TForm_SlowOpcje();

    ShapeButton* B_CZYTAJ;
    ShapeButton* B_KASUJ;
    ShapeButton* B_KONIEC;

protected:
    void FormShow() override;

private:
    void showSlowCodes(bool clearing);
};

}  // namespace hd
