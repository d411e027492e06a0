// The options menu with stand-ins for the dialogs it opens and for the
// printout: which dialog each entry opens, printing a saved report file again,
// and where the menu lies at the three window sizes; and a report file that
// cannot be opened, in the whole program.

#include <gtest/gtest.h>

#include <QApplication>
#include <optional>

#include "app/options_menu.h"
#include "config/file_locations.h"
#include "screen_program.h"
#include "shell/file_dialog.h"
#include "shell/layout.h"
#include "support/fake_screens.h"
#include "support/temp_folder.h"

namespace hd {
namespace {

using test::DispatchHarness;
using test::screenLog;
using Role = ScreenRole;

// Each role gets its own fake type, so every dialog the menu can open is a distinct screen.
// startOpenTimer only records "open" instead of showing anything, and the tests expect log entries
// such as "open ConnectionWay".
template <Role role>
class FakeDialog : public test::Fake<TimedDialogTarget> {
public:
    FakeDialog() : Fake(role) {}
    void startOpenTimer() override { record("open"); }
};

// Keeps every path it is asked to preview and answers with opens. Setting opens to false makes a
// report file seem unopenable without touching the disk.
class FakePrintout : public QWidget, public PrintoutTarget {
public:
    bool previewReportFile(const QString& path) override {
        previewed.push_back(path);
        return opens;
    }
    bool opens = true;
    QStringList previewed;
};

// The menu here is real and the three dialogs are fakes. No Printout role is registered, which is
// the setup the disabled-printing test relies on.
constexpr ScreenEntry kWithoutPrintout[] = {
    {Role::OptionsMenu, test::create<TForm_Opcje>},
    {Role::HeaderLines, test::create<FakeDialog<Role::HeaderLines>>},
    {Role::ConnectionWay, test::create<FakeDialog<Role::ConnectionWay>>},
    {Role::WindowSize, test::create<FakeDialog<Role::WindowSize>>},
};
// Copies the first list's entries by index, so their order there matters, then adds the fake
// printout.
constexpr ScreenEntry kWithPrintout[] = {
    kWithoutPrintout[0],
    kWithoutPrintout[1],
    kWithoutPrintout[2],
    kWithoutPrintout[3],
    {Role::Printout, test::create<FakePrintout>},
};

class OptionsMenuTest : public ::testing::Test {
protected:
    // menu is bound after program is built, which depends on the member order folder, program,
    // menu. File locations point into the temp folder, and the 800x600 layout is applied before
    // any test opens the menu.
    explicit OptionsMenuTest(std::span<const ScreenEntry> screens = kWithPrintout)
        : program(screens), menu(program.screen<TForm_Opcje>(Role::OptionsMenu)) {
        setFileLocations(
            FileLocations(folder / "harmodyne", true, {folder / "cfg", folder / "dat"}));
        globalSettings.windowWidth = 800;
        globalSettings.windowHeight = 600;
        program.main.applyLayout();
    }
    // Clears the file locations so no later test keeps paths into this fixture's folder.
    ~OptionsMenuTest() override { setFileLocations({}); }

    // Opens the menu through the main screen's Opcje button and checks that it is
    // application-modal. The log is then cleared so that only what the next click records is
    // compared.
    void openMenu() {
        program.main.B_OPCJE->click();
        ASSERT_TRUE(menu.isVisible());
        EXPECT_EQ(menu.windowModality(), Qt::ApplicationModal);
        screenLog().clear();
    }
    FakePrintout& printout() { return program.screen<FakePrintout>(Role::Printout); }

    test::TempFolder folder;
    DispatchHarness program;
    TForm_Opcje& menu;
};

TEST_F(OptionsMenuTest, EntriesOpenTheirDialogAndCloseTheMenu) {
    const struct {
        ShapeButton* TForm_Opcje::*button;
        std::vector<std::string> opened;
    } cases[] = {
        {&TForm_Opcje::B_SPOSOB, {"open ConnectionWay"}},
        {&TForm_Opcje::B_KONFIG, {"open HeaderLines"}},
        {&TForm_Opcje::B_WIELKOSC, {"open WindowSize"}},
        {&TForm_Opcje::B_WYJDZ, {}},
    };
    // The menu is reopened for every case, because each entry is expected to close it. B_WYJDZ
    // opens nothing, and no case may show a message.
    for (const auto& entry : cases) {
        openMenu();
        (menu.*entry.button)->click();
        EXPECT_EQ(screenLog(), entry.opened) << (menu.*entry.button)->text().toStdString();
        EXPECT_FALSE(menu.isVisible());
    }
    EXPECT_TRUE(program.messages.requests.empty());
}

// Buttons fill the menu in equal steps from the top. At 800x600 they start at y 0, 36, 72, 108 and
// 144, so five steps of 36 give the 180-pixel height. The same holds at the other sizes: 5×46=230
// and 5×57=285.
TEST_F(OptionsMenuTest, FiveButtonsStackedAboveOpcjeAtEachSize) {
    const struct {
        QSize window;
        QSize client;
        QPoint offset;  // from the main screen
        int step;
        int font;
    } cases[] = {
        {{800, 600}, {200, 180}, {439, 331}, 36, 12},
        {{1024, 768}, {256, 230}, {561, 424}, 46, 15},
        {{1280, 1024}, {320, 285}, {702, 32 + 533}, 57, 19},
    };
    for (const auto& size : cases) {
        globalSettings.windowWidth = size.window.width();
        globalSettings.windowHeight = size.window.height();
        program.main.applyLayout();
        openMenu();
        EXPECT_EQ(menu.size(), size.client);
        EXPECT_EQ(menu.pos() - program.main.pos(), size.offset);
        const QRect menuArea(menu.pos() - program.main.pos(), menu.size());
        // Both edges are in main-screen coordinates, so the menu must end above the top of the
        // Opcje button.
        EXPECT_LT(menuArea.bottom(), program.main.B_OPCJE->mapTo(&program.main, QPoint()).y())
            << "above \"Opcje\"";
        int top = 0;
        for (const ShapeButton* button :
             {menu.B_SPOSOB, menu.B_KONFIG, menu.B_DRUKUJ, menu.B_WIELKOSC, menu.B_WYJDZ}) {
            EXPECT_EQ(button->geometry(), QRect(0, top, size.client.width(), size.step))
                << button->objectName().toStdString();
            EXPECT_EQ(button->font().pixelSize(), fontPixels(size.font));
            top += size.step;
        }
        menu.close();
    }
}

// Covers three cases: the dialog cancelled, a file that previews, and a file the printout refuses.
// Every case checks the open request, whose folder is Wydruki under the temp folder.
TEST_F(OptionsMenuTest, PrintingFromAFile) {
    const QString chosen = QString::fromStdString((folder / "Wydruki" / "a.dts").string());
    const struct {
        const char* name;
        QString answer;
        bool opens;
        QStringList previewed;
        bool errorShown;
    } cases[] = {
        {"cancelled", {}, true, {}, false},
        {"opened", chosen, true, {chosen}, false},
        {"cannot be opened", chosen, false, {chosen}, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::optional<FileDialogRequest> asked;
        // The override lasts for one iteration only. It keeps the request so it can be checked
        // after the click and returns this case's answer.
        FileDialogOverride dialog([&](const FileDialogRequest& request) {
            asked = request;
            return entry.answer;
        });
        // The fixture and its fake are shared by all three cases, so their state is reset before
        // each one.
        printout().opens = entry.opens;
        printout().previewed.clear();
        program.messages.requests.clear();
        openMenu();
        ASSERT_TRUE(menu.B_DRUKUJ->isEnabled());
        menu.B_DRUKUJ->click();

        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->kind, FileDialogRequest::Kind::Open);
        EXPECT_EQ(asked->filter, QStringLiteral("pliki wydruków (*.dts)"));
        EXPECT_EQ(asked->defaultSuffix, QStringLiteral("dts"));
        EXPECT_EQ(asked->folder, QString::fromStdString((folder / "Wydruki").string()));
        EXPECT_EQ(printout().previewed, entry.previewed);
        EXPECT_FALSE(menu.isVisible());
        ASSERT_EQ(program.messages.requests.size(), entry.errorShown ? 1u : 0u);
        // Only the refusing case goes on to check the critical message, which must name the chosen
        // file.
        if (!entry.errorShown) continue;
        const MessageRequest& error = program.messages.requests.front();
        EXPECT_EQ(error.caption, QStringLiteral("Harmodyne"));
        EXPECT_EQ(error.icon, QMessageBox::Critical);
        EXPECT_TRUE(error.text.contains(chosen)) << error.text.toStdString();
    }
}

class OptionsMenuWithoutPrintoutTest : public OptionsMenuTest {
protected:
    // Registers no Printout screen, so the same menu is built without anything to print to.
    OptionsMenuWithoutPrintoutTest() : OptionsMenuTest(kWithoutPrintout) {}
};

// With no printout screen, printingAvailable stays 0 and B_DRUKUJ alone is disabled.
TEST_F(OptionsMenuWithoutPrintoutTest, PrintingFromAFileIsDisabled) {
    EXPECT_EQ(globalSettings.printingAvailable, 0);
    openMenu();
    EXPECT_FALSE(menu.B_DRUKUJ->isEnabled());
    for (const ShapeButton* other : {menu.B_SPOSOB, menu.B_KONFIG, menu.B_WIELKOSC, menu.B_WYJDZ})
        EXPECT_TRUE(other->isEnabled()) << other->objectName().toStdString();
}

// The program's own printout: a report file that is not there is named in the
// message, and nothing is previewed.
TEST(OptionsMenuProgramTest, ReportFileThatCannotBeOpened) {
    // The whole program with its real printout, so printing starts out available.
    test::ScreenProgram program;
    ASSERT_EQ(globalSettings.printingAvailable, 1);
    const QString missing = QString::fromStdString((program.folder / "brak.dts").string());
    FileDialogOverride dialog([&](const FileDialogRequest&) { return missing; });
    program.main().B_OPCJE->click();
    auto& menu = program.screen<TForm_Opcje>(Role::OptionsMenu);
    ASSERT_TRUE(menu.B_DRUKUJ->isEnabled());
    menu.B_DRUKUJ->click();
    EXPECT_FALSE(menu.isVisible());
    ASSERT_EQ(program.messages.requests.size(), 1u);
    EXPECT_EQ(program.messages.requests[0].text,
              QStringLiteral("Nie można otworzyć pliku wydruku:\n") + missing);
    // Runs the event loop for 50 ms so any window shown late can appear. The check then requires
    // that only the main screen is visible.
    test::runEventLoopFor(50);
    for (const QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window != &program.main())
            << window->objectName().toStdString();
}

}  // namespace
}  // namespace hd
