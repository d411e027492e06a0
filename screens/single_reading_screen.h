#pragma once
// Single reading: one channel of a KW1281 unit read over and over, its value
// shown and charted. Opened over the function menu, whose lamp blinks with
// the readings.

#include <QLabel>

#include "dispatch/dispatch_targets.h"
#include "screens/kit/number_entry.h"
#include "screens/kit/returning_screen.h"
#include "screens/kit/value_chart.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_PojOdczyt : public BackButtonScreen<> {
public:
    TForm_PojOdczyt();

    QLabel* L_KANAL;
    NumberEntry* E_KANAL;
    ShapeButton* B_UP;
    ShapeButton* B_DOWN;
    ShapeButton* B_KANAL;
    QLabel* P_VALUE;
    ValueChart* Wykres;
    ShapeButton* B_POWROT;

    int sampleCounter() const { return samples_; }

    // DispatchTarget
    void handleEvent(uint8_t code, const EventResults& results) override;
    void restartAfterResume() override;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void B_KANALClick();
    void B_POWROTClick() override;
    void stepChannel(int by);
    void applyLayout();
    void clearReading();

    int samples_ = 0;
    bool reading_ = false;
    uint32_t readingBlinks_ = 0;
};

}  // namespace hd
