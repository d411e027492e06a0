#pragma once
// The program started from a folder of its own against the simulated vehicle:
// the screen resource libraries, the data files, a configuration file with the connection way
// and a vehicle profile of the test's own, every message box answered.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/resume_screen.h"
#include "app/shell.h"
#include "app/status_screen.h"
#include "config/file_locations.h"
#include "config/global_settings.h"
#include "config/window_sizes.h"
#include "data/fault_texts.h"
#include "data/label_files.h"
#include "dispatch/session_context.h"
#include "link/port/clock.h"
#include "screens/function_menu.h"
#include "screens/selection_screen.h"
#include "shell/main_form.h"
#include "sim/sim_port_backend.h"
#include "support/demo_profile.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "support/ui_wait.h"

namespace hd::test {

struct ProgramSetup {
    std::string connectionWay = "CAN i KWP";
    QSize window{800, 600};
    QSize display{1920, 1200};
    std::string profile = demoProfileText();
    // Anything else than the profile, e.g. an interface that is not there.
    std::string port = {};
    // The session thread and the simulated vehicle on simulated protocol
    // time, for what takes many protocol seconds (blink codes).
    bool simulatedTime = false;
};

class ScreenProgram {
public:
    // K-line units keep their byte timing at this pace even on a loaded
    // machine (sanitizer builds running tests side by side); HD_TEST_TIME_SCALE
    // sets another.
    static double timeScale() {
        const char* scale = std::getenv("HD_TEST_TIME_SCALE");
        return scale ? std::atof(scale) : 2;
    }

    explicit ScreenProgram(const ProgramSetup& setup = {}) : simulatedTime(setup.simulatedTime) {
        globalSettings = {};
        clock::setScale(timeScale());
        if (simulatedTime) clock::useSimulatedTime(true);
        setFileLocations(
            FileLocations(folder / "harmodyne", true, {folder / "cfg", folder / "dat"}));
        const std::filesystem::path bin(HARMODYNE_BIN_DIR);
        for (const WindowSize& size : kWindowSizes) {
            const std::string library = "lib" + std::string(size.libraryName) + ".so";
            std::filesystem::create_symlink(bin / library, folder / library);
        }
        for (std::string_view data : {kFaultTextsFile, kObdFaultTextsFile, kSlowCodeTextsFile,
                                      kParam37TextsFile, kLabelFolder})
            std::filesystem::create_symlink(bin / data, folder / data);
        const std::string port =
            setup.port.empty() ? "demo:" + folder.write("vehicle.json", setup.profile).string()
                               : setup.port;
        folder.write("harmodyne.ini",
                     "[Konfiguracja]\nWidth=" + std::to_string(setup.window.width()) +
                         "\nHeight=" + std::to_string(setup.window.height()) +
                         "\n\n[Połączenie]\nSposób=" + setup.connectionWay + "\nPort=" + port +
                         "\n");
        shell = std::make_unique<Shell>(ShellOptions{setup.display, {}});
        started = shell->start();
    }
    ~ScreenProgram() {
        shell.reset();
        if (simulatedTime) {
            // The simulated vehicle is kept for later openings: its threads take
            // part in simulated time until it goes.
            sim::forgetDemoInterfaces();
            clock::useSimulatedTime(false);
        }
        clock::setScale(1);
    }

    TForm1& main() const { return *shell->mainForm(); }
    SessionContext& context() const { return *shell->session(); }
    const ScreenSet& screens() const { return shell->screens(); }
    template <class Screen>
    Screen& screen(ScreenRole role) const {
        return *dynamic_cast<Screen*>(shell->screens().find(role));
    }
    TForm_Fast& selection() const { return screen<TForm_Fast>(ScreenRole::ControlUnitSelection); }
    TForm_Polacz& menu() const { return screen<TForm_Polacz>(ScreenRole::FunctionMenu); }
    TForm_Status& status() const { return screen<TForm_Status>(ScreenRole::ConnectionStatus); }
    TForm_Wznawianie& resume() const { return screen<TForm_Wznawianie>(ScreenRole::Resume); }

    // From the main screen to the selection screen.
    void openSelection() const { main().B_SZYBKIE->click(); }
    // From the main screen to the function menu of the unit at `address`,
    // until its identification is in.
    bool connectTo(const char* address) const {
        openSelection();
        selection().E_ADRES->setText(QString::fromLatin1(address));
        selection().B_POLACZ2->click();
        return waitForIdentification();
    }
    // Until the unit's identification is in the menu.
    bool waitForIdentification() const {
        return waitUntil([&] { return !menu().P_IDENT->text().isEmpty(); });
    }
    // Presses a function button of the menu once the unit has enabled it: it
    // opens `screen` modally. `body` runs while the screen is shown; the
    // screen is then left by its back button unless it has closed. Returns
    // when the screen has closed.
    template <class Screen>
    void whileOpen(QAbstractButton& button, Screen& screen,
                   const std::function<void()>& body) const {
        ASSERT_TRUE(waitUntil([&] { return button.isEnabled(); }))
            << button.objectName().toStdString();
        // From a timer, not a queued call: inside a queued call the event
        // loops of `body` would hold back the dispatcher's own queued calls,
        // and with them every event of the session thread.
        QTimer::singleShot(1, [&] {
            if (waitUntil([&] { return screen.isVisible(); })) body();
            if (screen.isVisible()) screen.pressLeaveButton();
        });
        button.click();
    }
    // The requests the simulated unit at `address` has received, oldest
    // first: a KW1281 unit's blocks from the title on, a KWP2000 unit's
    // messages from the service identifier on.
    std::vector<std::vector<uint8_t>> received(uint8_t address) const {
        std::string error;
        const auto interface = sim::demoInterface((folder / "vehicle.json").string(), error);
        return interface ? interface->vehicle().requests->of(address)
                         : std::vector<std::vector<uint8_t>>{};
    }
    // The last of them that starts with `first`; empty when none does.
    std::vector<uint8_t> lastReceived(uint8_t address, uint8_t first) const {
        const auto requests = received(address);
        const auto last = std::find_if(requests.rbegin(), requests.rend(), [&](const auto& r) {
            return !r.empty() && r.front() == first;
        });
        return last == requests.rend() ? std::vector<uint8_t>{} : *last;
    }
    // "Powrót" of the menu, and until the run has ended.
    void leaveMenu() const {
        menu().B_POWROT->click();
        EXPECT_FALSE(menu().isVisible());
    }

    const bool simulatedTime;
    TempFolder folder;
    MessageRecorder messages;
    std::unique_ptr<Shell> shell;
    bool started = false;
};

// A test of the program connected to one unit; the menu is left at the end.
class ConnectedUnitTest : public ::testing::Test {
protected:
    void connect(const char* address, const char* way, std::string profile) {
        program = std::make_unique<ScreenProgram>(
            ProgramSetup{.connectionWay = way, .profile = std::move(profile)});
        ASSERT_TRUE(program->started);
        ASSERT_TRUE(program->connectTo(address));
    }
    const std::vector<MessageRequest>& messages() const { return program->messages.requests; }
    void TearDown() override {
        if (program && program->menu().isVisible()) program->leaveMenu();
    }

    std::unique_ptr<ScreenProgram> program;
};

}  // namespace hd::test
