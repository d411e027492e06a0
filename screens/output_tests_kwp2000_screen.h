#pragma once
// The output tests of a KWP2000 or CAN unit. In the sequential test the unit
// reports one element after the other and runs each on request; in the
// selective test the user chooses the element from the unit's ".sel" file.
// While an element runs, up to four of its values are shown.

#include <QComboBox>
#include <QLabel>
#include <optional>
#include <vector>

#include "data/label_files.h"
#include "data/measured_value.h"
#include "dispatch/dispatch_targets.h"
#include "screens/kit/returning_screen.h"
#include "screens/kit/screen_fields.h"
#include "screens/kit/value_columns.h"
#include "screens/kit/value_rows.h"
#include "shell/activity_light.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_TestyElementow2 : public ReturningScreen, public UnitHeader, public ValueColumns {
public:
    TForm_TestyElementow2();

    QLabel* Label;  // the prompt above the element
    QComboBox* CB_TESTY;
    ShapeButton* B_TEST;
    ShapeButton* B_POWROT;

    bool sequentialTest() const { return sequential_; }
    // The element shown in the selective test's list, which "Wykonaj" starts;
    // nothing while the list shows none.
    std::optional<uint32_t> chosenElement() const { return chosenElement_; }

    // DispatchTarget
    void handleEvent(uint8_t code, const EventResults& results) override;
    ActivityLight* activityLight() override { return SC_STATUS; }

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void B_TESTClick();
    void askAndWait(uint16_t request, const RequestInputs& inputs = {});
    void B_POWROTClick() override;
    void CB_TESTYChange(int index);
    void applyLayout();
    void prepareSequentialTest();
    void prepareSelectiveTest(const QString& partNumber);
    void showElement(uint32_t element, bool obdCodeFormat);
    // The unit's sequence has ended.
    void showEnd();
    void showValues(const std::vector<MeasuredValue>& values);

    bool sequential_ = true;
    bool ended_ = false;  // "Koniec": the unit has no further element
    ShownValueTexts shownTexts_;
    TestSelection selection_;
    std::optional<uint32_t> chosenElement_;
    uint32_t valueBlinks_ = 0;
};

}  // namespace hd
