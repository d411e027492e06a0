/*
 * Builds and lays out one scan page. The constructor walks the control unit catalogue and keeps
 * the units that belong to this page. Each kept unit gets a mark box, a name label and a result
 * label on Panel, named by its place on the page. applyLayout scales a fixed 800 x 600 design into
 * three columns of rows. The small helpers read and set the marks, results and progress bar, and
 * the scan screen drives them from outside. Presses on a mark box or name reach eventFilter, which
 * toggles the mark.
 */
#include "scan/scan_page.h"

#include <QMouseEvent>
#include <array>

#include "data/control_unit_catalogue.h"
#include "screens/kit/screen_fields.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// A unit counts as marked only while its box text equals this string exactly; setAllMarked and
// eventFilter write it, and isMarked compares against it.
const QString kMark = QStringLiteral("X");
const QColor kMarkColour(0, 0, 255);
const QColor kFound(0, 255, 0);
const QColor kMissing(255, 0, 0);

// Page 1 holds the units below 0x50, page 2 the others.
constexpr uint8_t kFirstOfPage2 = 0x50;
// Entry i sits in column i / 21 and row i % 21, so the three column tables below give 63 places,
// the count that page 1's numbering from 1 to 64 without 41 yields.
constexpr size_t kRowsPerColumn = 21;
// Page 1 numbers its controls from 1 to 64 without 41.
constexpr size_t kPage1SkippedNumber = 41;

// The 800 x 600 design: the first row of each column, each further row 19 lower.
constexpr std::array kBoxLefts{42, 281, 525};
constexpr std::array kNameLefts{59, 298, 542};
constexpr std::array kResultLefts{250, 495, 735};
constexpr int kFirstRowTop = 94;
constexpr int kBoxTopOffset = 2;
constexpr int kRowPitch = 19;
constexpr int kBoxSize = 13;
constexpr int kRowHeight = 17;
constexpr int kNameWidth = 188;
constexpr int kResultWidth = 25;
constexpr int kRowFont = 8;
constexpr ControlPlacement kHeading{22, 24, 340, 26, 14};
constexpr ControlPlacement kSearch{368, 27, 150, 30, 10};
constexpr ControlPlacement kReport{536, 27, 70, 30, 10};
constexpr ControlPlacement kSelectAll{624, 27, 150, 30, 10};
constexpr ControlPlacement kPageButton{22, 53, 100, 20, 8};
constexpr ControlPlacement kProgress{223, 496, 355, 20, 9};
constexpr ControlPlacement kBack{624, 528, 150, 50, 18};

// The row comes from the index and the column's left from the caller. Example: index 25 with the
// box offset gives row 4 and top 94 + 2 + 4 * 19 = 172, and the caller takes the left from column
// 25 / 21 = 1.
ControlPlacement rowPlacement(int left, size_t index, int topOffset, int width, int height) {
    const auto row = static_cast<int>(index % kRowsPerColumn);
    return {left, kFirstRowTop + topOffset + row * kRowPitch, width, height, kRowFont};
}

// Only the WindowText role, which a QLabel draws its text with, is changed; the rest of the
// label's palette stays as it was.
void setTextColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

QProgressBar* makeProgressBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("Progress"));
    // The format has no %p or %v placeholder, so the bar shows this fixed text in place of a
    // percentage.
    bar->setFormat(QStringLiteral("Trwa autodetekcja, proszę czekać ..."));
    bar->setAlignment(Qt::AlignCenter);
    bar->setStyleSheet(QStringLiteral(
        "QProgressBar { background: rgb(160, 160, 160); border: 1px solid rgb(90, 90, 90);"
        " color: black; font-family: Arial; font-weight: bold; }"
        " QProgressBar::chunk { background: rgb(255, 255, 0); }"));
    // The bar stays hidden until startProgress shows it, and setScanning(false) hides it again.
    bar->hide();
    return bar;
}

}  // namespace

// The catalogue name is taken with its explicit size, so it needs no terminator. Only the units at
// 0x07 and 0x7D have their spacing changed before the common prefix is added.
QString scanEntryName(const ControlUnitEntry& unit) {
    QString name = QString::fromUtf8(unit.catalogueName.data(),
                                     static_cast<qsizetype>(unit.catalogueName.size()));
    if (unit.address == 0x07) name = name.trimmed();
    if (unit.address == 0x7D) name += QLatin1Char(' ');
    return QStringLiteral("- ") + name;
}

// The page number picks which page button is made and, in the loop below, which half of the
// catalogue the page holds.
ScanPage::ScanPage(Number number, const QString& objectName)
    : FullScreen(objectName, QStringLiteral("Autodetekcja sterowników")),
      L_1(makeLabel(QStringLiteral("L_1"), {}, Panel, {.colour = kHeadingColour})),
      B_SZUKAJ(
          new ShapeButton(QStringLiteral("B_SZUKAJ"), QStringLiteral("Szukaj sterowników"), Panel)),
      B_RAPORT(new ShapeButton(QStringLiteral("B_RAPORT"), QStringLiteral("Raport"), Panel)),
      B_ZAZNACZ(
          new ShapeButton(QStringLiteral("B_ZAZNACZ"), QStringLiteral("Zaznacz wszystkie"), Panel)),
      Progress(makeProgressBar(Panel)),
      pageButton(
          number == Number::Page1
              ? new ShapeButton(QStringLiteral("B_NAST"), QStringLiteral("Następna strona"), Panel)
              : new ShapeButton(QStringLiteral("B_POPRZ"), QStringLiteral("Poprzednia strona"),
                                Panel)),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)) {
    for (const ControlUnitEntry& unit : controlUnitEntries()) {
        // Address 0x00 is kept off both pages.
        if (unit.address == 0x00 || (unit.address < kFirstOfPage2) != (number == Number::Page1))
            continue;
        size_t controlNumber = entries_.size() + 1;
        // Page 1 skips number 41: its 41st entry, found with 40 already kept, becomes 42, and
        // every later entry moves up by one. Page 2 numbers straight from 1.
        if (number == Number::Page1 && controlNumber >= kPage1SkippedNumber) ++controlNumber;
        const QString suffix = QString::number(controlNumber);
        ScanEntry entry{
            unit.address,
            makeMarkBox(QStringLiteral("Box") + suffix, kMarkColour, Panel),
            makeLabel(QStringLiteral("Napis") + suffix, scanEntryName(unit), Panel),
            makeLabel(QStringLiteral("L_Wynik") + suffix, {}, Panel,
                      {.colour = kMissing, .alignment = Qt::AlignCenter}),
        };
        // Both the box and the name are filtered, so a press on either one toggles the same mark.
        entry.box->installEventFilter(this);
        entry.name->installEventFilter(this);
        // The labels belong to Panel and entries_ holds only their pointers. They are kept in
        // catalogue order, which is also the order the scan probes them in.
        entries_.push_back(entry);
    }
}

void ScanPage::applyLayout() {
    layoutFrame(slot::kScanBackground);
    placeScaled(*L_1, kHeading);
    placeButton(*B_SZUKAJ, kSearch, slot::kScanButton);
    placeButton(*B_RAPORT, kReport, slot::kScanButton);
    placeButton(*B_ZAZNACZ, kSelectAll, slot::kScanButton);
    placeButton(*pageButton, kPageButton, slot::kScanButton);
    placeScaled(*Progress, kProgress);
    placeButton(*B_POWROT, kBack, slot::kSmallButton);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const size_t column = i / kRowsPerColumn;
        placeScaled(*entries_[i].box,
                    rowPlacement(kBoxLefts[column], i, kBoxTopOffset, kBoxSize, kBoxSize));
        placeScaled(*entries_[i].name,
                    rowPlacement(kNameLefts[column], i, 0, kNameWidth, kRowHeight));
        placeScaled(*entries_[i].result,
                    rowPlacement(kResultLefts[column], i, 0, kResultWidth, kRowHeight));
    }
}

// Static so that it can be the projection of count_if in markedCount and be called by the scan
// screen on entries of either page.
bool ScanPage::isMarked(const ScanEntry& entry) {
    return entry.box->text() == kMark;
}

int ScanPage::markedCount() const {
    return static_cast<int>(std::ranges::count_if(entries_, &ScanPage::isMarked));
}

void ScanPage::setAllMarked(bool marked) {
    for (const ScanEntry& entry : entries_)
        entry.box->setText(marked ? kMark : QString());
}

void ScanPage::clearResults() {
    for (const ScanEntry& entry : entries_)
        entry.result->clear();
}

void ScanPage::showResult(const ScanEntry& entry, bool found) {
    entry.result->setText(found ? QStringLiteral("jest") : QStringLiteral("brak"));
    setTextColour(*entry.result, found ? kFound : kMissing);
}

void ScanPage::startProgress(int range) {
    // With no marked units the range is 0 to 0, which QProgressBar shows as a busy indicator; no
    // advance follows in that case.
    Progress->setRange(0, range);
    Progress->setValue(0);
    Progress->show();
    // repaint paints the bar at once rather than queuing a paint event, so the bar appears before
    // the first probe starts.
    Progress->repaint();
}

void ScanPage::advanceProgress() {
    // The scan adds one per probed unit, so the bar reaches its range, the count of marked units,
    // once all of them are probed.
    Progress->setValue(Progress->value() + 1);
}

void ScanPage::setScanning(bool scanning) {
    // Only search and select-all are switched here. The bar is shown by startProgress and is only
    // hidden when scanning ends.
    B_SZUKAJ->setEnabled(!scanning);
    B_ZAZNACZ->setEnabled(!scanning);
    if (!scanning) Progress->hide();
}

// A mark changes on the mouse-down, anything but "X" becoming "X".
bool ScanPage::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button press toggles; other buttons and event types go on to the base filter.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (const ScanEntry& entry : entries_) {
            if (watched != entry.box && watched != entry.name) continue;
            entry.box->setText(isMarked(entry) ? QString() : kMark);
            // Returning true consumes the press, so the label itself never gets it. The loop stops
            // at the first entry whose box or name was pressed.
            return true;
        }
    }
    return FullScreen::eventFilter(watched, event);
}

}  // namespace hd
