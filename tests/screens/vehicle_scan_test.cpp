// The vehicle scan against the demo vehicle, opened from the selection
// screen: its two pages, marking, detection of K-line and CAN units with the
// order of the tries, the switch to page 2, leaving during a scan (the third
// "Powrót" ending a unit that hangs), and the autotest report shown and saved
// from "Raport".

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "scan/scan_screen.h"
#include "screen_program.h"
#include "screens/identification_text_screen.h"
#include "shell/file_dialog.h"

namespace hd {
namespace {

using nlohmann::json;
using test::ProgramSetup;
using test::ScreenProgram;
using test::waitUntil;

const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);

// The demo vehicle with the fault memory of the CAN brake unit (0x03) refused.
std::string scanProfile() {
    // Passed as the default profile of start(), so every test that gives no setup of its own runs
    // against this vehicle; the autotest report tests rely on it for the brake unit's "could not
    // be read" block.
    return test::demoProfileWith(
        "03", {{"inject", json::array({{{"kind", "refused"}, {"request", "18"}}})}});
}

// What a probe sees: each event with the unit probed and the link of its try.
struct SeenEvent {
    // The session's controlUnitAddress at the moment the event was handled, so each event is
    // credited to whichever unit is being probed just then.
    uint8_t address;
    uint16_t code;
    // A copy of globalSettings.kLineFirst taken at the event: failedTries reads 0 as a CAN try and
    // 1 as a K-line try, so an absent unit gives {0, 0, 1, 1}.
    uint8_t kLineFirst;
};

// Owns the program under test and records every event its dispatcher handles; start must run
// first, because every helper dereferences program.
class VehicleScanTest : public ::testing::Test {
protected:
    // ASSERT_TRUE only returns from start itself, which is why each test wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    void start(ProgramSetup setup = {.profile = scanProfile()}) {
        program = std::make_unique<ScreenProgram>(setup);
        ASSERT_TRUE(program->started);
        // Connected before the selection screen opens, so no event of a scan can be missed; the
        // lambda reads the address and link setting at each event, not at connect time.
        QObject::connect(&program->context().dispatcher(), &EventDispatcher::eventHandled,
                         [this](uint16_t code) {
                             seen.push_back({program->context().session().controlUnitAddress, code,
                                             globalSettings.kLineFirst});
                         });
        program->openSelection();
    }
    TForm_Autodetekcja& page1() const {
        // The second page has its own screen role, so entry() and the tests reach it separately
        // from page 1.
        return program->screen<TForm_Autodetekcja>(ScreenRole::VehicleScan);
    }
    TForm_Autodetekcja2& page2() const {
        return program->screen<TForm_Autodetekcja2>(ScreenRole::VehicleScan2);
    }
    void openDetection() const {
        // Choosing the first entry before the connect button opens the scan in detection mode:
        // detection heading and "Raport" disabled, as the mode test checks.
        program->selection().CB_STEROWNIKI->setCurrentIndex(0);
        program->selection().B_POLACZ1->click();
    }
    // Opens the same pages in autotest mode, with the autotest heading and "Raport" enabled.
    void openAutotest() const { program->selection().B_AUTOTEST->click(); }

    // A linear search of the page's entries; an address the page does not list throws, so a test
    // naming a wrong unit fails loudly instead of reading another row.
    static const ScanEntry& entryOf(const ScanPage& page, uint8_t address) {
        for (const ScanEntry& entry : page.entries())
            if (entry.address == address) return entry;
        throw std::invalid_argument("no such unit");
    }
    const ScanEntry& entry(uint8_t address) const {
        // Units below 0x50 are listed on page 1 and the rest on page 2, e.g. 0x48 on page 1 and
        // 0x51 on page 2.
        return address < 0x50 ? entryOf(page1(), address) : entryOf(page2(), address);
    }
    void mark(std::initializer_list<uint8_t> addresses) const {
        // Each click toggles, so marking a unit that is already marked clears its mark.
        for (uint8_t address : addresses)
            test::click(*entry(address).box);
    }
    std::string result(uint8_t address) const {
        // The result label's text, empty until the scan has finished that unit.
        return entry(address).result->text().toStdString();
    }
    // The units the scan tried to connect to, in order.
    std::vector<uint8_t> probedUnits() const {
        std::vector<uint8_t> units;
        for (const SeenEvent& event : seen)
            if (units.empty() || units.back() != event.address) units.push_back(event.address);
        return units;
    }
    // The links of the tries that found no unit at `address`.
    std::vector<uint8_t> failedTries(uint8_t address) const {
        std::vector<uint8_t> links;
        // Only EvNoAnswer counts as a failed try; the links come out in the order the tries were
        // made.
        for (const SeenEvent& event : seen)
            if (event.address == address && event.code == EvNoAnswer)
                links.push_back(event.kLineFirst);
        return links;
    }
    // Runs `action` from the event loop of a scan once `condition` holds.
    void when(std::function<bool()> condition, std::function<void()> action) {
        // The timers live in watchers until the fixture is destroyed; since "Szukaj" returns only
        // when the scan is over, these actions are how a test sees the scan midway.
        watchers.push_back(test::onceWhen(std::move(condition), std::move(action)));
    }

    std::unique_ptr<ScreenProgram> program;
    std::vector<SeenEvent> seen;
    std::vector<std::unique_ptr<QTimer>> watchers;
};

TEST_F(VehicleScanTest, PagesListEveryUnitAndSelectAllMarksBothPages) {
    ASSERT_NO_FATAL_FAILURE(start());
    openDetection();
    ASSERT_TRUE(page1().isVisible());
    // 63 and 36 together are the 99 units that "select all" marks below.
    EXPECT_EQ(page1().entries().size(), 63u);
    EXPECT_EQ(page2().entries().size(), 36u);
    // Page 1 numbers its controls 1 to 64 without 41.
    EXPECT_EQ(page1().entries()[39].box->objectName().toStdString(), "Box40");
    EXPECT_EQ(page1().entries()[40].name->objectName().toStdString(), "Napis42");
    EXPECT_EQ(page1().entries()[62].result->objectName().toStdString(), "L_Wynik64");
    EXPECT_EQ(page2().entries()[35].box->objectName().toStdString(), "Box36");
    // Names are compared exactly, including the trailing space of 0x7D.
    const std::pair<uint8_t, const char*> names[] = {
        {0x01, "- Silnik"},
        {0x07, "- Wyświetlacz centralny"},
        {0x48, "- Lewe tylne siedzenie"},
        {0x51, "- Napęd elektryczny"},
        {0x7D, "- Dodatkowe podgrzewanie "},
        {0x9A, "- LT3 Centralny zamek"},
    };
    for (const auto& [address, name] : names)
        EXPECT_EQ(entry(address).name->text().toStdString(), name);

    // A mouse-down on the box or the name toggles the mark.
    test::click(*entry(0x17).box);
    EXPECT_EQ(entry(0x17).box->text().toStdString(), "X");
    test::click(*entry(0x17).name);
    EXPECT_TRUE(entry(0x17).box->text().isEmpty());

    // "Select all" on page 1 marks the units of both pages and relabels both buttons; the same
    // button on page 2 then clears both.
    page1().B_ZAZNACZ->click();
    EXPECT_EQ(page1().markedCount() + page2().markedCount(), 99);
    for (const ScanPage* page :
         {static_cast<ScanPage*>(&page1()), static_cast<ScanPage*>(&page2())})
        EXPECT_EQ(page->B_ZAZNACZ->text().toStdString(), "Odznacz wszystkie");
    page1().B_NAST->click();
    ASSERT_TRUE(page2().isVisible());
    page2().B_ZAZNACZ->click();
    EXPECT_EQ(page1().markedCount() + page2().markedCount(), 0);
    EXPECT_EQ(page1().B_ZAZNACZ->text().toStdString(), "Zaznacz wszystkie");
    page2().B_POPRZ->click();
    EXPECT_FALSE(page2().isVisible());
    EXPECT_TRUE(page1().isVisible());

    // A plain close() is ignored; only "Powrót" hides the page and also clears its visible flag.
    page1().close();
    EXPECT_TRUE(page1().isVisible()) << "only \"Powrót\" closes it";
    page1().B_POWROT->click();
    EXPECT_FALSE(page1().isVisible());
    EXPECT_FALSE(page1().visibleFlag());
}

TEST_F(VehicleScanTest, HeadingAndReportButtonFollowTheMode) {
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        bool autotest;
        const char* heading;
    };
    // Detection, autotest and detection again, so a heading or enabled "Raport" left over from the
    // previous opening would fail the third case.
    for (const Case c :
         {Case{false, "AUTODETEKCJA STEROWNIKÓW"}, Case{true, "AUTOTEST STEROWNIKÓW"},
          Case{false, "AUTODETEKCJA STEROWNIKÓW"}}) {
        SCOPED_TRACE(c.heading);
        c.autotest ? openAutotest() : openDetection();
        // Opens page 2, so both pages are checked in each mode.
        page1().B_NAST->click();
        for (const ScanPage* page :
             {static_cast<ScanPage*>(&page1()), static_cast<ScanPage*>(&page2())}) {
            EXPECT_EQ(page->L_1->text().toStdString(), c.heading);
            EXPECT_EQ(page->B_RAPORT->isEnabled(), c.autotest);
            EXPECT_FALSE(page->Progress->isVisible());
        }
        // "Powrót" on page 2 hides both pages, leaving the next case to open afresh.
        page2().B_POWROT->click();
        EXPECT_FALSE(page2().isVisible());
        EXPECT_FALSE(page1().isVisible());
    }
}

TEST_F(VehicleScanTest, NothingMarkedEndsAtOnceWithoutProbeOrReport) {
    ASSERT_NO_FATAL_FAILURE(start());
    openAutotest();
    // A value no scan would set, proving that a scan with nothing marked leaves the session's
    // address alone.
    program->context().session().controlUnitAddress = 0x42;
    page1().B_SZUKAJ->click();
    EXPECT_FALSE(page1().scanning());
    EXPECT_TRUE(page1().B_SZUKAJ->isEnabled());
    EXPECT_TRUE(page1().B_ZAZNACZ->isEnabled());
    EXPECT_FALSE(page1().Progress->isVisible());
    // The progress maximum stays 0, as no unit was counted.
    EXPECT_EQ(page1().Progress->maximum(), 0);
    EXPECT_FALSE(program->context().runGoing());
    EXPECT_EQ(program->context().session().controlUnitAddress, 0x42);
    EXPECT_TRUE(page1().reportLines().empty());
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(program->messages.requests.empty());
}

TEST_F(VehicleScanTest, InterfaceMissingAtTheStartShowsItsMessageAndScansNothing) {
    // A port that cannot be opened, so the scan stops before any unit is tried.
    ASSERT_NO_FATAL_FAILURE(start({.port = "tty:/nonexistent/ttyUSB0"}));
    openDetection();
    mark({0x01});
    page1().B_SZUKAJ->click();
    ASSERT_EQ(program->messages.requests.size(), 1u);
    EXPECT_TRUE(program->messages.requests[0].text.startsWith(
        QStringLiteral("Nie udało się otworzyć portu szeregowego /nonexistent/ttyUSB0.")));
    // The marked unit keeps an empty result rather than being reported missing.
    EXPECT_TRUE(result(0x01).empty());
    EXPECT_TRUE(page1().B_SZUKAJ->isEnabled());
}

// CAN units answer at the first try; a K-line unit after two CAN tries; an
// absent unit costs CAN, CAN, K-line, K-line. The progress bar counts the
// marked units and hides when the scan ends.
TEST_F(VehicleScanTest, DetectionFindsCanAndKLineUnitsAndMarksTheOthersMissing) {
    ASSERT_NO_FATAL_FAILURE(start());
    openDetection();
    mark({0x01, 0x03, 0x05, 0x19});
    bool scanningSeen = false;
    int progressSeen = -1;
    // The condition holds at once, so the action runs at the first turn of the scan's event loop:
    // maximum 4 is the count of marked units, and the buttons of both pages are disabled.
    when([] { return true; },
         [&] {
             scanningSeen = page1().Progress->isVisible() && page1().Progress->maximum() == 4 &&
                            !page1().B_SZUKAJ->isEnabled() && !page1().B_ZAZNACZ->isEnabled() &&
                            !page2().B_SZUKAJ->isEnabled() && !page2().B_ZAZNACZ->isEnabled();
         });
    // When 0x03's result appears two of the four units are done, so the bar reads 2.
    when([&] { return !result(0x03).empty(); }, [&] { progressSeen = page1().Progress->value(); });
    page1().B_SZUKAJ->click();
    EXPECT_TRUE(scanningSeen);
    EXPECT_EQ(progressSeen, 2);
    EXPECT_EQ(result(0x01), "jest");
    EXPECT_EQ(result(0x03), "jest");
    EXPECT_EQ(result(0x05), "brak");
    EXPECT_EQ(result(0x19), "jest");
    EXPECT_EQ(entry(0x01).result->palette().color(QPalette::WindowText), kLime);
    EXPECT_EQ(entry(0x05).result->palette().color(QPalette::WindowText), kRed);
    EXPECT_EQ(probedUnits(), (std::vector<uint8_t>{0x01, 0x03, 0x05, 0x19}));
    // The engine is on the K-line: two failed CAN tries come before the K-line answers.
    EXPECT_EQ(failedTries(0x01), (std::vector<uint8_t>{0, 0}));
    // The brake unit answers the first CAN try, so it has no failed try.
    EXPECT_EQ(failedTries(0x03), std::vector<uint8_t>{});
    EXPECT_EQ(failedTries(0x05), (std::vector<uint8_t>{0, 0, 1, 1}));
    EXPECT_FALSE(page1().Progress->isVisible());
    EXPECT_TRUE(page1().B_SZUKAJ->isEnabled());
    EXPECT_TRUE(page2().B_ZAZNACZ->isEnabled());
    EXPECT_TRUE(page1().reportLines().empty());
    EXPECT_TRUE(program->messages.requests.empty());
}

TEST_F(VehicleScanTest, OnlyPage2MarkedSwitchesToPage2AfterTheirPause) {
    ASSERT_NO_FATAL_FAILURE(start());
    openDetection();
    mark({0x56});
    // Timed from the press of "Szukaj", so the page switch can be checked against the pause before
    // page 2's units.
    const ProtocolDuration started = clock::now();
    ProtocolDuration switched{};
    bool scanningOnPage2 = false;
    when([&] { return page2().isVisible(); },
         [&] {
             switched = clock::now();
             scanningOnPage2 = page2().Progress->isVisible() && !page2().B_SZUKAJ->isEnabled();
         });
    page1().B_SZUKAJ->click();
    EXPECT_TRUE(scanningOnPage2);
    // Page 2 appears only after at least 1.5 s have passed since the press.
    EXPECT_GE(switched - started, std::chrono::milliseconds(1500));
    EXPECT_EQ(probedUnits(), std::vector<uint8_t>{0x56});
    EXPECT_EQ(result(0x56), "jest");
    EXPECT_TRUE(page2().isVisible());
    EXPECT_FALSE(page2().Progress->isVisible());
}

TEST_F(VehicleScanTest, LeavingDuringAScanStopsAfterTheCurrentUnitAndKeepsTheResults) {
    ASSERT_NO_FATAL_FAILURE(start());
    openDetection();
    mark({0x03, 0x09, 0x11});
    // "Powrót" is pressed while 0x09 is being probed; the scan finishes that unit and never probes
    // 0x11.
    when([&] { return program->context().session().controlUnitAddress == 0x09; },
         [&] { page1().B_POWROT->click(); });
    page1().B_SZUKAJ->click();
    EXPECT_FALSE(page1().isVisible());
    EXPECT_EQ(probedUnits(), (std::vector<uint8_t>{0x03, 0x09}));
    EXPECT_EQ(result(0x09), "jest");
    EXPECT_FALSE(program->context().runGoing());

    // Reopening shows the results and marks kept from the interrupted scan, and "Szukaj" usable
    // again.
    openDetection();
    EXPECT_EQ(result(0x03), "jest");
    EXPECT_EQ(result(0x09), "jest");
    EXPECT_TRUE(result(0x11).empty());
    EXPECT_TRUE(ScanPage::isMarked(entry(0x11)));
    EXPECT_TRUE(page1().B_SZUKAJ->isEnabled());
}

TEST_F(VehicleScanTest, AThirdPowrotEndsAScanWhoseUnitHangs) {
    // The gearbox is found, then answers the end of communication with
    // "pending" for seconds.
    ASSERT_NO_FATAL_FAILURE(start(
        {.profile = test::demoProfileWith(
             "02", {{"inject",
                     json::array({{{"kind", "pending"}, {"request", "82"}, {"count", 20}}})}})}));
    openDetection();
    mark({0x02});
    bool openAfterSecondPress = false;
    // Acts once the gearbox's function list is seen, i.e. once it was found and the scan moves on
    // to end its session.
    when(
        [&] {
            return std::ranges::any_of(seen, [](const SeenEvent& event) {
                return event.address == 0x02 && event.code == EvFunctionList;
            });
        },
        [&] {
            // Second press, queued for 100 ms later while the first press still waits; the page
            // must stay open after it.
            QTimer::singleShot(100, [&] {
                page1().B_POWROT->click();
                openAfterSecondPress = page1().isVisible();
            });
            // Third press, at 200 ms, which ends the waiting first press and closes the page.
            QTimer::singleShot(200, [&] { page1().B_POWROT->click(); });
            page1().B_POWROT->click();  // waits for the unit, pumping events, until the third press
        });
    page1().B_SZUKAJ->click();
    EXPECT_TRUE(openAfterSecondPress);
    EXPECT_FALSE(page1().isVisible());
    // The session thread of the hung unit has finished by the time the scan returns.
    EXPECT_EQ(program->context().companions().sessionThreadDone, 1);
    EXPECT_EQ(result(0x02), "jest");
}

std::string fileText(const std::filesystem::path& file) {
    // Read in binary mode so line endings are compared exactly as written.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The engine (K-line, five faults), the brake unit (CAN, fault memory refused)
// and the air conditioning (K-line, no faults), each under its identification.
TEST_F(VehicleScanTest, AutotestReportIsShownAndSavedFromRaport) {
    ASSERT_NO_FATAL_FAILURE(start());
    openAutotest();
    mark({0x01, 0x03, 0x08});
    // The report screen that both "Raport" buttons show.
    auto& report = program->screen<TForm_ZaawansowanaId>(ScreenRole::AdvancedIdentification);
    qsizetype linesWhileScanning = 0;
    qsizetype linesLater = 0;
    // Pressed once the engine's result appears, while the brake unit is being scanned.
    when([&] { return !result(0x01).empty(); },
         [&] {
             // The report so far, growing while it is shown.
             page1().B_RAPORT->click();
             // -1 marks a report that did not appear; 12 is the engine block from the stars
             // through fault 5, the blank after it not yet added.
             linesWhileScanning = report.isVisible() ? report.lines().size() : -1;
         });
    when([&] { return !result(0x03).empty(); },
         [&] {
             // 19 = the engine's 12, then a blank, then the brake unit's 6 lines from the stars to
             // the refusal line; each later block brings the blank that separates it.
             linesLater = report.lines().size();
             report.B_POWROT->click();
         });
    page1().B_SZUKAJ->click();
    EXPECT_FALSE(report.isVisible());
    // Each block opens with a line of 108 stars.
    const std::string stars(108, '*');
    const std::vector<std::string> expected{
        stars,
        "Sterownik:",
        "4B0906018BA , 1.8L R4/5VT         0002",
        "Kodowanie - 07500, WSC - 02318",
        "",
        "Ilość kodów błędów: 5",
        "",
        "1. 16684 - Wykryto wypadanie zapłonów w kilku cylindrach (P0300) - usterka bez bliższego "
        "określenia",
        "2. 16486 - Przepływomierz powietrza: zbyt niski sygnał (P0102) - sygnał niewiarygodny",
        "3. 00561 - Adaptacja składu mieszanki - element zablokowany",
        "4. 17544 - Długookresowa korekta mieszanki, rząd 1: mieszanka zbyt uboga (P1136) - "
        "usterka bez bliższego określenia, występuje sporadycznie",
        "5. 18010 - Zasilanie, zacisk 30: zbyt niskie napięcie (P1602) - element uszkodzony",
        "",
        stars,
        "Sterownik:",
        "1K0907379AC , ESP FRONT MK60  0101",
        "Kodowanie - 0018719, WSC - 002318",
        "",
        "Nie udało się odczytać kodów błędów dla tego sterownika.",
        "",
        stars,
        "Sterownik:",
        "4B0820043AA , A6 KLIMAVOLLAUTOMAT D05 ",
        "Kodowanie - 00101, WSC - 02318",
        "",
        "Brak kodów - wykonać zwykłe czynności sprawdzające",
    };
    EXPECT_EQ(page1().reportLines(), expected);
    EXPECT_EQ(linesWhileScanning, 12);
    EXPECT_EQ(linesLater, 19);

    // "Raport" of page 2 acts as page 1's; "Zapisz" writes the lines as text.
    page1().B_NAST->click();
    const std::filesystem::path saved = program->folder.path() / "autotest";
    // The dialog answer has no extension; the file is written under this name with ".txt"
    // appended, as read back below.
    FileDialogOverride dialog(
        [&](const FileDialogRequest&) { return QString::fromStdString(saved); });
    // Run from the event loop after page 2's "Raport" is pressed: waits for the report, saves it
    // and closes it.
    QTimer::singleShot(1, [&] {
        ASSERT_TRUE(waitUntil([&] { return report.isVisible(); }));
        EXPECT_EQ(report.L_INFORMACJE->text().toStdString(), "WYNIK AUTOTESTU STEROWNIKÓW");
        report.B_ZAPISZ->click();
        report.B_POWROT->click();
    });
    page2().B_RAPORT->click();
    ASSERT_TRUE(waitUntil([&] { return !report.isVisible(); }));
    std::string text;
    // Every line, the last included, ends in '\n' in the saved file.
    for (const std::string& line : expected)
        text += line + '\n';
    EXPECT_EQ(fileText(saved.string() + ".txt"), text);
    EXPECT_TRUE(program->messages.requests.empty());
}

// The engine (K-line) falls silent after its identification and the brake
// unit (CAN) stops acknowledging its fault request: both were found, so each
// has its block, saying that its codes could not be read.
TEST_F(VehicleScanTest, AutotestReportHasABlockForAUnitLostWhileItsFaultsAreRead) {
    // The engine goes silent after its fifth block and the brake unit stops acknowledging its
    // fault request, both injected into one demo profile.
    ASSERT_NO_FATAL_FAILURE(start(
        {.profile = test::demoProfileWith(
             "03", {{"inject", json::array({{{"kind", "stopAcknowledging"}, {"request", "18"}}})}},
             test::demoProfileWith("01", {{"inject", {{"silentAfterBlocks", 5}}}}))}));
    openAutotest();
    mark({0x01, 0x03});
    page1().B_SZUKAJ->click();
    EXPECT_EQ(result(0x01), "jest");
    EXPECT_EQ(result(0x03), "jest");
    const std::string stars(108, '*');
    const std::string unread = "Nie udało się odczytać kodów błędów dla tego sterownika.";
    const std::vector<std::string> expected{
        stars,
        "Sterownik:",
        "4B0906018BA , 1.8L R4/5VT         0002",
        "Kodowanie - 07500, WSC - 02318",
        "",
        unread,
        "",
        stars,
        "Sterownik:",
        "1K0907379AC , ESP FRONT MK60  0101",
        "Kodowanie - 0018719, WSC - 002318",
        "",
        unread,
    };
    // As in the full report, the final block has no blank line after it.
    EXPECT_EQ(page1().reportLines(), expected);
    EXPECT_TRUE(program->messages.requests.empty());
}

}  // namespace
}  // namespace hd
