#pragma once
// "Dane diagnozowanego samochodu": the vehicle data of one report, asked for
// before the fault codes or slow codes are printed (mode Print) or saved to a
// report file (mode Save). Make, registration and mileage keep their text
// between uses; the date is filled in anew each time.

#include <QDateTime>

#include "report/report_dialog.h"
#include "report_file/report_file.h"

namespace hd {

// The date of the test as the dialog fills it in: weekday, date and time, e.g.
// "niedziela, 13.12.2026, 10:15:30" (the Polish weekday name, the date with
// dots and the 24-hour time, as Polish systems show them).
QString testDateText(const QDateTime& when);

class TForm_KonfigWydruk2 : public SmallDialogOf<VehicleDataTarget, ReportDialog> {
public:
    TForm_KonfigWydruk2();

    QLabel* Label2;  // the captions of the four fields
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLineEdit* Edit_Data;
    QLineEdit* Edit_Marka;
    QLineEdit* Edit_Numer;
    QLineEdit* Edit_Przebieg;

    ReportMode reportMode() const { return mode_; }
    void setReportMode(ReportMode mode) override { mode_ = mode; }

protected:
    void FormShow() override;
    void B_OKClick() override;

private:
    struct Report {
        ReportContent content;
        ReportSource source;
    };

    std::array<QLineEdit*, 4> edits() const {
        return {Edit_Data, Edit_Marka, Edit_Numer, Edit_Przebieg};
    }
    // The vehicle data of the fields, the unit lines of the function menu and
    // the fault lines of the fault code screen, or those of the slow-code
    // screen while it is shown.
    Report collectReport() const;
    void print(const Report& report) const;
    void save(const Report& report) const;

    ReportMode mode_ = ReportMode::Print;
};

}  // namespace hd
