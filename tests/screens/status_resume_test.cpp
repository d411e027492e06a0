// The connection status and resume screens with stand-ins for the screens
// around them: layouts, the first attempt line, closing, breaking off and
// restarting the work of the open screens.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/resume_screen.h"
#include "app/status_screen.h"
#include "data/control_unit_catalogue.h"
#include "shell/layout.h"
#include "support/fake_screens.h"
#include "support/ui_wait.h"

namespace hd {
namespace {

using test::DispatchHarness;
using test::fake;
using test::FakeMenu;
using test::FakeScreen;
using test::screenLog;
using Role = ScreenRole;

// The harness screen table: real status and resume screens, a fake menu, and fakes for the screens
// the resume screen restarts or leaves.
constexpr ScreenEntry kScreens[] = {
    {Role::FunctionMenu, test::create<FakeMenu>},
    {Role::ConnectionStatus, test::create<TForm_Status>},
    {Role::FaultCodes, fake<Role::FaultCodes>},
    {Role::MeasuringBlocks4, fake<Role::MeasuringBlocks4>},
    {Role::Readiness, fake<Role::Readiness>},
    {Role::Adaptation, fake<Role::Adaptation>},
    {Role::SingleReading, fake<Role::SingleReading>},
    {Role::Resume, test::create<TForm_Wznawianie>},
};

class StatusResumeTest : public ::testing::Test {
protected:
    // The references are bound from the harness. This works because program is declared, and so
    // built, before them.
    StatusResumeTest()
        : menu(program.screen<FakeMenu>(Role::FunctionMenu)),
          status(program.screen<TForm_Status>(Role::ConnectionStatus)),
          resume(program.screen<TForm_Wznawianie>(Role::Resume)) {
        // The resume screen starts a run: here the interface is not there.
        globalSettings.portSetting = "tty:/dev/harmodyne-no-such-port";
    }
    // Stores the window size and applies the main screen's layout again, so screens shown
    // afterwards take their sizes from it.
    void useWindowSize(int width, int height) {
        globalSettings.windowWidth = width;
        globalSettings.windowHeight = height;
        program.main.applyLayout();
    }
    // Clears the log after showing, so tests see only what follows.
    void showResume() {
        resume.show();
        screenLog().clear();
    }

    DispatchHarness program{kScreens};
    FakeMenu& menu;
    TForm_Status& status;
    TForm_Wznawianie& resume;
};

// One case per window size. The offset is measured from the main screen, and font sizes go through
// fontPixels.
TEST_F(StatusResumeTest, StatusScreenLayouts) {
    struct Case {
        QSize window;
        QSize client;
        QPoint offset;  // from the main screen
        QRect title;
        int titleFont;
        QRect close;
        QRect portLabel;
        QRect addressValue;
        QRect attemptLine;
        int rowFont;
    };
    const Case cases[] = {
        {{800, 600},
         {720, 173},
         {39, 163},
         {0, 8, 720, 28},
         18,
         {682, 9, 25, 25},
         {125, 53, 184, 28},
         {309, 113, 286, 28},
         {0, 148, 720, 20},
         14},
        {{1024, 768},
         {921, 221},
         {51, 209},
         {0, 10, 921, 35},
         23,
         {872, 11, 32, 32},
         {160, 67, 235, 34},
         {395, 144, 366, 34},
         {0, 191, 921, 25},
         17},
        {{1280, 1024},
         {1152, 276},
         {63, 32 + 261},
         {0, 12, 1152, 44},
         28,
         {1091, 14, 40, 40},
         {200, 84, 294, 43},
         {494, 180, 458, 43},
         {0, 236, 1152, 32},
         22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.width());
        useWindowSize(c.window.width(), c.window.height());
        status.show();
        EXPECT_EQ(status.size(), c.client);
        EXPECT_EQ(status.pos() - program.main.pos(), c.offset);
        EXPECT_EQ(status.L_STATUS->geometry(), c.title);
        EXPECT_EQ(status.L_STATUS->font().pixelSize(), fontPixels(c.titleFont));
        EXPECT_EQ(status.B_CLOSE->geometry(), c.close);
        EXPECT_EQ(status.Label1->geometry(), c.portLabel);
        EXPECT_EQ(status.L_ADRES->geometry(), c.addressValue);
        EXPECT_EQ(status.L_PROBA->geometry(), c.attemptLine);
        EXPECT_EQ(status.L_NAZWA->font().pixelSize(), fontPixels(c.rowFont));
        // A non-empty mask gives the window its rounded corners.
        EXPECT_FALSE(status.mask().isEmpty()) << "rounded corners";
        status.close();
    }
}

// The last case shows that address 0x9A gives the CAN line even with "Tylko KWP" set. The address
// is shown as two upper-case hex digits, for example 0x9A as "9A".
TEST_F(StatusResumeTest, StatusScreenShowsTheUnitAndItsFirstAttempt) {
    struct Case {
        const char* way;
        uint8_t address;
        const char* line;
    };
    const Case cases[] = {
        {"Tylko KWP", 0x01, "Trwa łączenie (KWP), próba 1"},
        {"Tylko CAN", 0x01, "Trwa łączenie (CAN), próba 1"},
        {"CAN i KWP", 0x56, "Trwa łączenie (CAN i KWP), próba 1"},
        {"Tylko KWP", 0x9A, "Trwa łączenie (CAN), próba 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        applyConnectionWay(c.way, globalSettings);
        program.context.session().controlUnitAddress = c.address;
        status.show();
        EXPECT_TRUE(status.visibleFlag());
        EXPECT_FALSE(menu.informationShown);
        EXPECT_EQ(status.attempts(), 1u);
        EXPECT_EQ(status.L_PROBA->text().toStdString(), c.line);
        EXPECT_EQ(status.L_ADRES->text(),
                  QStringLiteral("%1").arg(c.address, 2, 16, QChar('0')).toUpper());
        EXPECT_EQ(status.L_NAZWA->text().toStdString(), controlUnitName(c.address));
        status.close();
        // Closing clears the visible flag and lets the menu show its information.
        EXPECT_FALSE(status.visibleFlag());
        EXPECT_TRUE(menu.informationShown);
    }
}

// Any setting starting with "usb" is shown as USB. Other settings are shown as they stand.
TEST_F(StatusResumeTest, StatusScreenNamesThePortInUse) {
    const std::pair<std::string, std::string> cases[] = {
        {"usb", "USB"},
        {"usb:FT232R USB UART", "USB"},
        {"rfc2217://127.0.0.1:4000", "rfc2217://127.0.0.1:4000"},
        {"tty:/dev/ttyUSB0", "tty:/dev/ttyUSB0"},
        {"demo", "demo"},
        {"demo:/srv/pojazdy/golf.json", "demo:/srv/pojazdy/golf.json"},
    };
    for (const auto& [setting, shown] : cases) {
        SCOPED_TRACE(setting);
        globalSettings.portSetting = setting;
        status.show();
        EXPECT_EQ(status.L_PORT->text().toStdString(), shown);
        status.close();
    }
}

// The first click, with the menu hidden, logs nothing. The second logs leaving the menu. The close
// timer then hides the status screen.
TEST_F(StatusResumeTest, StatusCloseButtonLeavesTheMenuWhileItIsOpen) {
    status.show();
    status.B_CLOSE->click();
    menu.setShown(true);
    status.B_CLOSE->click();
    EXPECT_EQ(screenLog(), std::vector<std::string>{"leave FunctionMenu"});
    status.TimerClose->start();
    ASSERT_TRUE(test::waitUntil([&] { return !status.isVisible(); }));
}

TEST_F(StatusResumeTest, ResumeScreenLayoutsCentredOnTheMainScreen) {
    struct Case {
        QSize window;
        QSize client;
        QRect title;
        QRect breakButton;
        int breakFont;
    };
    const Case cases[] = {
        {{800, 600}, {292, 110}, {0, 10, 292, 23}, {76, 70, 140, 30}, 10},
        {{1024, 768}, {373, 140}, {0, 12, 373, 29}, {97, 89, 179, 38}, 12},
        {{1280, 1024}, {467, 176}, {0, 16, 467, 23}, {121, 112, 224, 48}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.width());
        useWindowSize(c.window.width(), c.window.height());
        resume.show();
        EXPECT_EQ(resume.size(), c.client);
        EXPECT_EQ(resume.geometry().center(), program.main.geometry().center());
        EXPECT_EQ(resume.Label1->geometry(), c.title);
        EXPECT_EQ(resume.B_BREAK->geometry(), c.breakButton);
        EXPECT_EQ(resume.B_BREAK->font().pixelSize(), fontPixels(c.breakFont));
        resume.markResumedAndClose();
    }
}

// The four fakes are shown in one order and restarted in another. Readiness, which is not shown,
// is not restarted.
TEST_F(StatusResumeTest, ResumeScreenClosesOnlyWhenResumedThenRestartsTheOpenScreens) {
    showResume();
    EXPECT_TRUE(resume.visibleFlag());
    EXPECT_EQ(resume.attempts(), 1u);
    EXPECT_EQ(program.messages.requests.size(), 1u) << "it started a run: no interface here";
    resume.close();
    EXPECT_TRUE(resume.isVisible()) << "neither the keyboard nor the system menu closes it";

    for (Role open :
         {Role::SingleReading, Role::FaultCodes, Role::MeasuringBlocks4, Role::Adaptation})
        program.screen<FakeScreen>(open).setShown(true);
    resume.markResumedAndClose();
    EXPECT_FALSE(resume.isVisible());
    EXPECT_FALSE(resume.visibleFlag());
    // Nothing is restarted within 1300 ms. The restarts must come within a further 1000 ms.
    test::runEventLoopFor(1300);
    EXPECT_TRUE(screenLog().empty()) << "the unit gets 1500 ms first";
    ASSERT_TRUE(test::waitUntil([&] { return !screenLog().empty(); }, 1000));
    EXPECT_EQ(screenLog(),
              (std::vector<std::string>{"restart Adaptation", "restart MeasuringBlocks4",
                                        "restart FaultCodes", "restart SingleReading"}));
}

// Breaking off leaves each shown screen, resets the session request to 0, and still has restarted
// nothing after 1700 ms.
TEST_F(StatusResumeTest, BreakingOffClosesEveryScreenAndRestartsNothing) {
    showResume();
    menu.setShown(true);
    program.screen<FakeScreen>(Role::FaultCodes).setShown(true);
    resume.B_BREAK->click();
    EXPECT_FALSE(resume.isVisible());
    EXPECT_TRUE(resume.broken());
    EXPECT_EQ(program.context.session().request, 0);
    EXPECT_EQ(screenLog(), (std::vector<std::string>{"leave FunctionMenu", "leave FaultCodes"}));
    test::runEventLoopFor(1700);
    EXPECT_EQ(screenLog().size(), 2u);
}

// Each text in the loop must appear in turn. After three dots the line returns to plain text.
TEST_F(StatusResumeTest, ResumeLineAnimatesItsDots) {
    showResume();
    // Each line stays long beside the 5 ms checks, and a loaded machine may
    // stall the event loop for a while.
    resume.Timer->setInterval(100);
    resume.Timer->start();
    for (const char* line : {"Wznawianie połączenia .", "Wznawianie połączenia ..",
                             "Wznawianie połączenia ...", "Wznawianie połączenia"})
        EXPECT_TRUE(
            test::waitUntil([&] { return resume.L_PROBA->text().toStdString() == line; }, 5000))
            << line;
    resume.markResumedAndClose();
}

}  // namespace
}  // namespace hd
