#pragma once
// The login: a strip over the function menu where the user types the login
// number (0 to 65535) and sends it, or opens the 7-digit code dialog that
// derives it. The unit's verdict comes as a message, whichever screen is open.

#include <QLabel>

#include "dispatch/dispatch_targets.h"
#include "screens/kit/number_entry.h"
#include "screens/kit/returning_screen.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_Logowanie : public BackButtonScreen<> {
public:
    TForm_Logowanie();

    QLabel* Label1;  // the two lines of the explanation
    QLabel* Label2;
    QLabel* Label3;  // "Wprowadź wartość login:"
    NumberEntry* E_LOGIN;
    ShapeButton* B_LOGUJ;
    QLabel* Label4;  // "lub użyj 7-cyfrowego kodu PIN/SKC"
    ShapeButton* B_UZYJKODU;
    QLabel* Label5;  // the range of the login
    ShapeButton* B_POWROT;

protected:
    void FormShow() override;

private:
    void applyLayout();
    void B_LOGUJClick();
};

// Stores the login number and writes the login request of the protocol in use.
void sendLogin(uint16_t login);

}  // namespace hd
