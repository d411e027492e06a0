#pragma once
// The 7-digit code dialog of the login: the vehicle's immobiliser code, the
// workshop code, the importer number and a date (today's at first) give the
// login number (data/login_code.h), which is sent as the typed one is. The
// workshop code and importer serve only the derivation.

#include <QComboBox>
#include <QLineEdit>

#include "screens/kit/small_dialog.h"

namespace hd {

class TForm_Logowanie7 : public SmallDialogOf<DispatchTarget> {
public:
    TForm_Logowanie7();

    QLabel* L_7SKC;
    QLineEdit* E_7SKC;
    QLabel* L_WSC;
    QLineEdit* E_WSC;
    QLabel* L_IMP;
    QLineEdit* E_IMP;
    QLabel* L_DAY;
    QComboBox* CB_DAY;
    QLabel* L_MONTH;
    QComboBox* CB_MONTH;
    QLabel* L_YEAR;
    QComboBox* CB_YEAR;

protected:
    void FormShow() override;
    void B_OKClick() override;
};

}  // namespace hd
