#pragma once
// One page of the vehicle scan: the units of its part of the catalogue in
// columns of 21, each with a mark box, its name and its result, the buttons
// and the progress bar. A mouse-down on a mark box or a name toggles the mark.
// The scan itself runs on page 1 (scan_screen.h), which drives both pages.

#include <QLabel>
#include <QProgressBar>
#include <cstdint>
#include <vector>

#include "screens/kit/full_screen.h"
#include "shell/shape_button.h"

namespace hd {

struct ControlUnitEntry;

struct ScanEntry {
    uint8_t address;
    QLabel* box;     // Box<n>: "X" when marked
    QLabel* name;    // Napis<n>
    QLabel* result;  // L_Wynik<n>: "jest" or "brak"
};

// The name label of a unit: "- " and its catalogue name; the display's name
// without its trailing blanks, the additional heating's with one.
QString scanEntryName(const ControlUnitEntry& unit);

class ScanPage : public FullScreen {
public:
    enum class Number { Page1, Page2 };

    ScanPage(Number number, const QString& objectName);

    QLabel* L_1;
    ShapeButton* B_SZUKAJ;
    ShapeButton* B_RAPORT;
    ShapeButton* B_ZAZNACZ;
    QProgressBar* Progress;
    ShapeButton* pageButton;  // "Następna strona" (B_NAST) or "Poprzednia strona" (B_POPRZ)
    ShapeButton* B_POWROT;

    const std::vector<ScanEntry>& entries() const { return entries_; }
    static bool isMarked(const ScanEntry& entry);
    int markedCount() const;
    void setAllMarked(bool marked);
    void clearResults();
    static void showResult(const ScanEntry& entry, bool found);

    // The progress bar over `range` marked units, shown at 0.
    void startProgress(int range);
    void advanceProgress();
    // Search and select-all are disabled while a scan runs, the bar shown.
    void setScanning(bool scanning);

protected:
    void applyLayout();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<ScanEntry> entries_;
};

}  // namespace hd
