/*
 * Starts the whole program from a temporary program folder and checks start-up, the saving of the
 * window size on close, the reporting of configuration and library failures, and the main form's
 * layout and behaviour. TestProgram builds the folder, resets the shared global settings, points
 * the file locations at it and links in the screen libraries. start() then makes a new Shell with
 * a display size and an optional port and runs it. Results are read back through globalSettings,
 * the form's widgets, the configuration file's text and the message requests collected by the
 * recorder.
 */
#include "app/shell.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "config/file_locations.h"
#include "config/global_settings.h"
#include "config/window_sizes.h"
#include "shell/main_form.h"
#include "shell/screen_library.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

namespace hd {
namespace {

// Built links every size's library from the build folder. None leaves the folder without
// libraries. WithoutCreateFunction links only the broken library, under the 800 name.
enum class Libraries { Built, None, WithoutCreateFunction };

// A program folder with the screen resource libraries and a configuration
// file, and the start of the program from it.
class TestProgram {
public:
    // globalSettings is shared by every test, so it is reset first; the file locations then place
    // the program and its cfg and dat folders inside the temporary folder.
    explicit TestProgram(std::string_view config = {}, Libraries libraries = Libraries::Built) {
        globalSettings = {};
        setFileLocations(
            FileLocations(folder / "harmodyne", true, {folder / "cfg", folder / "dat"}));
        // An empty text writes no file, so the program starts with no configuration at all.
        if (!config.empty()) folder.write("harmodyne.ini", config);
        for (const WindowSize& size : kWindowSizes) {
            const std::string name = "lib" + std::string(size.libraryName) + ".so";
            if (libraries == Libraries::Built)
                std::filesystem::create_symlink(std::filesystem::path(HARMODYNE_BIN_DIR) / name,
                                                folder / name);
        }
        if (libraries == Libraries::WithoutCreateFunction)
            std::filesystem::create_symlink(BROKEN_LIBRARY, folder / "libRes800.so");
    }

    // Each call makes a new Shell, so a test can start the program again after closing it; the
    // default 1920 x 1200 display allows every window size.
    bool start(QSize display = {1920, 1200}, std::optional<std::string> port = {}) {
        shell = std::make_unique<Shell>(ShellOptions{display, std::move(port)});
        return shell->start();
    }
    // Valid only after start() returned true, because mainForm() is null after a failed start.
    TForm1& form() const { return *shell->mainForm(); }
    std::string config() const { return folder.read("harmodyne.ini"); }

    // Members are destroyed in reverse order, so the shell goes first while the recorder and the
    // temporary folder still exist.
    test::TempFolder folder;
    test::MessageRecorder messages;
    std::unique_ptr<Shell> shell;
};

TEST(StartUpTest, WithoutConfigurationUsesDefaultsAndWritesTheSizeOnClose) {
    TestProgram program;
    ASSERT_TRUE(program.start());
    EXPECT_TRUE(program.form().isVisible());
    EXPECT_EQ(program.form().size(), QSize(800, 600));
    EXPECT_EQ(globalSettings.windowWidth, 800);
    EXPECT_EQ(globalSettings.windowHeight, 600);
    EXPECT_EQ(globalSettings.connectionMethod, 2) << "CAN i KWP";
    EXPECT_EQ(globalSettings.kLineFirst, 0);
    EXPECT_EQ(globalSettings.maxConnectAttempts, 10);
    EXPECT_EQ(globalSettings.portSetting, "usb");
    EXPECT_EQ(globalSettings.printingAvailable, 1) << "a PDF file needs no printer";
    // Starting reads the configuration but does not write it; the size is written only when the
    // window closes.
    EXPECT_EQ(program.config(), "");

    // Koniec closes the window, and closing writes the chosen size and unloads the screen library.
    program.form().B_KONIEC->click();
    EXPECT_FALSE(program.form().isVisible());
    EXPECT_EQ(program.config(), "[Konfiguracja]\nWidth=800\nHeight=600\n");
    EXPECT_FALSE(screenLibrary().isLoaded());
    EXPECT_TRUE(program.messages.requests.empty());
}

// A window manager may not honour the fixed size; the size kept is the one
// the program chose, so the next start takes it again.
TEST(StartUpTest, KeepsTheChosenSizeWhateverTheWindowWasGiven) {
    const std::string config = "[Konfiguracja]\nWidth=1024\nHeight=768\n";
    TestProgram program(config);
    ASSERT_TRUE(program.start());
    // The form has a fixed size, so its limits are lifted first; otherwise this resize, like one
    // from a window manager that ignores the limits, would not take effect.
    program.form().setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    program.form().resize(1030, 790);
    ASSERT_EQ(program.form().size(), QSize(1030, 790));
    program.form().close();
    // Closing writes 1024 x 768 again, not the 1030 x 790 the window had, so the file is
    // unchanged.
    EXPECT_EQ(program.config(), config);

    ASSERT_TRUE(program.start());
    EXPECT_EQ(program.form().size(), QSize(1024, 768));
    EXPECT_TRUE(program.messages.requests.empty());
}

TEST(StartUpTest, LargerSizeThanTheDisplayFallsBackTo800x600) {
    const std::string config =
        "[Konfiguracja]\nWidth=1280\nHeight=1024\n\n"
        "[Połączenie]\nSposób=Tylko KWP\nPort=tty:/dev/ttyUSB0\n\n"
        "[Nagłówek]\nL1=Zakład Łódź\n";
    TestProgram program(config);
    // 1280 x 1024 does not fit a 1024 x 768 display, so the window falls back to 800 x 600, while
    // the connection settings still come from the file.
    ASSERT_TRUE(program.start({1024, 768}));
    EXPECT_EQ(program.form().size(), QSize(800, 600));
    EXPECT_EQ(globalSettings.connectionMethod, 0);
    EXPECT_EQ(globalSettings.kLineFirst, 1);
    EXPECT_EQ(globalSettings.maxConnectAttempts, 5);
    EXPECT_EQ(globalSettings.portSetting, "tty:/dev/ttyUSB0");

    program.form().close();
    std::string expected = config;
    // Only the size lines change on close. 22 is the length of the two old lines with the newline
    // between them, 10 + 1 + 11 characters, and every other section stays as written.
    expected.replace(expected.find("Width=1280\nHeight=1024"), 22, "Width=800\nHeight=600");
    EXPECT_EQ(program.config(), expected);
}

TEST(StartUpTest, UnknownConnectionWayLeavesTheSettingsAtZero) {
    // The reset in TestProgram left all three settings at zero, and an unknown way does not change
    // them.
    TestProgram program("[Połączenie]\nSposób=Bluetooth\n");
    ASSERT_TRUE(program.start());
    EXPECT_EQ(globalSettings.connectionMethod, 0);
    EXPECT_EQ(globalSettings.kLineFirst, 0);
    EXPECT_EQ(globalSettings.maxConnectAttempts, 0);
}

TEST(StartUpTest, PortOptionOverridesTheSettingForOneRun) {
    const std::string config = "[Połączenie]\nPort=tty:/dev/ttyUSB0\n";
    TestProgram program(config);
    ASSERT_TRUE(program.start({1920, 1200}, "demo"));
    EXPECT_EQ(globalSettings.portSetting, "demo");
    program.form().close();
    // The port given for this run is not written back. The file only gains the size section, after
    // a blank line, because it had no such section.
    EXPECT_EQ(program.config(), config + "\n[Konfiguracja]\nWidth=800\nHeight=600\n");
}

// A configuration file that is there but cannot be read would lose its other
// keys, and one that cannot be written keeps the old size: the end of the
// program leaves either as it is and says so.
TEST(StartUpTest, WindowSizeThatCannotBeSavedIsReported) {
    // Each makes the file and returns the one that the size would be written to.
    const auto tooLarge = [](const test::TempFolder& folder) {
        // 100u << 20 is 104857600 bytes, 100 MiB, which makes this configuration file one that
        // cannot be read.
        const auto file = folder.write("harmodyne.ini", "[Połączenie]\nPort=tty:/dev/ttyUSB0\n");
        std::filesystem::resize_file(file, 100u << 20);
        return file;
    };
    // An installed copy whose user configuration folder cannot be made.
    const auto unwritable = [](const test::TempFolder& folder) {
        // A regular file named cfg sits where the user configuration folder would have to be made,
        // so the configuration file inside it cannot be written.
        folder.write("cfg", "a file where the folder should be");
        setFileLocations(
            FileLocations(folder / "harmodyne", false, {folder / "cfg", folder / "dat"}));
        return fileLocations().configFile();
    };
    const struct {
        const char* what;
        std::function<std::filesystem::path(const test::TempFolder&)> make;
        std::string reason;
        std::string why;
    } cases[] = {
        {"cannot be read", tooLarge, "Pliku nie udało się odczytać, więc pozostał bez zmian:\n",
         ""},
        {"cannot be written", unwritable, "Nie udało się zapisać pliku:\n",
         "\n(w ścieżce jest plik zamiast folderu)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgram program;
        const auto file = c.make(program.folder);
        // Records the file's type and size. The error_code keeps file_size from throwing when the
        // file does not exist, as in the unwritable case.
        const auto shape = [&] {
            std::error_code missing;
            return std::pair(std::filesystem::status(file).type(),
                             std::filesystem::file_size(file, missing));
        };
        const auto before = shape();
        ASSERT_TRUE(program.start());
        program.form().close();
        // Closing must leave the file exactly as it was, whether it is the 100 MiB file or the
        // missing one.
        EXPECT_EQ(shape(), before);
        // A file that cannot be read was told once at start already.
        ASSERT_FALSE(program.messages.requests.empty());
        // The last message is the one from closing; in the unreadable case the message from start
        // comes before it.
        const MessageRequest& message = program.messages.requests.back();
        EXPECT_EQ(message.caption, kMessageCaption);
        EXPECT_EQ(message.icon, QMessageBox::Critical);
        EXPECT_EQ(message.text.toStdString(),
                  "Nie udało się zapisać wielkości okna programu w pliku konfiguracji.\n\n" +
                      c.reason + file.string() + c.why);
    }
}

// A configuration file that is there but cannot be read is told once, over the
// window, and the program goes on with the defaults; the file stays as it is.
TEST(StartUpTest, ConfigurationThatCannotBeReadIsToldOnceAtStart) {
    using MakeFile = std::function<void(const std::filesystem::path&)>;
    // Each case puts something other than a readable regular file at the configuration path. A
    // plain open of the named pipe for reading would wait for a writer.
    const struct {
        const char* what;
        MakeFile make;
        const char* reason;
    } cases[] = {
        {"a folder", [](const auto& file) { std::filesystem::create_directory(file); },
         "pod tą nazwą jest folder"},
        {"a named pipe, which must not block",
         [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "to nie jest zwykły plik"},
        {"a link to /dev/zero",
         [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); },
         "to nie jest zwykły plik"},
        {"too large",
         [](const auto& file) {
             // Valid content is written first and the file is then extended with zero bytes to 100
             // MiB, so only its size makes it unreadable.
             std::ofstream(file) << "[Konfiguracja]\nWidth=1024\nHeight=768\n";
             std::filesystem::resize_file(file, 100u << 20);
         },
         "plik jest za duży"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgram program;
        const auto file = program.folder / "harmodyne.ini";
        c.make(file);
        // symlink_status records the kind of the entry itself, so the link is checked as a link
        // and not as the /dev/zero it points to.
        const auto type = std::filesystem::symlink_status(file).type();
        ASSERT_TRUE(program.start());
        EXPECT_TRUE(program.form().isVisible());
        EXPECT_EQ(program.form().size(), QSize(800, 600)) << "the defaults";
        ASSERT_EQ(program.messages.requests.size(), 1u);
        const MessageRequest& message = program.messages.requests.front();
        EXPECT_EQ(message.caption, kMessageCaption);
        EXPECT_EQ(message.icon, QMessageBox::Warning);
        EXPECT_EQ(message.text.toStdString(),
                  "Nie udało się odczytać pliku konfiguracji (" + std::string(c.reason) + "):\n" +
                      file.string() +
                      "\nProgram używa ustawień domyślnych, a plik pozostaje bez zmian.");
        // Ending the program first makes sure that anything done on exit has happened before the
        // entry's kind is checked.
        program.shell.reset();
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), type);
    }
}

TEST(StartUpTest, StopsWithTheMessageOfTheFailure) {
    struct Case {
        const char* what;
        QSize display;
        const char* config;
        Libraries libraries;
        QString caption;
        QString text;
    };
    // The cases fail at different start-up checks: the display size, the configured window size,
    // the loading of the libraries, and the create function of the 800 library.
    const Case cases[] = {
        {"display below 800 x 600",
         {1024, 599},
         "",
         Libraries::Built,
         "Błąd. Nieprawidłowa rozdzielczość ekranu!",
         "Program nie obsługuje aktualnej rozdzielczości ekranu!"},
        {"1024 x 600",
         {1920, 1200},
         "[Konfiguracja]\nWidth=1024\nHeight=600\n",
         Libraries::Built,
         "Błąd. Nieprawidłowa wielkość okna programu!",
         "Wielkość okna programu została ustawiona na niestandardowe wartości!"},
        {"library missing",
         {1920, 1200},
         "",
         Libraries::None,
         "Harmodyne",
         "Nie udało się załadować jednej z potrzebnych bibliotek graficznych!"},
        {"create function missing",
         {1920, 1200},
         "",
         Libraries::WithoutCreateFunction,
         "Harmodyne",
         "Błąd odczytu danych z biblioteki (800)!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgram program(c.config, c.libraries);
        // A failed start creates no main form and shows one critical message with only an OK
        // button. The configuration text stays as the case wrote it.
        EXPECT_FALSE(program.start(c.display));
        EXPECT_EQ(program.shell->mainForm(), nullptr);
        ASSERT_EQ(program.messages.requests.size(), 1u);
        const MessageRequest& message = program.messages.requests.front();
        EXPECT_EQ(message.caption.toStdString(), c.caption.toStdString());
        EXPECT_EQ(message.text.toStdString(), c.text.toStdString());
        EXPECT_EQ(message.icon, QMessageBox::Critical);
        EXPECT_EQ(message.buttons, QMessageBox::Ok);
        EXPECT_EQ(program.config(), c.config) << "the configuration stays as it was";
    }
}

// The 1280 x 1024 window holds a 1280 x 960 panel, placed 32 pixels down, which is (1024 - 960) /
// 2. At the other sizes the panel fills the window.
TEST(MainFormTest, IsLaidOutForEachWindowSize) {
    struct Case {
        const char* config;
        QSize client;
        QRect panel;
        QRect szybkie;
        // Points times 96 / 72, rounded to the nearest pixel: 35 points give 46.7, so 47, and 23
        // points give 30.7, so 31.
        int largeFont;
        QRect koniec;
        int smallFont;
    };
    // Font sizes in pixels: 28, 35, 44 and 18, 23, 28 points at 96 dots per inch.
    const Case cases[] = {
        {"", {800, 600}, {0, 0, 800, 600}, {62, 193, 323, 108}, 37, {624, 528, 150, 50}, 24},
        {"[Konfiguracja]\nWidth=1024\nHeight=768\n",
         {1024, 768},
         {0, 0, 1024, 768},
         {79, 247, 413, 138},
         47,
         {799, 677, 192, 64},
         31},
        {"[Konfiguracja]\nWidth=1280\nHeight=1024\n",
         {1280, 1024},
         {0, 32, 1280, 960},
         {99, 308, 516, 172},
         59,
         {999, 844, 240, 80},
         37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client.width());
        TestProgram program(c.config);
        ASSERT_TRUE(program.start());
        const TForm1& form = program.form();
        EXPECT_EQ(form.size(), c.client);
        EXPECT_EQ(form.Panel->geometry(), c.panel);
        // The background picture fills the panel, starting from the panel's own top-left corner.
        EXPECT_EQ(form.Tlo->geometry(), QRect(QPoint(0, 0), c.panel.size()));
        EXPECT_EQ(form.B_SZYBKIE->geometry(), c.szybkie);
        EXPECT_EQ(form.B_SZYBKIE->font().pixelSize(), c.largeFont);
        EXPECT_EQ(form.B_KONIEC->geometry(), c.koniec);
        EXPECT_EQ(form.B_KONIEC->font().pixelSize(), c.smallFont);
        // The library draws every picture at the size the layout gives it.
        EXPECT_EQ(form.Tlo->picture().size(), c.panel.size());
        // Each button's face picture must match the button's size at every window size.
        for (const ShapeButton* button :
             {form.B_SZYBKIE, form.B_WOLNE, form.B_OPCJE, form.B_POMOC, form.B_KONIEC})
            EXPECT_EQ(button->face().size(), button->size()) << button->objectName().toStdString();
    }
}

TEST(MainFormTest, IsABorderlessBlackScreenWithTheDispatcherTimer) {
    TestProgram program;
    ASSERT_TRUE(program.start());
    const TForm1& form = program.form();
    // The window has no frame, a black background, and button texts with CR LF line breaks.
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(form.B_SZYBKIE->text().toStdString(), "TRANSMISJA\r\nSZYBKA");
    EXPECT_EQ(form.B_WOLNE->text().toStdString(), "KODY\r\nWOLNE");
    EXPECT_EQ(form.B_OPCJE->text().toStdString(), "Opcje");
    EXPECT_EQ(form.B_POMOC->text().toStdString(), "Pomoc");
    EXPECT_EQ(form.B_KONIEC->text().toStdString(), "Koniec");
    EXPECT_EQ(form.B_OPCJE->font().family().toStdString(), "Arial");
    EXPECT_TRUE(form.B_OPCJE->font().bold());

    // The timer is found by its object name and must be the same object as the form's Timer
    // member. It has a 1 ms interval but is not running after start-up.
    const auto* timer = form.findChild<QTimer*>("Timer");
    ASSERT_EQ(timer, form.Timer);
    EXPECT_EQ(timer->interval(), 1);
    EXPECT_FALSE(timer->isActive());
}

TEST(MainFormTest, AButtonWhoseScreenIsNotInTheSetOpensNothing) {
    TestProgram program;
    ASSERT_TRUE(program.start());
    // Pomoc has no screen in the loaded set, so clicking it must open nothing; only the main form
    // stays visible among the top-level widgets.
    program.form().B_POMOC->click();
    int visibleWindows = 0;
    for (const QWidget* window : QApplication::topLevelWidgets())
        visibleWindows += window->isVisible() ? 1 : 0;
    EXPECT_EQ(visibleWindows, 1);
    EXPECT_TRUE(program.form().isVisible());
}

TEST(MainFormTest, DraggingTheBackgroundMovesTheWindow) {
    TestProgram program;
    ASSERT_TRUE(program.start());
    TForm1& form = program.form();
    const QPoint start = form.pos();
    const QPoint grip(200, 120);
    // Sends a mouse event to the background at the grip point plus the offset, with the global
    // position equal to the window's start plus that point. Release events carry no held buttons.
    const auto send = [&](QEvent::Type type, QPoint offset, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(grip + offset), QPointF(start + grip + offset), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(form.Tlo, &event);
    };
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton);
    // Moving by 40, 25 while the button is held moves the window by the same amount.
    send(QEvent::MouseMove, {40, 25}, Qt::NoButton);
    send(QEvent::MouseButtonRelease, {40, 25}, Qt::LeftButton);
    EXPECT_EQ(form.pos(), start + QPoint(40, 25));

    // After the release, a move no longer drags the window.
    send(QEvent::MouseMove, {90, 90}, Qt::NoButton);
    EXPECT_EQ(form.pos(), start + QPoint(40, 25)) << "released: the window stays";
}

}  // namespace
}  // namespace hd
