#pragma once
// The coding of a KWP2000 or CAN unit: a short coding (a number) or a long
// coding (hexadecimal digits, with the coding assistant), by the coding form
// of the unit's identification, with the workshop code, importer and device
// numbers. The unit's verdict comes as a message; after an accepted coding the
// session identifies the unit again and the function menu shows it.

#include <QLabel>
#include <array>

#include "dispatch/dispatch_targets.h"
#include "screens/kit/coding_entry.h"
#include "screens/kit/returning_screen.h"
#include "screens/kit/screen_fields.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_Kodowanie2 : public BackButtonScreen<>, public UnitHeader {
public:
    TForm_Kodowanie2();

    // The four entries in the order coding, WSC, importer, device number,
    // each with its caption and its range beneath.
    CodingEntry* E_KODOWANIE;
    CodingEntry* E_WSC;
    CodingEntry* E_IMPORTER;
    CodingEntry* E_NRURZ;
    std::array<QLabel*, 4> L_NAZWA{};
    std::array<QLabel*, 4> L_ZAKRES{};
    ShapeButton* B_KODOWANIE;
    ShapeButton* B_POMOCNIK;
    ShapeButton* B_POWROT;

    // DispatchTarget
    ActivityLight* activityLight() override { return SC_STATUS; }

protected:
    void FormShow() override;

private:
    void B_KODOWANIEClick();
    void B_POMOCNIKClick();
    void applyLayout();
    std::array<CodingEntry*, 4> entries() const {
        return {E_KODOWANIE, E_WSC, E_IMPORTER, E_NRURZ};
    }

    CodingForm form_ = CodingForm::None;
};

}  // namespace hd
