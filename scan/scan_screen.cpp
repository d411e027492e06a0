/*
 * Runs the vehicle scan from page 1 and mirrors its state onto page 2. A search press opens a link
 * session. runScan then counts the marked units on both pages, probes page 1's units, pauses,
 * shows page 2 and probes its units. Each probe starts one diagnostic session per try and waits
 * for its thread. Meanwhile the dispatcher calls handleEvent, which sets unitFound_, asks for
 * faults in autotest mode or ends the session, and adds report blocks. cancelRequested_ is the
 * shared stop signal that every loop and pause checks; page 1 sets it when it closes during a
 * scan.
 */
#include "scan/scan_screen.h"

#include <QCoreApplication>
#include <exception>

#include "config/file_locations.h"
#include "config/global_settings.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/event_loop_wait.h"
#include "dispatch/session_context.h"
#include "link/connection.h"
#include "link/port/clock.h"
#include "record/event_results.h"
#include "record/scan_report.h"
#include "shell/message_box.h"

namespace hd {
namespace {

// B_ZAZNACZClick decides from whether page 1's caption equals this text, so it must match the
// caption the page is built with.
const QString kSelectAll = QStringLiteral("Zaznacz wszystkie");
const QString kUnselectAll = QStringLiteral("Odznacz wszystkie");

// A unit hears its address only after the line has been quiet for 300 ms.
constexpr auto kPauseAfterTry = std::chrono::milliseconds(300);
// Page 1's results stay in view a moment before page 2 comes up.
constexpr auto kPageSwitchPause = std::chrono::milliseconds(1500);
// Two rounds of two tries mean a silent unit takes four sessions and four 300 ms pauses before
// probe returns false.
constexpr int kTriesPerLink = 2;

QString headingOf(ScanMode mode) {
    return mode == ScanMode::Autotest ? QStringLiteral("AUTOTEST STEROWNIKÓW")
                                      : QStringLiteral("AUTODETEKCJA STEROWNIKÓW");
}

QStringList toQStringList(const FaultReportLines& lines) {
    QStringList list;
    for (const std::string& line : lines)
        list.push_back(QString::fromStdString(line));
    return list;
}

// The result may be null when no such screen is registered, and every caller checks for that.
IdentificationTextTarget* reportScreen() {
    return findScreen<IdentificationTextTarget>(sessionContext().screens(),
                                                ScreenRole::AdvancedIdentification);
}

}  // namespace

// B_NAST is the page button that ScanPage makes as "Następna strona" for page 1.
TForm_Autodetekcja::TForm_Autodetekcja()
    : BackButtonScreen(Number::Page1, QStringLiteral("Form_Autodetekcja")), B_NAST(pageButton) {
    connect(B_SZUKAJ, &QAbstractButton::clicked, this, &TForm_Autodetekcja::B_SZUKAJClick);
    connect(B_ZAZNACZ, &QAbstractButton::clicked, this, &TForm_Autodetekcja::B_ZAZNACZClick);
    connect(B_RAPORT, &QAbstractButton::clicked, this, &TForm_Autodetekcja::B_RAPORTClick);
    connect(B_NAST, &QAbstractButton::clicked, this, &TForm_Autodetekcja::B_NASTClick);
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_Autodetekcja::B_POWROTClick);
}

TForm_Autodetekcja2* TForm_Autodetekcja::secondPage() const {
    return findScreen<TForm_Autodetekcja2>(sessionContext().screens(), ScreenRole::VehicleScan2);
}

std::vector<ScanPage*> TForm_Autodetekcja::pages() {
    // Page 1 comes first, so it is cleared, counted and updated before page 2. Without a page 2,
    // only page 1 takes part.
    std::vector<ScanPage*> both{this};
    if (TForm_Autodetekcja2* second = secondPage()) both.push_back(second);
    return both;
}

// Marks, results and the select-all caption stay from the last showing.
void TForm_Autodetekcja::FormShow() {
    setVisibleFlag(true);
    // Counts back presses since this showing; B_POWROTClick ends the run on the third.
    backPresses_ = 0;
    applyLayout();
    for (ScanPage* page : pages()) {
        page->B_ZAZNACZ->setEnabled(true);
        page->L_1->setText(headingOf(mode_));
        // The report button is usable only in autotest mode, the only mode that fills
        // reportLines_.
        page->B_RAPORT->setEnabled(mode_ == ScanMode::Autotest);
    }
}

// Leaving during a scan: the unit being probed is finished first.
void TForm_Autodetekcja::FormClose() {
    if (scanning_) {
        // Every probe, pause and entry loop checks this flag, and the wait below blocks until the
        // session thread reports done.
        cancelRequested_ = true;
        waitForSessionThreadDone(sessionContext());
    }
    setVisibleFlag(false);
}

void TForm_Autodetekcja::B_POWROTClick() {
    allowClose();
    // A third press since the last FormShow finishes the run before the screen closes.
    if (++backPresses_ > 2) sessionContext().finishRun();
    close();
}

void TForm_Autodetekcja::B_NASTClick() {
    sessionContext().screens().show(ScreenRole::VehicleScan2);
}

void TForm_Autodetekcja::B_ZAZNACZClick() {
    const bool markAll = B_ZAZNACZ->text() == kSelectAll;
    for (ScanPage* page : pages()) {
        // Both pages flip their captions together, so page 2's caption always matches page 1's.
        page->B_ZAZNACZ->setText(markAll ? kUnselectAll : kSelectAll);
        page->setAllMarked(markAll);
    }
}

// Modal without waiting for it: a scan under way goes on, and the report
// grows on the screen.
void TForm_Autodetekcja::B_RAPORTClick() {
    IdentificationTextTarget* report = reportScreen();
    if (!report) return;
    // The report gets the lines built so far; appendReportBlock refreshes it as more arrive.
    report->prepareForScanReport(toQStringList(reportLines_));
    sessionContext().screens().showModal(ScreenRole::AdvancedIdentification);
}

void TForm_Autodetekcja::B_SZUKAJClick() {
    // Without the link session nothing is scanned and no state changes.
    if (!sessionContext().startSession(SessionStart::LinkOnly)) return;
    // A visible page 2 is closed first, so the scan starts with page 1 in view.
    if (TForm_Autodetekcja2* second = secondPage(); second && second->isVisible())
        second->B_POPRZClick();
    scanning_ = true;
    for (ScanPage* page : pages())
        page->setScanning(true);
    bool failed = false;
    // Only std::exception is caught. It is caught here so that scanning_ and both pages' buttons
    // are restored before the error message appears.
    try {
        runScan();
    } catch (const std::exception&) {
        failed = true;
    }
    scanning_ = false;
    for (ScanPage* page : pages())
        page->setScanning(false);
    if (failed)
        showMessage(QStringLiteral("Błąd"),
                    QStringLiteral("Nie udało się wyszukać sterowników. Spróbuj ponownie!"),
                    QMessageBox::Critical);
}

void TForm_Autodetekcja::runScan() {
    // Cleared at every start, so a cancel from an earlier scan does not stop this one.
    cancelRequested_ = false;
    int marked = 0;
    for (ScanPage* page : pages()) {
        page->clearResults();
        marked += page->markedCount();
    }
    // The range is fixed from the marks at the start, while scanEntriesOf reads each mark again
    // when it reaches it.
    for (ScanPage* page : pages())
        page->startProgress(marked);
    reportLines_.clear();

    scanEntriesOf(*this);
    TForm_Autodetekcja2* second = secondPage();
    // Page 2 is shown and scanned only if it exists and has at least one marked unit.
    if (cancelRequested_ || !second || second->markedCount() == 0) return;
    // Lets page 1's last results paint before the pause keeps them in view.
    QCoreApplication::processEvents();
    pause(kPageSwitchPause);
    if (cancelRequested_) return;
    B_NASTClick();
    // A report open over the scan stays on top of the page it runs on.
    if (QWidget* report = sessionContext().screens().find(ScreenRole::AdvancedIdentification);
        report && report->isVisible()) {
        report->raise();
        report->activateWindow();
    }
    scanEntriesOf(*second);
}

// A mark is read when the scan reaches its unit: the user may change those
// not reached yet. Once the screen is being left, no further unit is probed.
void TForm_Autodetekcja::scanEntriesOf(ScanPage& page) {
    for (const ScanEntry& entry : page.entries()) {
        if (cancelRequested_) return;
        if (!isMarked(entry)) continue;
        // probe returns only when its sessions have ended, and the bars on both pages advance
        // together.
        showResult(entry, probe(entry.address));
        for (ScanPage* shown : pages())
            shown->advanceProgress();
    }
}

// CAN twice, then the K-line twice; the unit's events set unitFound_ and end
// its session. A unit that does not answer ends its run by itself.
bool TForm_Autodetekcja::probe(uint8_t address) {
    SessionContext& context = sessionContext();
    // The address and the link choice are written before each session start, and each try's
    // session reads them.
    context.session().controlUnitAddress = address;
    uint8_t link = line_kind::Can;
    for (int round = 0; round < 2; ++round) {
        for (int attempt = 0; attempt < kTriesPerLink; ++attempt) {
            if (cancelRequested_) return false;
            // The done flag is cleared so the wait below waits for this try's session. It is set
            // back to 1 when no session started, so the flag does not stay cleared.
            context.companions().sessionThreadDone = 0;
            unitFound_ = false;
            globalSettings.kLineFirst = link;
            if (!context.startSession(SessionStart::Diagnostic)) {
                context.companions().sessionThreadDone = 1;
                return false;
            }
            waitForSessionThreadDone(context);
            // A unit whose faults never came still gets its block, marked as unread.
            if (faultsAwaited_) appendReportBlock(*faultsAwaited_, nullptr);
            // Example: a unit that answers on the first CAN try returns true after one session. A
            // cancel returns whatever the last try found.
            if (unitFound_ || cancelRequested_) return unitFound_;
            pause(kPauseAfterTry);
        }
        // After the two CAN tries the second round uses the K-line.
        link = link == line_kind::Can ? line_kind::KLine : line_kind::Can;
    }
    return false;
}

void TForm_Autodetekcja::pause(std::chrono::milliseconds duration) {
    const RealTimePoint end = clock::realDeadlineAfter(duration);
    // The wait runs the event loop, so the screens stay usable, and ends at the real-time deadline
    // or on a cancel.
    waitOnEventLoop([&] { return cancelRequested_ || clock::realNow() >= end; });
}

void TForm_Autodetekcja::handleEvent(uint8_t code, const EventResults& results) {
    const FaultRecordView faults = results.faults.view();
    switch (code) {
        case EvKw1281IdentificationPartial:
        case EvKw1281Identification:
            // A KW1281 unit that identified itself, partly or fully, counts as found.
            unitAnswered(results.identification, Kw1281ReadFaultCodes, Kw1281EndSession);
            break;
        case EvFunctionList:
            // A KWP2000 unit counts as found on its function list.
            unitAnswered(results.identification, Kwp2000ReadFaultCodes, Kwp2000EndSession);
            break;
        case EvKw1281Faults:
        case EvKw1281FaultsFailed:
            // The failed event passes no faults, so the block says they could not be read; the
            // session is then ended so the probe's wait can finish.
            appendReportBlock(results.identification, code == EvKw1281Faults ? &faults : nullptr);
            sessionContext().ask(Kw1281EndSession);
            break;
        case EvFaults:
        case EvFaultsFailed:
            appendReportBlock(results.identification, code == EvFaults ? &faults : nullptr);
            sessionContext().ask(Kwp2000EndSession);
            break;
        default:
            break;
    }
}

void TForm_Autodetekcja::unitAnswered(const ControlUnitIdentification& id, uint16_t faultsRequest,
                                      uint16_t endRequest) {
    unitFound_ = true;
    const bool autotest = mode_ == ScanMode::Autotest;
    // Kept until its fault block is appended, so that a run ending early still reports this unit.
    if (autotest) faultsAwaited_ = id;
    sessionContext().ask(autotest ? faultsRequest : endRequest);
}

// An open report screen shows the report as far as it has been built.
void TForm_Autodetekcja::appendReportBlock(const ControlUnitIdentification& id,
                                           const FaultRecordView* faults) {
    appendScanReportBlock(id, faults, fileLocations().readOnlyFolder(), reportLines_);
    faultsAwaited_.reset();  // last: `id` may be the awaited unit's
    IdentificationTextTarget* report = reportScreen();
    // Only a report screen that is showing is refreshed; a closed one gets the full list when
    // Raport is pressed.
    if (report && report->visibleFlag()) report->prepareForScanReport(toQStringList(reportLines_));
}

// B_POPRZ is the page button that ScanPage makes as "Poprzednia strona" for page 2.
TForm_Autodetekcja2::TForm_Autodetekcja2()
    : BackButtonScreen(Number::Page2, QStringLiteral("Form_Autodetekcja2")), B_POPRZ(pageButton) {
    connect(B_POPRZ, &QAbstractButton::clicked, this, &TForm_Autodetekcja2::B_POPRZClick);
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_Autodetekcja2::B_POWROTClick);
    connect(B_SZUKAJ, &QAbstractButton::clicked, this,
            [this] { pressOnFirstPage(&ScanPage::B_SZUKAJ); });
    connect(B_ZAZNACZ, &QAbstractButton::clicked, this,
            [this] { pressOnFirstPage(&ScanPage::B_ZAZNACZ); });
    connect(B_RAPORT, &QAbstractButton::clicked, this,
            [this] { pressOnFirstPage(&ScanPage::B_RAPORT); });
}

// The member pointer picks the same-named button on page 1, and click() runs page 1's handler.
// Nothing happens when page 1 is not found.
void TForm_Autodetekcja2::pressOnFirstPage(ShapeButton* ScanPage::*button) const {
    if (auto* first =
            findScreen<TForm_Autodetekcja>(sessionContext().screens(), ScreenRole::VehicleScan))
        (first->*button)->click();
}

// Only the layout is applied here; page 1's FormShow sets page 2's heading and buttons.
void TForm_Autodetekcja2::FormShow() {
    setVisibleFlag(true);
    applyLayout();
}

void TForm_Autodetekcja2::B_POPRZClick() {
    allowClose();
    // Closing page 2 brings page 1, beneath it, back into view.
    close();
}

void TForm_Autodetekcja2::B_POWROTClick() {
    // Page 2 closes first, then page 1's back press does the counting, may finish the run, and
    // closes page 1.
    B_POPRZClick();
    pressOnFirstPage(&ScanPage::B_POWROT);
}

}  // namespace hd
