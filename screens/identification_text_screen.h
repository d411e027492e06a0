#pragma once
// A page of text with a save button: the extended identification of a
// KWP2000 or CAN unit (tag 1), or the report of the vehicle scan (tag 0).

#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>

#include "dispatch/dispatch_targets.h"
#include "screens/kit/returning_screen.h"
#include "shell/activity_light.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_ZaawansowanaId : public BackButtonScreen<IdentificationTextTarget> {
public:
    enum Tag { ScanReport = 0, UnitInformation = 1 };

    TForm_ZaawansowanaId();

    QLabel* L_INFORMACJE;
    QPlainTextEdit* M_INFO;
    ShapeButton* B_ZAPISZ;
    ActivityLight* SC_STATUS;
    ShapeButton* B_POWROT;

    int tag() const { return tag_; }
    QStringList lines() const;

    // IdentificationTextTarget
    void prepareForUnit() override;
    void prepareForScanReport(const QStringList& lines) override;
    void handleEvent(uint8_t code, const EventResults& results) override;
    ActivityLight* activityLight() override { return SC_STATUS; }

protected:
    void FormShow() override;

private:
    void B_ZAPISZClick();
    void applyLayout();

    int tag_ = UnitInformation;
};

}  // namespace hd
