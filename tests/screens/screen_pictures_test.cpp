// Pictures of the connection, fault code, measuring-block, output test,
// readiness, identification, vehicle scan, adaptation, login and coding
// screens at the three window sizes, for looking at them: written only when
// HD_SCREENSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QPainter>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>

#include "scan/scan_screen.h"
#include "screen_program.h"
#include "screens/adaptation_screen.h"
#include "screens/block0_screen.h"
#include "screens/block_choice_dialog.h"
#include "screens/coding_assistant.h"
#include "screens/coding_kwp2000_screen.h"
#include "screens/coding_screen.h"
#include "screens/fault_codes_screen.h"
#include "screens/identification_text_screen.h"
#include "screens/login_code_dialog.h"
#include "screens/login_screen.h"
#include "screens/measuring_blocks_screen.h"
#include "screens/output_tests_kwp2000_screen.h"
#include "screens/output_tests_screen.h"
#include "screens/readiness_screen.h"
#include "screens/single_reading_screen.h"
#include "screens/slow_codes_choice_screen.h"
#include "screens/slow_codes_screen.h"
#include "shell/file_dialog.h"

namespace hd {
namespace {

using test::ProgramSetup;
using test::ScreenProgram;
using test::waitUntil;

// The demo vehicle whose gearbox unit misses one keep-alive, so that the link
// breaks once and is resumed.
std::string profileWithOneMissedKeepAlive() {
    // Works on a parsed copy of the demo profile and returns it as text for ProgramSetup.
    nlohmann::json profile = nlohmann::json::parse(test::demoProfileText());
    for (nlohmann::json& unit : profile["kwp2000Units"])
        if (unit["address"] == "02")
            unit["inject"] = {{{"kind", "noAnswer"}, {"request", "3E"}, {"times", 1}}};
    return profile.dump();
}

// A small window drawn over the screen beneath it, where it lies, cut to its shape.
QImage over(QWidget& beneath, QWidget& window) {
    // The picture starts as a grab of the larger widget, and the small window is painted onto it.
    QImage picture = beneath.grab().toImage();
    QPainter painter(&picture);
    // Both positions are taken in the same coordinates, so their difference places the window
    // inside the grab of `beneath`.
    const QPoint offset = window.pos() - beneath.pos();
    // A window without a mask is drawn as its full rectangle; a masked window is clipped to its
    // mask, moved by the same offset.
    if (!window.mask().isEmpty()) painter.setClipRegion(window.mask().translated(offset));
    painter.drawPixmap(offset, window.grab());
    return picture;
}

// By window width.
class ScreenPicturesTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const char* folder = std::getenv("HD_SCREENSHOT_DIR");
        // Without the folder every test is skipped, so normal runs write nothing.
        if (!folder) GTEST_SKIP() << "HD_SCREENSHOT_DIR is not set";
        folder_ = folder;
    }
    // The width comes from the test's parameter, and windowSizeFor gives the matching height.
    static QSize window() {
        const WindowSize& size = windowSizeFor(GetParam());
        return {size.width, size.height};
    }
    void save(const QImage& picture, const char* name) const {
        const QSize size = window();
        // The file is named after the picture and the window size, as
        // "<name>-<width>x<height>.png", so each size gets its own file.
        const QString file = QStringLiteral("%1/%2-%3x%4.png")
                                 .arg(QString::fromStdString(folder_), QString::fromLatin1(name))
                                 .arg(size.width())
                                 .arg(size.height());
        EXPECT_TRUE(picture.save(file)) << file.toStdString();
    }

    std::string folder_;
};

// The program connected to one unit, the function menu showing its functions.
void connectTo(ScreenProgram& program, const char* address) {
    ASSERT_TRUE(program.connectTo(address));
    // Connection returns before the menu's functions are ready; B_PODST3 being enabled marks that
    // they are.
    ASSERT_TRUE(waitUntil([&] { return program.menu().B_PODST3->isEnabled(); }));
}

// The block choice of `menuButton`, with `block` typed; `look` sees it open.
void chooseBlock(ScreenProgram& program, ShapeButton* menuButton, int block,
                 const std::function<void(TForm_WyborBloku&)>& look = {}) {
    auto& choice = program.screen<TForm_WyborBloku>(ScreenRole::BlockChoice);
    // The dialog steps are queued before the button is clicked, so that they run from the event
    // loop while the click is still being handled. The block is captured by value, since this
    // function may have returned before the timer fires.
    QTimer::singleShot(0, [&, block] {
        // The wait's result is not checked: a dialog that never opens leaves the test to fail
        // later.
        waitUntil([&] { return choice.isVisible(); });
        choice.E_BLOK->setNumber(block);
        if (look) look(choice);
        choice.B_OK->click();
    });
    menuButton->click();
}

TEST_P(ScreenPicturesTest, ConnectionScreens) {
    ScreenProgram program({.window = window(), .profile = profileWithOneMissedKeepAlive()});
    ASSERT_TRUE(program.started);
    program.openSelection();
    program.selection().E_ADRES->setText(QStringLiteral("02"));
    save(program.selection().grab().toImage(), "selection");

    program.selection().B_POLACZ2->click();
    ASSERT_TRUE(waitUntil([&] { return program.status().isVisible(); }));
    // Two attempts appear on the status window once the single missed keep-alive has broken the
    // link.
    ASSERT_TRUE(waitUntil([&] { return program.status().attempts() == 2; }));
    save(over(program.menu(), program.status()), "status");

    ASSERT_TRUE(waitUntil([&] { return program.resume().isVisible(); }));
    // Waits for 1.1 s so that the resume picture is taken after the animation has moved on from
    // its first state.
    test::runEventLoopFor(1100);  // one step of the animation
    save(over(program.menu(), program.resume()), "resume");

    // The link is taken up again; the picture of the menu is taken only after identification and
    // the advanced functions are available.
    ASSERT_TRUE(waitUntil([&] { return !program.resume().isVisible(); }));
    ASSERT_TRUE(program.waitForIdentification());
    ASSERT_TRUE(waitUntil([&] { return program.menu().B_ZAAWANS1->isEnabled(); }));
    save(program.menu().grab().toImage(), "menu");
    program.leaveMenu();
}

// A CAN unit's faults, plain and with their details.
TEST_P(ScreenPicturesTest, FaultCodes) {
    ScreenProgram program({.connectionWay = "Tylko CAN", .window = window()});
    ASSERT_TRUE(program.started);
    program.openSelection();
    program.selection().E_ADRES->setText(QStringLiteral("09"));
    program.selection().B_POLACZ2->click();
    ASSERT_TRUE(program.waitForIdentification());
    auto& faults = program.screen<TForm_Kody>(ScreenRole::FaultCodes);
    program.screens().show(ScreenRole::FaultCodes);
    // The details box becomes enabled once the faults have been read, so the plain list is grabbed
    // before the box is ticked.
    ASSERT_TRUE(waitUntil([&] { return faults.CB_SZCZEGOLY->isEnabled(); }));
    save(faults.grab().toImage(), "faults");
    test::click(*faults.CB_SZCZEGOLY);
    save(faults.grab().toImage(), "faults-detailed");
    faults.B_POWROT->click();
    program.leaveMenu();
}

// Engine block 1 with its charts while recording, in basic settings, block 0,
// the block choice and single reading of a KW1281 unit.
TEST_P(ScreenPicturesTest, MeasuringBlocks) {
    ScreenProgram program({.connectionWay = "Tylko KWP", .window = window()});
    ASSERT_TRUE(program.started);
    connectTo(program, "01");
    chooseBlock(program, program.menu().B_PODST3, 1, [&](TForm_WyborBloku& choice) {
        save(over(program.menu(), choice), "block-choice");
    });
    auto& blocks4 = program.screen<TForm_Parametry4>(ScreenRole::MeasuringBlocks4);
    ASSERT_TRUE(waitUntil([&] { return blocks4.sampleCounter() >= 25; }));
    // Starts recording partway through, so the grab at 30 samples shows the charts both before and
    // while recording.
    blocks4.B_ZAPISUJ->click();
    ASSERT_TRUE(waitUntil([&] { return blocks4.sampleCounter() >= 30; }));
    save(blocks4.grab().toImage(), "blocks4");
    {
        // The dialog is cancelled by returning an empty path; the override is limited to this
        // block, so later file dialogs are not affected.
        const FileDialogOverride cancel([](const FileDialogRequest&) { return QString(); });
        blocks4.B_ZAPISUJ->click();
    }

    {
        // The recorder answers Yes to a question asked while the button is handled, and only
        // within this block.
        const test::MessageRecorder yes(QMessageBox::Yes);
        blocks4.B_PARAM_NASTAWY->click();
        // The sample count is read again after switching to basic settings, so the grab shows at
        // least 20 new samples.
        ASSERT_TRUE(waitUntil([&] { return blocks4.sampleCounter() >= 20; }));
        save(blocks4.grab().toImage(), "blocks4-basic");
        blocks4.B_PARAM_NASTAWY->click();
    }

    blocks4.E_BLOK->setNumber(0);
    // The session's block is set together with the field before B_BLOK is pressed.
    program.context().session().blockNumber = 0;
    blocks4.B_BLOK->click();
    auto& blocks10 = program.screen<TForm_Parametry10>(ScreenRole::MeasuringBlocks10);
    // Block 0 opens the ten-value screen; the last value filled in marks a complete reading.
    ASSERT_TRUE(waitUntil([&] { return !blocks10.L_Wart[9]->text().isEmpty(); }));
    save(blocks10.grab().toImage(), "blocks10");
    blocks10.B_POWROT->click();
    blocks4.B_POWROT->click();

    auto& single = program.screen<TForm_PojOdczyt>(ScreenRole::SingleReading);
    // Queued for the same reason as in chooseBlock: B_PODST4 only returns after the single reading
    // screen has closed.
    QTimer::singleShot(0, [&] {
        waitUntil([&] { return single.visibleFlag(); });
        single.E_KANAL->setNumber(1);
        single.B_KANAL->click();
        waitUntil([&] { return single.sampleCounter() >= 30; });
        save(over(program.menu(), single), "single-reading");
        single.B_POWROT->click();
    });
    program.menu().B_PODST4->click();
    program.leaveMenu();
}

// A text value filling its row, and a CAN unit's basic setting switched on.
TEST_P(ScreenPicturesTest, MeasuringBlocksOfACanUnit) {
    ScreenProgram program({.connectionWay = "Tylko CAN", .window = window()});
    ASSERT_TRUE(program.started);
    connectTo(program, "03");
    chooseBlock(program, program.menu().B_PODST3, 1);
    auto& blocks4 = program.screen<TForm_Parametry4>(ScreenRole::MeasuringBlocks4);
    // Waits for 10 samples of block 1 before block 6, the block with the text value, is chosen.
    ASSERT_TRUE(waitUntil([&] { return blocks4.sampleCounter() >= 10; }));
    blocks4.E_BLOK->setNumber(6);
    program.context().session().blockNumber = 6;
    blocks4.B_BLOK->click();
    ASSERT_TRUE(waitUntil([&] { return blocks4.sampleCounter() >= 3; }));
    save(blocks4.grab().toImage(), "blocks4-text");
    blocks4.B_POWROT->click();

    chooseBlock(program, program.menu().B_ZAAWANS2, 3);
    // The basic setting chosen through B_ZAAWANS2 shows an on/off label, and the grab waits until
    // it reads ": włączone".
    ASSERT_TRUE(waitUntil([&] { return blocks4.L_ONOFF->isVisible(); }));
    blocks4.B_PARAM_NASTAWY->click();
    ASSERT_TRUE(waitUntil([&] { return blocks4.L_ONOFF->text() == QStringLiteral(": włączone"); }));
    ASSERT_TRUE(waitUntil([&] { return blocks4.sampleCounter() >= 12; }));
    save(blocks4.grab().toImage(), "blocks4-can-basic");
    blocks4.B_POWROT->click();
    program.leaveMenu();
}

// The KW1281 engine's output test strip over the menu, at its first element.
TEST_P(ScreenPicturesTest, Kw1281OutputTests) {
    ScreenProgram program({.connectionWay = "Tylko KWP", .window = window()});
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.connectTo("01"));
    auto& tests = program.screen<TForm_TestElementow>(ScreenRole::OutputTests);
    program.whileOpen(*program.menu().B_ZAAWANS1, tests, [&] {
        tests.B_TEST->click();
        ASSERT_TRUE(waitUntil([&] { return tests.L_TESTY->count() == 1; }));
        save(over(program.menu(), tests), "output-tests");
    });
    program.leaveMenu();
}

// The sequential test of the gearbox with the values of its last element,
// and the selective test of the comfort unit with its list open.
TEST_P(ScreenPicturesTest, Kwp2000OutputTests) {
    {
        ScreenProgram program({.connectionWay = "Tylko KWP", .window = window()});
        ASSERT_TRUE(program.started);
        ASSERT_TRUE(program.connectTo("02"));
        auto& tests = program.screen<TForm_TestyElementow2>(ScreenRole::OutputTestsKwp2000);
        program.whileOpen(*program.menu().B_ZAAWANS1, tests, [&] {
            // Steps through five elements, waiting for the first unit of each, so the picture
            // shows the fifth element's values.
            for (int element = 0; element < 5; ++element) {
                const QString before = tests.CB_TESTY->currentText();
                tests.B_TEST->click();  // "Start", then "Następny"
                ASSERT_TRUE(waitUntil([&] { return tests.CB_TESTY->currentText() != before; }));
                tests.B_TEST->click();  // "Wykonaj"
                ASSERT_TRUE(
                    waitUntil([&] { return tests.L_Jed[0]->text() != QStringLiteral("-"); }));
            }
            // The fifth element's second unit is waited for as well, so that its second column is
            // filled.
            ASSERT_TRUE(waitUntil([&] { return tests.L_Jed[1]->text() != QStringLiteral("-"); }));
            save(tests.grab().toImage(), "output-tests-sequential");
        });
        program.leaveMenu();
    }
    ScreenProgram program({.connectionWay = "Tylko CAN", .window = window()});
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.connectTo("46"));
    auto& tests = program.screen<TForm_TestyElementow2>(ScreenRole::OutputTestsKwp2000);
    program.whileOpen(*program.menu().B_ZAAWANS1, tests, [&] {
        // Chooses the first item of the ".sel" list and starts it.
        tests.CB_TESTY->setCurrentIndex(0);
        tests.B_TEST->click();
        ASSERT_TRUE(waitUntil([&] { return tests.L_Jed[1]->text() != QStringLiteral("-"); }));
        save(tests.grab().toImage(), "output-tests-selective");
    });
    program.leaveMenu();
}

// The CAN engine's readiness code, whose failed tests carry the CAN wording.
TEST_P(ScreenPicturesTest, Readiness) {
    ScreenProgram program({.connectionWay = "Tylko CAN", .window = window()});
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.connectTo("11"));
    auto& readiness = program.screen<TForm_KodGotowosci>(ScreenRole::Readiness);
    program.whileOpen(*program.menu().B_PODST6, readiness, [&] {
        ASSERT_TRUE(waitUntil([&] { return !readiness.Label_Kod->text().isEmpty(); }));
        save(over(program.menu(), readiness), "readiness");
    });
    program.leaveMenu();
}

// The gateway's extended identification with all six groups.
TEST_P(ScreenPicturesTest, ExtendedIdentification) {
    ScreenProgram program({.connectionWay = "Tylko CAN", .window = window()});
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.connectTo("19"));
    auto& page = program.screen<TForm_ZaawansowanaId>(ScreenRole::AdvancedIdentification);
    program.whileOpen(*program.menu().B_PODST5, page, [&] {
        // More than 20 lines are taken to mean that all six groups have arrived.
        ASSERT_TRUE(waitUntil([&] { return page.lines().size() > 20; }));
        save(page.grab().toImage(), "identification");
    });
    program.leaveMenu();
}

// Both pages of the scan during and after a detection scan and an autotest,
// with units found and missing on each page, and the autotest report.
TEST_P(ScreenPicturesTest, VehicleScan) {
    ScreenProgram program({.window = window()});
    ASSERT_TRUE(program.started);
    program.openSelection();
    auto& page1 = program.screen<TForm_Autodetekcja>(ScreenRole::VehicleScan);
    auto& page2 = program.screen<TForm_Autodetekcja2>(ScreenRole::VehicleScan2);
    // True once the entry for `address` on `page` shows a result, so that the "during" pictures
    // are taken while the scan is still running.
    const auto resultShown = [](const ScanPage& page, uint8_t address) {
        return std::ranges::any_of(page.entries(), [&](const ScanEntry& entry) {
            return entry.address == address && !entry.result->text().isEmpty();
        });
    };
    for (ScanPage* page : {static_cast<ScanPage*>(&page1), static_cast<ScanPage*>(&page2)})
        for (const ScanEntry& entry : page->entries())
            if (std::set<uint8_t>{0x01, 0x03, 0x05, 0x09, 0x19, 0x56, 0x5E}.contains(entry.address))
                test::click(*entry.box);

    for (const bool autotest : {false, true}) {
        (autotest ? program.selection().B_AUTOTEST : program.selection().B_POLACZ1)->click();
        const std::string name = autotest ? "scan-autotest" : "scan-detection";
        std::vector<std::unique_ptr<QTimer>> pictures;
        // Each timer saves one picture when its condition first holds. The vector keeps the timers
        // alive until the end of this pass.
        pictures.push_back(
            test::onceWhen([&] { return resultShown(page1, 0x05); },
                           [&] { save(page1.grab().toImage(), (name + "-during").c_str()); }));
        pictures.push_back(test::onceWhen(
            [&] { return resultShown(page2, 0x56); },
            [&] { save(page2.grab().toImage(), (name + "-page2-during").c_str()); }));
        // The pictures that follow are taken as soon as this click returns, which is taken to be
        // after the scan has finished.
        page1.B_SZUKAJ->click();
        save(page2.grab().toImage(), (name + "-page2-after").c_str());
        page2.B_POPRZ->click();
        save(page1.grab().toImage(), (name + "-after").c_str());
        // After the detection scan the first page is left, and the next pass starts the autotest
        // from the selection. After the autotest the page stays open for its report.
        if (!autotest) page1.B_POWROT->click();
    }

    auto& report = program.screen<TForm_ZaawansowanaId>(ScreenRole::AdvancedIdentification);
    page1.B_RAPORT->click();
    // The report opens on the identification screen, so the same page type is grabbed here.
    ASSERT_TRUE(report.isVisible());
    save(report.grab().toImage(), "scan-report");
    report.B_POWROT->click();
    page1.B_POWROT->click();
}

// The engine's adaptation channel 1 with its two described values, a new
// value tested and storable.
TEST_P(ScreenPicturesTest, Adaptation) {
    ScreenProgram program({.connectionWay = "Tylko KWP", .window = window()});
    ASSERT_TRUE(program.started);
    connectTo(program, "01");
    auto& adaptation = program.screen<TForm_Adaptacje>(ScreenRole::Adaptation);
    chooseBlock(program, program.menu().B_ZAAWANS4, 1);
    // The second unit marks that both described values of channel 1 have been read.
    ASSERT_TRUE(waitUntil([&] { return adaptation.L_Jed[1]->text() != QStringLiteral("-"); }));
    adaptation.E_NOWA->setText(QStringLiteral("130"));
    adaptation.B_TEST->click();
    // The save button is enabled only after the new value of 130 has been tested.
    ASSERT_TRUE(waitUntil([&] { return adaptation.B_ZAPIS->isEnabled(); }));
    save(adaptation.grab().toImage(), "adaptation");
    adaptation.B_POWROT->click();
    program.leaveMenu();
}

// The login strip over the function menu, and the 7-digit code dialog over both.
TEST_P(ScreenPicturesTest, Login) {
    ScreenProgram program({.connectionWay = "Tylko KWP", .window = window()});
    ASSERT_TRUE(program.started);
    connectTo(program, "25");
    auto& login = program.screen<TForm_Logowanie>(ScreenRole::Login);
    auto& dialog = program.screen<TForm_Logowanie7>(ScreenRole::LoginSevenDigits);
    program.whileOpen(*program.menu().B_ZAAWANS5, login, [&] {
        login.E_LOGIN->setText(QStringLiteral("12345"));
        save(over(program.menu(), login), "login");
        login.B_UZYJKODU->click();
        ASSERT_TRUE(waitUntil([&] { return dialog.isVisible(); }));
        dialog.E_7SKC->setText(QStringLiteral("4711042"));
        dialog.E_WSC->setText(QStringLiteral("2318"));
        dialog.E_IMP->setText(QStringLiteral("444"));
        QImage picture = over(program.menu(), login);
        // The dialog is painted over the composite from `over`, at its offset from the menu, so
        // the picture shows all three windows.
        QPainter(&picture).drawPixmap(dialog.pos() - program.menu().pos(), dialog.grab());
        save(picture, "login-7-digits");
        dialog.B_ANULUJ->click();
    });
    program.leaveMenu();
}

// The KW1281 engine's coding strip over the menu; the short coding of a CAN
// unit; the gateway's long coding with the assistant over it, showing the
// bits of byte 0 and the drop-downs and bits of byte 4 from the demo file.
TEST_P(ScreenPicturesTest, Coding) {
    {
        ScreenProgram program({.connectionWay = "Tylko KWP", .window = window()});
        ASSERT_TRUE(program.started);
        ASSERT_TRUE(program.connectTo("01"));
        auto& coding = program.screen<TForm_Kodowanie>(ScreenRole::CodingKw1281);
        program.whileOpen(*program.menu().B_ZAAWANS3, coding,
                          [&] { save(over(program.menu(), coding), "coding"); });
        program.leaveMenu();
    }
    {
        ScreenProgram program({.connectionWay = "Tylko CAN", .window = window()});
        ASSERT_TRUE(program.started);
        ASSERT_TRUE(program.connectTo("03"));
        auto& coding = program.screen<TForm_Kodowanie2>(ScreenRole::CodingKwp2000);
        program.whileOpen(*program.menu().B_ZAAWANS3, coding,
                          [&] { save(coding.grab().toImage(), "coding-short"); });
        program.leaveMenu();
    }
    ScreenProgram program({.connectionWay = "Tylko CAN", .window = window()});
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.connectTo("19"));
    auto& coding = program.screen<TForm_Kodowanie2>(ScreenRole::CodingKwp2000);
    auto& assistant = program.screen<TForm_Pomocnik>(ScreenRole::CodingAssistant);
    program.whileOpen(*program.menu().B_ZAAWANS3, coding, [&] {
        save(coding.grab().toImage(), "coding-long");
        // Queued before B_POMOCNIK is clicked, because that click returns only after the assistant
        // closes; cancelling it ends the click.
        QTimer::singleShot(1, [&] {
            ASSERT_TRUE(waitUntil([&] { return assistant.isActiveWindow(); }));
            save(over(coding, assistant), "coding-assistant");
            // Moving the focus to byte 4 makes the assistant show that byte's drop-downs and bits
            // in place of byte 0's.
            assistant.byteFields()[4]->setFocus();
            save(over(coding, assistant), "coding-assistant-byte4");
            assistant.B_ANULUJ->click();
        });
        coding.B_POMOCNIK->click();
    });
    program.leaveMenu();
}

// The slow-code choice, and both modes of the slow-code screen while the
// third digit of the second code comes in, with the first code listed.
TEST_P(ScreenPicturesTest, SlowCodes) {
    // Slow codes run on simulated time.
    ScreenProgram program({.window = window(), .simulatedTime = true});
    ASSERT_TRUE(program.started);
    program.main().B_WOLNE->click();
    auto& choice = program.screen<TForm_SlowOpcje>(ScreenRole::SlowCodeChoice);
    save(choice.grab().toImage(), "slow-choice");
    auto& screen = program.screen<TForm_Slow>(ScreenRole::SlowCodes);
    const QMetaObject::Connection pictures = QObject::connect(
        &program.context().dispatcher(), &EventDispatcher::eventHandled, &screen,
        [&](uint16_t code) {
            // Saves a picture at the point where the third digit of the second code arrives and
            // only the first code is listed. The screen's mode gives the file name, so one
            // connection covers both modes.
            if (code == EvSlowDigit && screen.L_CODE_D[2]->text() != "_" &&
                screen.codeLines().size() == 1)
                save(screen.grab().toImage(),
                     screen.mode() == SlowCodesMode::Reading ? "slow-reading" : "slow-clearing");
        });
    for (ShapeButton* mode : {choice.B_CZYTAJ, choice.B_KASUJ}) {
        mode->click();
        test::click(*screen.CB_SZCZEGOLY);
        // Two reading steps per mode, each ending when the read button is enabled again.
        for (int step = 0; step < 2; ++step) {
            screen.B_CZYTAJ->click();
            ASSERT_TRUE(waitUntil([&] { return screen.B_CZYTAJ->isEnabled(); }));
        }
        screen.B_KONIEC->click();
    }
    // Disconnected, so the closing case below does not save over the earlier pictures.
    QObject::disconnect(pictures);

    // Left during a reading: the screen waits for the interface to stop.
    choice.B_CZYTAJ->click();
    // The stop message is answered with Ok, and the closing screen is grabbed while it is shown.
    const MessageHandlerOverride stopped([&](const MessageRequest& request) {
        if (request.text.startsWith(QStringLiteral("Odczyt kodów wolnych")))
            save(screen.grab().toImage(), "slow-closing");
        return QMessageBox::Ok;
    });
    QObject::connect(&program.context().dispatcher(), &EventDispatcher::eventHandled, &screen,
                     [&](uint16_t code) {
                         // Presses "Koniec" on the waiting event, which leaves the screen during a
                         // reading.
                         if (code == EvSlowWaiting) screen.B_KONIEC->click();
                     });
    screen.B_CZYTAJ->click();
    ASSERT_TRUE(waitUntil([&] { return !screen.isVisible(); }));
    choice.B_KONIEC->click();
}

// Each test runs once at each of the three window widths.
INSTANTIATE_TEST_SUITE_P(Sizes, ScreenPicturesTest, ::testing::Values(800, 1024, 1280));

}  // namespace
}  // namespace hd
