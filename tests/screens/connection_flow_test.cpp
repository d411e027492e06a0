// Connecting to the demo vehicle's units through the real screens: the
// selection, the status screen with its attempts, the function menu filled by
// the dispatcher, the no-answer end, the resume screen and leaving a hanging run.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "screen_program.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

using test::ProgramSetup;
using test::ScreenProgram;
using test::waitUntil;

// The text of a label.
std::string text(const QLabel* label) {
    return label->text().toStdString();
}

// The demo vehicle changed by `edit`.
std::string demoProfileWith(const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json profile = nlohmann::json::parse(test::demoProfileText());
    edit(profile);
    return profile.dump();
}

// Returns the entry in "kwp2000Units" whose address equals `address`, as a reference so that edits
// change the profile. If no entry matches, it throws invalid_argument carrying the address.
nlohmann::json& kwp2000Unit(nlohmann::json& profile, const std::string& address) {
    for (nlohmann::json& unit : profile["kwp2000Units"])
        if (unit["address"] == address) return unit;
    throw std::invalid_argument(address);
}

// The gearbox unit (KWP2000 on the K-line) misbehaving as `inject` says.
std::string gearboxInjecting(const nlohmann::json& inject) {
    // Unit "02" answers according to the `inject` list.
    return demoProfileWith([&](nlohmann::json& p) { kwp2000Unit(p, "02")["inject"] = inject; });
}

// From the main screen to the gearbox unit's menu, its buttons enabled.
bool connectGearbox(const ScreenProgram& program) {
    program.openSelection();
    program.selection().B_SKRZYNIA->click();
    // True once B_PODST2 is enabled, which means the menu has been filled for the connected unit.
    return waitUntil([&] { return program.menu().B_PODST2->isEnabled(); });
}

// The names of the enabled function buttons.
std::set<std::string> enabledFunctions(const TForm_Polacz& menu) {
    // B_POWROT is left out of the set because it is not a function button.
    std::set<std::string> enabled;
    for (const ShapeButton* button : menu.findChildren<ShapeButton*>())
        if (button->isEnabled() && button != menu.B_POWROT)
            enabled.insert(button->objectName().toStdString());
    return enabled;
}

// The attempt line and link after each failed attempt, as the status screen showed them.
struct AttemptLog {
    // Records only no-answer and unknown-protocol events. The slot captures `this`, so the log
    // must stay where it was built.
    explicit AttemptLog(const ScreenProgram& program) {
        QObject::connect(&program.context().dispatcher(), &EventDispatcher::eventHandled,
                         [this, &program](uint16_t code) {
                             if (code != EvNoAnswer && code != EvUnknownProtocol) return;
                             // The status screen and kLineFirst already describe the next attempt:
                             // after the first failure, the line reads "próba 2" and kLineFirst is
                             // 1.
                             lines.push_back(text(program.status().L_PROBA));
                             links.push_back(globalSettings.kLineFirst);
                         });
    }
    std::vector<std::string> lines;
    std::vector<int> links;
};

TEST(ConnectionFlowTest, Kw1281EngineFromTheMainScreen) {
    ScreenProgram program;  // "CAN i KWP": CAN first, then the K-line
    ASSERT_TRUE(program.started);
    const AttemptLog attempts(program);
    program.openSelection();
    ASSERT_TRUE(program.selection().isVisible());
    program.selection().B_SILNIK->click();
    TForm_Polacz& menu = program.menu();
    ASSERT_TRUE(menu.isVisible());
    ASSERT_TRUE(waitUntil([&] { return program.status().isVisible(); }));
    EXPECT_EQ(text(program.status().L_ADRES), "01");
    EXPECT_EQ(text(program.status().L_NAZWA), "Silnik");
    ASSERT_TRUE(program.waitForIdentification());

    // CAN fails once, and the second attempt, over the K-line, gets an answer.
    EXPECT_EQ(attempts.lines, std::vector<std::string>{"Trwa łączenie (CAN i KWP), próba 2"});
    EXPECT_EQ(attempts.links, std::vector<int>{1});
    EXPECT_FALSE(program.status().isVisible()) << "closed by the identification";
    EXPECT_TRUE(menu.L_INFORMACJE->isVisible());
    EXPECT_EQ(text(menu.L_PROTOKOL), "Typ protokołu komunikacyjnego: KWP 1281");
    // The trailing space of the identification is kept.
    EXPECT_EQ(text(menu.P_IDENT), "4B0906018BA ");
    EXPECT_EQ(text(menu.P_KOMPONENT), "1.8L R4/5VT         0002");
    EXPECT_EQ(text(menu.P_KODOWANIE), "07500");
    EXPECT_EQ(text(menu.P_WSC), "02318");
    EXPECT_EQ(enabledFunctions(menu),
              (std::set<std::string>{"B_PODST1", "B_PODST2", "B_PODST3", "B_PODST4", "B_PODST6",
                                     "B_ZAAWANS1", "B_ZAAWANS2", "B_ZAAWANS3", "B_ZAAWANS4",
                                     "B_ZAAWANS5"}));
    EXPECT_EQ(menu.B_ZAAWANS4->text().toStdString(), "10 - Adaptacje");

    // The lamp turns red on the second keep-alive and back on the fourth.
    ASSERT_TRUE(waitUntil([&] { return menu.SC_STATUS->endColour() == QColor(Qt::red); }));
    ASSERT_TRUE(waitUntil([&] { return menu.SC_STATUS->endColour() != QColor(Qt::red); }));
    EXPECT_TRUE(program.messages.requests.empty());

    program.leaveMenu();
    // The session's thread ended exactly once.
    EXPECT_EQ(program.context().companions().sessionThreadDone, 1);
    EXPECT_TRUE(program.selection().isVisible());
}

TEST(ConnectionFlowTest, Kwp2000OnTheKLineAndReadingTheIdentificationAgain) {
    ScreenProgram program({.connectionWay = "Tylko KWP"});
    const AttemptLog attempts(program);
    program.openSelection();
    program.selection().B_SKRZYNIA->click();
    TForm_Polacz& menu = program.menu();
    ASSERT_TRUE(waitUntil([&] { return menu.B_PODST5->isEnabled(); }));
    // With "Tylko KWP", the first attempt already gets an answer, so nothing is logged.
    EXPECT_TRUE(attempts.lines.empty()) << "the first attempt over the K-line answers";
    EXPECT_EQ(text(menu.L_PROTOKOL), "Typ protokołu komunikacyjnego: KWP 2000");
    EXPECT_EQ(text(menu.P_IDENT), "4B0927156DM ");
    EXPECT_EQ(text(menu.P_IMPORTER), "444");
    EXPECT_EQ(text(menu.P_DODATK2), "Urządzenie 51234");
    // No single reading over KWP2000; readiness only on engine units; no coding
    // for this short-coded unit without the function.
    EXPECT_EQ(enabledFunctions(menu),
              (std::set<std::string>{"B_PODST1", "B_PODST2", "B_PODST3", "B_PODST5", "B_ZAAWANS1",
                                     "B_ZAAWANS2", "B_ZAAWANS4", "B_ZAAWANS5"}));

    menu.B_PODST1->click();
    // B_PODST1 reads the identification again. These labels are emptied at once, while the
    // importer label keeps its text until the new identification comes.
    for (const QLabel* emptied : {menu.P_IDENT, menu.P_KODOWANIE, menu.P_WSC, menu.P_KOMPONENT,
                                  menu.P_DODATK1, menu.P_DODATK2})
        EXPECT_EQ(text(emptied), "") << emptied->objectName().toStdString();
    EXPECT_EQ(text(menu.P_IMPORTER), "444") << "until the new identification arrives";
    ASSERT_TRUE(program.waitForIdentification());
    EXPECT_EQ(text(menu.P_IDENT), "4B0927156DM ");
    program.leaveMenu();
}

TEST(ConnectionFlowTest, CanUnitWithLongAdaptationThenAKw1281Unit) {
    // The instrument cluster offers long adaptation and selective output tests.
    ScreenProgram program({.profile = demoProfileWith([](nlohmann::json& p) {
                               // Functions 10 and 7 on unit 46 give "Adaptacja długa" and
                               // selective output tests.
                               kwp2000Unit(p, "46")["functions"] = {10, 7};
                           })});
    program.openSelection();
    program.selection().E_ADRES->setText(QStringLiteral("46"));
    program.selection().B_POLACZ2->click();
    TForm_Polacz& menu = program.menu();
    ASSERT_TRUE(waitUntil([&] { return menu.B_ZAAWANS4->isEnabled(); }));
    EXPECT_EQ(text(menu.L_PROTOKOL), "Typ protokołu komunikacyjnego: CAN");
    EXPECT_EQ(menu.B_ZAAWANS4->text().toStdString(), "10 - Adaptacja długa");
    EXPECT_TRUE(menu.B_ZAAWANS1->isEnabled()) << "selective output tests";
    EXPECT_TRUE(menu.B_PODST5->isEnabled()) << "Informacje dodatk.";
    EXPECT_FALSE(menu.B_PODST4->isEnabled());
    program.leaveMenu();

    // The second connection, to unit 0x17 over KW1281, relabels button 10 back to "Adaptacje".
    program.selection().B_LICZNIKI->click();  // 0x17, KW1281
    ASSERT_TRUE(waitUntil([&] { return menu.B_ZAAWANS4->isEnabled(); }));
    EXPECT_EQ(menu.B_ZAAWANS4->text().toStdString(), "10 - Adaptacje");
    EXPECT_FALSE(menu.B_PODST5->isEnabled()) << "no additional information over KW1281";
    EXPECT_FALSE(menu.B_PODST6->isEnabled()) << "readiness only on engine units";
    EXPECT_FALSE(menu.B_ZAAWANS6->isEnabled());
    program.leaveMenu();
}

TEST(ConnectionFlowTest, UnitThatDoesNotAnswerAlternatesLinksThenGivesUp) {
    ScreenProgram program({.profile = demoProfileWith([](nlohmann::json& p) {
                               p["kw1281Units"].erase(0);  // no engine unit at 0x01
                           })});
    const AttemptLog attempts(program);
    bool menuOpenAtMessage = true;
    bool statusClosingAtMessage = false;
    std::vector<MessageRequest> messages;
    // Records, at the moment the message is given, whether the menu is open and whether the status
    // screen's close timer is running.
    const MessageHandlerOverride spy([&](const MessageRequest& request) {
        menuOpenAtMessage = program.menu().isVisible();
        statusClosingAtMessage = program.status().TimerClose->isActive();
        messages.push_back(request);
        return QMessageBox::Ok;
    });
    program.openSelection();
    program.selection().B_SILNIK->click();
    // Ten attempts take a long time, so the wait allows up to 60 s.
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }, 60000));

    // Ten attempts, CAN first: CAN, K-line, CAN, K-line ...
    ASSERT_EQ(attempts.links.size(), 10u);
    // Entry i is the state after the failure of attempt i + 1, so it describes attempt i + 2. Even
    // attempts go over the K-line (1) and odd ones over CAN (0). The tenth entry has no attempt
    // after it and is not checked.
    for (size_t i = 0; i + 1 < attempts.links.size(); ++i) {
        const int attempt = static_cast<int>(i) + 2;
        EXPECT_EQ(attempts.links[i], attempt % 2 == 0 ? 1 : 0) << attempt;
        EXPECT_EQ(attempts.lines[i], "Trwa łączenie (CAN i KWP), próba " + std::to_string(attempt));
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption.toStdString(), "Harmodyne!");
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Sterownik nie odpowiada.\n")));
    EXPECT_FALSE(menuOpenAtMessage) << "every screen is closed before the message";
    EXPECT_TRUE(statusClosingAtMessage) << "from its timer, under the message";
    ASSERT_TRUE(waitUntil([&] { return !program.status().isVisible(); }));
    EXPECT_TRUE(program.selection().isVisible());
}

TEST(ConnectionFlowTest, AddressFrom0x80OnIsTriedOverCanOnly) {
    ScreenProgram program({.connectionWay = "Tylko KWP"});
    const AttemptLog attempts(program);
    program.openSelection();
    // From 0x80 upward, CAN is the only link used, even with "Tylko KWP" selected.
    program.selection().E_ADRES->setText(QStringLiteral("91"));
    program.selection().B_POLACZ2->click();
    ASSERT_TRUE(waitUntil([&] { return program.status().isVisible(); }));
    EXPECT_EQ(text(program.status().L_PROBA), "Trwa łączenie (CAN), próba 1");
    ASSERT_TRUE(waitUntil([&] { return attempts.links.size() == 5; }, 60000));
    // All five failures are on CAN (0).
    EXPECT_EQ(attempts.links, std::vector<int>(5, 0));
    EXPECT_EQ(attempts.lines.back(), "Trwa łączenie (CAN), próba 5");
    ASSERT_TRUE(waitUntil([&] { return !program.messages.requests.empty(); }));
    EXPECT_EQ(program.messages.requests.back().caption.toStdString(), "Harmodyne!");
}

TEST(ConnectionFlowTest, BrokenLinkIsResumed) {
    // The unit misses one tester-present: the link breaks once.
    ScreenProgram program(
        {.profile = gearboxInjecting({{{"kind", "noAnswer"}, {"request", "3E"}, {"times", 1}}})});
    program.openSelection();
    program.selection().B_SKRZYNIA->click();
    TForm_Wznawianie& resume = program.resume();
    ASSERT_TRUE(waitUntil([&] { return resume.isVisible(); }));
    EXPECT_EQ(text(resume.L_PROBA), "Wznawianie połączenia");
    ASSERT_TRUE(waitUntil([&] { return !resume.isVisible(); }));
    EXPECT_TRUE(resume.resumed());
    EXPECT_FALSE(resume.broken());
    EXPECT_EQ(resume.attempts(), 1u);
    EXPECT_TRUE(program.menu().isVisible());
    ASSERT_TRUE(program.waitForIdentification());
    EXPECT_TRUE(program.messages.requests.empty());
    program.leaveMenu();
}

TEST(ConnectionFlowTest, BreakingOffTheResumeClosesEveryScreen) {
    // Every tester-present goes unanswered: the link keeps breaking.
    ScreenProgram program(
        {.profile = gearboxInjecting({{{"kind", "noAnswer"}, {"request", "3E"}}})});
    program.openSelection();
    program.selection().B_SKRZYNIA->click();
    TForm_Wznawianie& resume = program.resume();
    ASSERT_TRUE(waitUntil([&] { return resume.isVisible(); }));
    // Breaking off the resume closes the resume screen and the menu at once.
    resume.B_BREAK->click();
    EXPECT_FALSE(resume.isVisible());
    EXPECT_TRUE(resume.broken());
    EXPECT_FALSE(program.menu().isVisible());
    // Runs the event loop for 300 ms.
    test::runEventLoopFor(300);  // the reconnection that was under way ends unseen
    EXPECT_FALSE(resume.isVisible());
    EXPECT_TRUE(program.selection().isVisible());
}

TEST(ConnectionFlowTest, LeavingTheMenuDuringAReconnectionEndsIt) {
    ScreenProgram program(
        {.profile = gearboxInjecting({{{"kind", "noAnswer"}, {"request", "3E"}}})});
    program.openSelection();
    program.selection().B_SKRZYNIA->click();
    TForm_Wznawianie& resume = program.resume();
    ASSERT_TRUE(waitUntil([&] { return resume.isVisible(); }));
    // The menu is left while the link is being resumed.
    program.leaveMenu();
    EXPECT_FALSE(resume.isVisible());
    ASSERT_TRUE(waitUntil([&] { return !program.context().runGoing(); }));
    // After the run has ended, a further 1.5 s must pass without a new attempt and without any
    // message.
    test::runEventLoopFor(1500);  // long enough for another attempt to start
    EXPECT_FALSE(program.context().runGoing());
    EXPECT_FALSE(resume.isVisible());
    EXPECT_TRUE(program.messages.requests.empty());
    EXPECT_TRUE(program.selection().isVisible());
}

TEST(ConnectionFlowTest, ClosingTheMainScreenEndsTheSessionBeforeThePicturesGo) {
    ScreenProgram program({.connectionWay = "Tylko KWP"});
    program.openSelection();
    program.selection().B_SILNIK->click();
    ASSERT_TRUE(program.waitForIdentification());
    const QWidget& faults = *program.screens().find(ScreenRole::FaultCodes);
    program.screens().show(ScreenRole::FaultCodes);
    ASSERT_TRUE(faults.isVisible());

    // Closing the main window unloads the screen library, ends the run, closes the port and hides
    // every screen, and the fault screen stays hidden afterwards.
    program.main().close();  // as the window manager closes it
    EXPECT_FALSE(screenLibrary().isLoaded());
    EXPECT_FALSE(program.context().runGoing());
    EXPECT_FALSE(program.context().portOpen());
    EXPECT_FALSE(faults.isVisible());
    EXPECT_FALSE(program.menu().isVisible());
    test::runEventLoopFor(300);
    EXPECT_FALSE(faults.isVisible());
    EXPECT_TRUE(program.messages.requests.empty());
}

TEST(ConnectionFlowTest, EndingARunThatHangsKeepsTheWindowAlive) {
    // Every tester-present is answered "pending" for seconds.
    ScreenProgram program(
        {.profile = gearboxInjecting({{{"kind", "pending"}, {"request", "3E"}, {"count", 20}}})});
    ASSERT_TRUE(connectGearbox(program));
    test::runEventLoopFor(200);  // the first tester-present is under way

    // The ticker counts its timeouts, which shows that the event loop kept running inside
    // startSession.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    // Starting a session while a run hangs ends that run and returns true.
    EXPECT_TRUE(program.context().startSession(SessionStart::LinkOnly));
    EXPECT_GT(ticks, 0) << "timers ran while the hanging run ended";
    EXPECT_FALSE(program.context().runGoing());
    program.leaveMenu();
}

TEST(ConnectionFlowTest, ThirdPowrotEndsARunThatHangs) {
    // The unit answers the end of communication with "pending" for seconds.
    ScreenProgram program(
        {.profile = gearboxInjecting({{{"kind", "pending"}, {"request", "82"}, {"count", 20}}})});
    TForm_Polacz& menu = program.menu();
    ASSERT_TRUE(connectGearbox(program));

    bool openAfterSecondPress = false;
    // The second press, at 100 ms, does not close the menu. The third, at 200 ms, ends the run.
    QTimer::singleShot(100, [&] {
        menu.B_POWROT->click();
        openAfterSecondPress = menu.isVisible();
    });
    QTimer::singleShot(200, [&] { menu.B_POWROT->click(); });
    menu.B_POWROT->click();  // waits for the run, pumping events, until the third press

    EXPECT_TRUE(openAfterSecondPress);
    EXPECT_EQ(menu.backPresses(), 3);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(program.context().companions().sessionThreadDone, 1);
}

TEST(ConnectionFlowTest, InterfaceMissing) {
    // A port that does not exist.
    ScreenProgram program({.port = "tty:/dev/harmodyne-no-such-port"});
    program.openSelection();
    // Set before the click, to check that a failed port leaves the address as it was.
    program.context().session().controlUnitAddress = 0x42;
    program.selection().B_SILNIK->click();
    EXPECT_FALSE(program.menu().isVisible());
    // The connection stops before the selected unit's address is stored.
    EXPECT_EQ(program.context().session().controlUnitAddress, 0x42);
    // Exactly one message is given, and it is a critical one.
    ASSERT_EQ(program.messages.requests.size(), 1u);
    // The message fits the kind of port: a serial device, not USB drivers.
    EXPECT_EQ(program.messages.requests[0].text.toStdString(),
              "Nie udało się otworzyć portu szeregowego /dev/harmodyne-no-such-port. Urządzenie "
              "nie istnieje: interfejs nie jest podłączony do komputera lub ma inną nazwę.\nPort: "
              "tty:/dev/harmodyne-no-such-port (/dev/harmodyne-no-such-port: No such file or "
              "directory)");
    EXPECT_EQ(program.messages.requests[0].icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace hd
