#pragma once
// The window-size dialog: offers the window sizes that fit the display. "Ok"
// switches the program to the chosen size at once: the screen resource
// library of that size, the main screen laid out again, and full screen when
// the window is as large as the display. The size reaches the configuration
// file when the main screen closes.

#include <vector>

#include "app/radio_group_box.h"
#include "app/settings_dialog.h"

namespace hd {

struct WindowSize;

class TForm_WielkoscOkna : public SettingsDialog {
public:
    TForm_WielkoscOkna();

    RadioGroupBox* RadioGroup;

protected:
    void FormShow() override;
    void B_OKClick() override;

private:
    // The size of each item, in the order of the items.
    std::vector<const WindowSize*> offered_;
};

}  // namespace hd
