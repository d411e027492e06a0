#pragma once
// "Konfiguracja nagłówka wydruku": the four header lines of the printout,
// opened from the options menu by its 1 ms timer. "Ok" stores the lines that
// are not empty; an emptied field keeps its stored line.

#include "report/report_dialog.h"

namespace hd {

class TForm_KonfigWydruk : public TimedSmallDialog<ReportDialog> {
public:
    TForm_KonfigWydruk();

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;

protected:
    void FormShow() override;
    void B_OKClick() override;

private:
    std::array<QLineEdit*, 4> edits() const { return {Edit1, Edit2, Edit3, Edit4}; }
};

}  // namespace hd
