#pragma once
// The vehicle scan: the units marked on its two pages are probed one after
// the other, each over CAN twice and then over the K-line twice until it
// answers, and each shows whether it did. In autotest mode the fault memory
// of every unit that answers is read into a report, which "Raport" shows on
// the identification text screen. Page 1 runs the scan and drives both pages;
// page 2's buttons press those of page 1.

#include <chrono>
#include <cstdint>
#include <optional>

#include "data/fault_texts.h"
#include "dispatch/dispatch_targets.h"
#include "scan/scan_page.h"
#include "screens/kit/returning_screen.h"

namespace hd {

class TForm_Autodetekcja2;

class TForm_Autodetekcja : public BackButtonScreen<ScanTarget, ScanPage> {
public:
    TForm_Autodetekcja();

    ShapeButton* B_NAST;

    ScanMode scanMode() const { return mode_; }
    bool scanning() const { return scanning_; }
    // The autotest report built so far.
    const FaultReportLines& reportLines() const { return reportLines_; }

    // ScanTarget
    void setScanMode(ScanMode mode) override { mode_ = mode; }
    void handleEvent(uint8_t code, const EventResults& results) override;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void B_SZUKAJClick();
    void B_ZAZNACZClick();
    void B_RAPORTClick();
    void B_NASTClick();
    void B_POWROTClick() override;

    TForm_Autodetekcja2* secondPage() const;
    std::vector<ScanPage*> pages();
    void runScan();
    void scanEntriesOf(ScanPage& page);
    // True when the unit at `address` answered.
    bool probe(uint8_t address);
    // Waits on protocol time, the screens usable; a cancel ends it early.
    void pause(std::chrono::milliseconds duration);
    // The unit is found; autotest asks for its faults, detection ends its session.
    void unitAnswered(const ControlUnitIdentification& id, uint16_t faultsRequest,
                      uint16_t endRequest);
    // Without `faults` the block says they could not be read.
    void appendReportBlock(const ControlUnitIdentification& id, const FaultRecordView* faults);

    ScanMode mode_ = ScanMode::Detection;
    int backPresses_ = 0;
    bool scanning_ = false;
    // Set by the dispatcher during a probe when the unit has identified itself.
    bool unitFound_ = false;
    bool cancelRequested_ = false;
    // The unit whose faults were asked for and have not come: a run that ends
    // without them (the link lost while they were read) still gives its block.
    std::optional<ControlUnitIdentification> faultsAwaited_;
    FaultReportLines reportLines_;
};

class TForm_Autodetekcja2 : public BackButtonScreen<DispatchTarget, ScanPage> {
public:
    TForm_Autodetekcja2();

    ShapeButton* B_POPRZ;

    // "Poprzednia strona": back to page 1, beneath.
    void B_POPRZClick();

protected:
    void FormShow() override;

private:
    void B_POWROTClick() override;
    // The same button of page 1, pressed.
    void pressOnFirstPage(ShapeButton* ScanPage::*button) const;
};

}  // namespace hd
