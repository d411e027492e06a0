#pragma once
// The control unit selection: seven buttons for the common units, a list of
// every known unit and an entry for a hexadecimal address. The chosen address
// is stored, the link of the first attempt chosen, and the function menu
// opened over this screen. Item 00 and "Autotest" lead to the vehicle scan.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "screens/kit/full_screen.h"
#include "shell/shape_button.h"

namespace hd {

// The typed address as a number: hexadecimal digits, blanks around them
// allowed; nothing for any other text. Large values stay large (saturated).
std::optional<uint32_t> parseHexAddress(const QString& text);

class TForm_Fast : public FullScreen {
public:
    TForm_Fast();

    ShapeButton* B_SILNIK;
    ShapeButton* B_AIRBAG;
    ShapeButton* B_SKRZYNIA;
    ShapeButton* B_ABS;
    ShapeButton* B_IMMOBILIZER;
    ShapeButton* B_KLIMATYZACJA;
    ShapeButton* B_LICZNIKI;
    ShapeButton* B_AUTOTEST;
    QLabel* L_LISTA;
    QComboBox* CB_STEROWNIKI;
    ShapeButton* B_POLACZ1;
    QLabel* L_ADRES;
    QLineEdit* E_ADRES;
    ShapeButton* B_POLACZ2;
    ShapeButton* B_POWROT;

protected:
    void FormShow() override;
    void FormActivate() override;

private:
    void B_POWROTClick();
    void B_POLACZ1Click();
    void B_POLACZ2Click();
    void B_AUTOTESTClick();
    void applyLayout();
    // The connection steps once the address is known.
    void connectTo(uint8_t address);
};

}  // namespace hd
