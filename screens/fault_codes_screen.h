#pragma once
// The fault memory of the connected unit: read as soon as the screen opens,
// cleared on request, shown as the fault list or, for KWP2000 and CAN units,
// with what the unit stored with each fault. The list goes on to printing and
// saving through the vehicle data dialog.

#include <QLabel>
#include <QPlainTextEdit>

#include "dispatch/dispatch_targets.h"
#include "record/fault_detail_lines.h"
#include "screens/kit/returning_screen.h"
#include "screens/kit/screen_fields.h"
#include "shell/activity_light.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_Kody : public ReturningScreen, public FaultListSource, public UnitHeader {
public:
    TForm_Kody();

    ShapeButton* B_CZYTAJ;
    ShapeButton* B_KASUJ;
    ShapeButton* B_DRUKUJ;
    ShapeButton* B_ZAPISZ;
    ShapeButton* B_POWROT;
    QLabel* L_KODY;
    QPlainTextEdit* M_KODY;
    QLabel* CB_SZCZEGOLY;  // a check panel
    QLabel* L_SZCZEGOLY;

    // DispatchTarget
    void handleEvent(uint8_t code, const EventResults& results) override;
    ActivityLight* activityLight() override { return SC_STATUS; }

    // FaultListSource: the list as shown, plain or detailed.
    QStringList faultListLines() const override;

protected:
    void FormShow() override;

private:
    void B_CZYTAJClick();
    void B_KASUJClick();
    void CB_SZCZEGOLYClick();
    // Empties the list and turns the detailed view off, then writes the request.
    void startRequest(uint16_t kw1281, uint16_t kwp2000);
    void setDetailsAvailable(bool available);
    void showLines(const std::vector<std::string>& lines);
    void applyLayout();

    FaultReportLines reportLines_;
    FaultDetailLines detailLines_;
};

}  // namespace hd
