#pragma once
// The connection-way dialog: which protocols the program tries when it
// connects to a unit. "Ok" applies the choice and stores it in the
// configuration file at once.

#include "app/radio_group_box.h"
#include "app/settings_dialog.h"

namespace hd {

class TForm_SposobPolacz : public SettingsDialog {
public:
    TForm_SposobPolacz();

    QLabel* Label2;
    RadioGroupBox* RG_POLACZENIE;

protected:
    void FormShow() override;
    void B_OKClick() override;
};

}  // namespace hd
