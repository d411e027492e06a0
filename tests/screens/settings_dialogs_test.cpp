// The connection-way and window-size dialogs in the whole program: opened
// from the options menu, what they offer, and what "Ok" and "Anuluj" change in
// the settings, the configuration file, the screen pictures and the main
// screen.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QEvent>
#include <QLabel>
#include <QWindow>

#include "app/connection_way_dialog.h"
#include "app/options_menu.h"
#include "app/window_size_dialog.h"
#include "screen_program.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

using test::ProgramSetup;
using test::ScreenProgram;
using test::waitUntil;

// The program with a dialog opened as the options menu opens it.
template <class Dialog>
class DialogProgram : public ScreenProgram {
public:
    DialogProgram(ScreenRole role, const ProgramSetup& setup)
        : ScreenProgram(setup), dialog(screen<Dialog>(role)) {}

    // Through "Opcje" and the menu entry; the dialog shows once the menu has closed.
    bool openFromMenu(ShapeButton* TForm_Opcje::*entry) {
        main().B_OPCJE->click();
        auto& menu = screen<TForm_Opcje>(ScreenRole::OptionsMenu);
        (menu.*entry)->click();
        return !menu.isVisible() && !dialog.isVisible() &&
               waitUntil([&] { return dialog.isVisible(); }) &&
               dialog.windowModality() == Qt::ApplicationModal;
    }
    Dialog& dialog;
};

struct ConnectionWayProgram : DialogProgram<TForm_SposobPolacz> {
    explicit ConnectionWayProgram(const std::string& way)
        : DialogProgram(ScreenRole::ConnectionWay, {.connectionWay = way}) {
        EXPECT_TRUE(openFromMenu(&TForm_Opcje::B_SPOSOB));
    }
    std::string config() const { return folder.read("harmodyne.ini"); }
};

TEST(ConnectionWayDialogTest, OkAppliesTheChosenWayAndWritesItAtOnce) {
    const struct {
        std::string configured;
        int shownItem;
        int chosenItem;
        uint8_t method, kLineFirst, attempts;
        std::string written;
    } cases[] = {
        {"CAN i KWP", 2, 0, 0, 1, 5, "Tylko KWP"},
        {"Tylko KWP", 0, 1, 1, 0, 5, "Tylko CAN"},
        {"Tylko CAN", 1, 2, 2, 0, 10, "CAN i KWP"},
        // An unknown way leaves the settings at 0, which selects the first item.
        {"Tylko K", 0, 2, 2, 0, 10, "CAN i KWP"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.configured);
        ConnectionWayProgram program(entry.configured);
        TForm_SposobPolacz& dialog = program.dialog;
        EXPECT_EQ(dialog.RG_POLACZENIE->items(),
                  QStringList({"Tylko KWP", "Tylko CAN", "CAN i KWP"}));
        EXPECT_EQ(dialog.RG_POLACZENIE->itemIndex(), entry.shownItem);

        dialog.RG_POLACZENIE->setItemIndex(entry.chosenItem);
        dialog.B_OK->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(globalSettings.connectionMethod, entry.method);
        EXPECT_EQ(globalSettings.kLineFirst, entry.kLineFirst);
        EXPECT_EQ(globalSettings.maxConnectAttempts, entry.attempts);
        const std::string config = program.config();
        EXPECT_NE(config.find("[Połączenie]\nSposób=" + entry.written + "\nPort="),
                  std::string::npos)
            << config;
        EXPECT_NE(config.find("[Konfiguracja]\nWidth=800\nHeight=600\n"), std::string::npos)
            << "the rest stays as it was";
        EXPECT_TRUE(program.messages.requests.empty());
    }
}

TEST(ConnectionWayDialogTest, AnulujChangesNothing) {
    ConnectionWayProgram program("Tylko CAN");
    const GlobalSettings before = globalSettings;
    const std::string config = program.config();
    program.dialog.RG_POLACZENIE->setItemIndex(0);
    program.dialog.B_ANULUJ->click();
    EXPECT_FALSE(program.dialog.isVisible());
    EXPECT_EQ(globalSettings.connectionMethod, before.connectionMethod);
    EXPECT_EQ(globalSettings.kLineFirst, before.kLineFirst);
    EXPECT_EQ(globalSettings.maxConnectAttempts, before.maxConnectAttempts);
    EXPECT_EQ(program.config(), config);
}

// A way outside the three selects nothing, and "Ok" then keeps everything.
TEST(ConnectionWayDialogTest, UnknownMethodSelectsNothingAndOkKeepsIt) {
    DialogProgram<TForm_SposobPolacz> program(ScreenRole::ConnectionWay, {});
    globalSettings.connectionMethod = 7;
    ASSERT_TRUE(program.openFromMenu(&TForm_Opcje::B_SPOSOB));
    EXPECT_EQ(program.dialog.RG_POLACZENIE->itemIndex(), -1);
    const std::string config = program.folder.read("harmodyne.ini");
    program.dialog.B_OK->click();
    EXPECT_FALSE(program.dialog.isVisible());
    EXPECT_EQ(globalSettings.connectionMethod, 7);
    EXPECT_EQ(program.folder.read("harmodyne.ini"), config);
}

// The choice holds for the run even when the file cannot be written, and
// the user is told. A file without write permission is read-only for root too
// and stays as it is.
TEST(ConnectionWayDialogTest, ConfigurationThatCannotBeWrittenIsReported) {
    ConnectionWayProgram program("CAN i KWP");
    const auto file = program.folder / "harmodyne.ini";
    const std::string stored = program.folder.read("harmodyne.ini");
    ::chmod(file.c_str(), 0444);
    program.dialog.RG_POLACZENIE->setItemIndex(1);
    program.dialog.B_OK->click();
    EXPECT_EQ(globalSettings.connectionMethod, 1);
    EXPECT_EQ(program.folder.read("harmodyne.ini"), stored);
    ASSERT_EQ(program.messages.requests.size(), 1u);
    EXPECT_EQ(program.messages.requests[0].icon, QMessageBox::Critical);
    EXPECT_EQ(program.messages.requests[0].caption, QStringLiteral("Harmodyne"));
    EXPECT_TRUE(program.messages.requests[0].text.endsWith(QString::fromStdString(file.string()) +
                                                           QStringLiteral("\n(brak uprawnień)")))
        << program.messages.requests[0].text.toStdString();
}

// Written over, a configuration file that could not be read would keep only
// "Sposób": it is left as it is, and the user is told which file and why.
TEST(ConnectionWayDialogTest, ConfigurationThatCannotBeReadIsLeftAsItIs) {
    ConnectionWayProgram program("CAN i KWP");
    const auto file = program.folder / "harmodyne.ini";
    const std::uintmax_t tooLarge = 100u << 20;
    std::filesystem::resize_file(file, tooLarge);
    program.dialog.RG_POLACZENIE->setItemIndex(1);
    program.dialog.B_OK->click();
    EXPECT_EQ(globalSettings.connectionMethod, 1);
    EXPECT_EQ(std::filesystem::file_size(file), tooLarge);
    ASSERT_EQ(program.messages.requests.size(), 1u);
    EXPECT_EQ(program.messages.requests[0].text.toStdString(),
              "Nie udało się zapisać sposobu połączenia w pliku konfiguracji. Wybór obowiązuje do "
              "końca pracy programu.\n\nPliku nie udało się odczytać, więc pozostał bez zmian:\n" +
                  file.string());
}

// The text of a label each time it is drawn.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) texts << label_->text();
        return false;
    }
    QStringList texts;

private:
    QLabel* label_;
};

struct WindowSizeProgram : DialogProgram<TForm_WielkoscOkna> {
    WindowSizeProgram(QSize display, QSize window)
        : DialogProgram(ScreenRole::WindowSize, {.window = window, .display = display}) {
        EXPECT_TRUE(openFromMenu(&TForm_Opcje::B_WIELKOSC));
    }
    QSize windowSize() const { return {globalSettings.windowWidth, globalSettings.windowHeight}; }
    // The main screen's background comes from the library of the size.
    int backgroundWidth() const { return main().Tlo->picture().width(); }
};

TEST(WindowSizeDialogTest, ItemsByDisplaySize) {
    const QStringList wide{"Małe (800x600)", "Średnie (1024x768)", "Duże (1280x1024)"};
    const QStringList medium{"Średnie (800x600)", "Duże (1024x768)"};
    const struct {
        QSize display;
        QSize window;
        QStringList items;
        int selected;
    } cases[] = {
        {{1920, 1200}, {800, 600}, wide, 0},
        {{1280, 1024}, {1280, 1024}, wide, 2},
        {{1280, 960}, {1024, 768}, wide.first(2), 1},
        {{1280, 800}, {1024, 768}, medium, 1},
        {{1024, 768}, {800, 600}, medium, 0},
        {{1024, 768}, {1024, 768}, medium, 1},
        {{1000, 700}, {800, 600}, {}, -1},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.display.width());
        WindowSizeProgram program(entry.display, entry.window);
        EXPECT_EQ(program.dialog.RadioGroup->items(), entry.items);
        EXPECT_EQ(program.dialog.RadioGroup->itemIndex(), entry.selected);
    }
}

TEST(WindowSizeDialogTest, OkSwitchesSizeLibraryAndFullScreen) {
    const struct {
        QSize display;
        QSize window;
        int item;
        QSize chosen;
        bool fullScreen;
    } cases[] = {
        {{1920, 1200}, {800, 600}, 1, {1024, 768}, false},
        {{1920, 1200}, {800, 600}, 2, {1280, 1024}, false},
        {{1280, 1024}, {800, 600}, 2, {1280, 1024}, true},
        {{1024, 768}, {800, 600}, 1, {1024, 768}, true},
        {{1280, 1024}, {1024, 768}, 0, {800, 600}, false},
        // Without items only the full-screen state and the layout follow.
        {{800, 600}, {800, 600}, -1, {800, 600}, true},
        {{1000, 700}, {800, 600}, -1, {800, 600}, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(testing::Message() << entry.display.width() << " item " << entry.item);
        WindowSizeProgram program(entry.display, entry.window);
        program.dialog.RadioGroup->setItemIndex(entry.item);
        program.dialog.B_OK->click();
        EXPECT_FALSE(program.dialog.isVisible());
        EXPECT_EQ(program.dialog.windowTitle(), QStringLiteral(" Rozmiar okna programu"));
        EXPECT_EQ(program.windowSize(), entry.chosen);
        EXPECT_EQ(program.main().size(), entry.chosen) << "laid out again";
        EXPECT_EQ(program.backgroundWidth(), entry.chosen.width());
        EXPECT_EQ(screenPicture(slot::kMainBackground).width(), entry.chosen.width());
        EXPECT_EQ(program.main().isFullScreen(), entry.fullScreen);
        EXPECT_TRUE(program.messages.requests.empty());
    }
}

// The borderless dialog has no title bar: the wait shows in its heading, drawn
// before the switch begins.
TEST(WindowSizeDialogTest, HeadingAsksToWaitDuringTheSwitch) {
    WindowSizeProgram program({1920, 1200}, {800, 600});
    EXPECT_EQ(program.dialog.Label1->text().toStdString(), "Rozmiar okna programu");
    // The heading is painted at once only in a window the platform has exposed,
    // which on a loaded machine can come a little after the dialog shows; the
    // paints before the click do not count.
    ASSERT_TRUE(waitUntil([&] {
        const QWindow* window = program.dialog.window()->windowHandle();
        return window && window->isExposed();
    }));
    PaintedTexts painted(program.dialog.Label1);
    program.dialog.RadioGroup->setItemIndex(1);
    program.dialog.B_OK->click();
    EXPECT_EQ(painted.texts.value(0).toStdString(), "Proszę czekać ...");
    EXPECT_EQ(program.dialog.Label1->text().toStdString(), " Rozmiar okna programu");
}

TEST(WindowSizeDialogTest, SmallerSizeAfterTheDisplaysOwnEndsFullScreen) {
    WindowSizeProgram program({1024, 768}, {800, 600});
    program.dialog.RadioGroup->setItemIndex(1);
    program.dialog.B_OK->click();
    ASSERT_TRUE(program.main().isFullScreen());

    ASSERT_TRUE(program.openFromMenu(&TForm_Opcje::B_WIELKOSC));
    EXPECT_EQ(program.dialog.RadioGroup->itemIndex(), 1);
    program.dialog.RadioGroup->setItemIndex(0);
    program.dialog.B_OK->click();
    EXPECT_FALSE(program.main().isFullScreen());
    EXPECT_EQ(program.main().size(), QSize(800, 600));
    EXPECT_EQ(program.backgroundWidth(), 800);
}

TEST(WindowSizeDialogTest, AnulujChangesNothing) {
    WindowSizeProgram program({1920, 1200}, {800, 600});
    program.dialog.RadioGroup->setItemIndex(2);
    program.dialog.B_ANULUJ->click();
    EXPECT_FALSE(program.dialog.isVisible());
    EXPECT_EQ(program.windowSize(), QSize(800, 600));
    EXPECT_EQ(program.main().size(), QSize(800, 600));
    EXPECT_EQ(program.backgroundWidth(), 800);
}

// Without the pictures of the chosen size the program cannot go on: it says so
// and ends, keeping the size that works for the next start.
TEST(WindowSizeDialogTest, MissingLibraryEndsTheProgram) {
    WindowSizeProgram program({1920, 1200}, {800, 600});
    std::filesystem::remove(program.folder / "libRes1024.so");
    program.dialog.RadioGroup->setItemIndex(1);
    program.dialog.B_OK->click();
    ASSERT_EQ(program.messages.requests.size(), 1u);
    EXPECT_EQ(
        program.messages.requests[0].text,
        QStringLiteral("Nie udało się załadować jednej z potrzebnych bibliotek graficznych!"));
    EXPECT_FALSE(program.dialog.isVisible());
    EXPECT_FALSE(program.main().isVisible());
    EXPECT_NE(program.folder.read("harmodyne.ini").find("Width=800\nHeight=600"),
              std::string::npos);
}

}  // namespace
}  // namespace hd
