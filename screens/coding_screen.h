#pragma once
// The coding of a KW1281 unit: a new coding number and workshop code, sent
// when the user asks; the unit's verdict comes as a message, and the function
// menu shows the coding the unit reports afterwards.

#include <QLabel>
#include <array>

#include "dispatch/dispatch_targets.h"
#include "screens/kit/coding_entry.h"
#include "screens/kit/returning_screen.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_Kodowanie : public BackButtonScreen<> {
public:
    TForm_Kodowanie();

    QLabel* Label1;
    CodingEntry* E_KODOWANIE;
    QLabel* Label2;
    CodingEntry* E_WSC;
    std::array<QLabel*, 5> L_UWAGA{};  // the note's lines
    ShapeButton* B_KODOWANIE;
    ShapeButton* B_POWROT;

protected:
    void FormShow() override;

private:
    void B_KODOWANIEClick();
    void applyLayout();
};

}  // namespace hd
