// The event dispatcher with stand-in screens: the hand-off from the session
// thread, rows whose screens are missing, hidden or failing, closeAllScreens,
// blink and fitFontSize, and the rows that connect a unit.

#include "dispatch/dispatcher.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "config/global_settings.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/event_loop_wait.h"
#include "link/connection.h"
#include "link/port/trace.h"
#include "session/connection_attempts.h"
#include "shell/layout.h"
#include "support/fake_screens.h"
#include "support/ui_wait.h"

namespace hd {
namespace {

using test::DispatchHarness;
using test::fake;
using test::FakeMenu;
using test::FakeResume;
using test::FakeScreen;
using test::FakeStatus;
using test::screenLog;
using Role = ScreenRole;

// Sweeps all 256 codes with no screens registered: each code must clear awaitingEvent, and only
// the listed codes may raise a message.
TEST(DispatcherTest, WithoutScreensEveryCodeOnlyReleasesTheWaitOrShowsItsMessage) {
    DispatchHarness program({}, QMessageBox::Cancel);  // Cancel: no slow-code run
    DiagSession& session = program.context.session();
    session.blockRequest[1] = 7;  // as sent; KWP2000 refusals name the block asked for
    // The two block fields get different values so the messages show which one each reads: the
    // KW1281 failure rows print 7 from blockRequest[1], the others print 0 from blockNumber.
    session.blockNumber = 0;
    std::map<int, MessageRequest> shown;
    for (int code = 0; code <= 255; ++code) {
        // Set again before every code, so the check after the dispatch proves that this code, and
        // not an earlier one, released the wait.
        program.context.companions().awaitingEvent = 1;
        // Only a request added by this dispatch is recorded, so each code keeps its own message in
        // shown.
        const size_t before = program.messages.requests.size();
        program.dispatch(static_cast<uint16_t>(code));
        EXPECT_EQ(program.context.companions().awaitingEvent, 0) << code;
        if (program.messages.requests.size() > before)
            shown.emplace(code, program.messages.requests.back());
    }
    // After all 256 codes the main timer is still stopped.
    EXPECT_FALSE(program.main.Timer->isActive());

    struct Expected {
        int code;
        const char* text;
        QMessageBox::Icon icon;
    };
    const Expected expected[] = {
        {EvSlowClearSent,
         "1. Wyłącz zapłon,\n2. Odczekaj 1 sekundę,\n3. Włącz zapłon,\n4. Naciśnij OK",
         QMessageBox::Information},
        {EvKw1281ClearFailed, "Nie udało się skasować kodów błędów. Spróbuj ponownie.",
         QMessageBox::Critical},
        {EvKw1281BlockFailed, "Nie udało się odczytać bloku parametrów numer: 7",
         QMessageBox::Information},
        {EvKw1281BasicSettingFailed, "Nie udało się odczytać bloku nastaw podstawowych numer: 7",
         QMessageBox::Information},
        {EvBlockFailed, "Nie udało się odczytać bloku parametrów numer: 0",
         QMessageBox::Information},
        {EvBasicSettingFailed, "Nie udało się odczytać bloku nastaw podstawowych numer: 0",
         QMessageBox::Information},
        {EvKw1281FaultsFailed, "Nie udało się odczytać kodów błędów. Spróbuj ponownie.",
         QMessageBox::Critical},
        {EvKw1281TestsEnded, "Test elementów oraz komunikacja ze sterownikiem zostały zakończone!",
         QMessageBox::Information},
        {EvLoginRefused, "Sterownik nie przyjął przesłanej wartości login!", QMessageBox::Critical},
    };
    for (const Expected& e : expected) {
        // ASSERT ends the test at the first missing code; otherwise shown[e.code] below would
        // insert an empty request and report misleading mismatches.
        ASSERT_TRUE(shown.contains(e.code)) << e.code;
        EXPECT_EQ(shown[e.code].text.toStdString(), e.text);
        EXPECT_EQ(shown[e.code].icon, e.icon);
    }
    // Only the slow-clear instruction has its own caption and an OK/Cancel choice; the clear
    // failure carries the program name as caption.
    EXPECT_EQ(shown[EvSlowClearSent].caption.toStdString(), "Wykonaj poniższą instrukcję");
    EXPECT_EQ(shown[EvSlowClearSent].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(shown[EvKw1281ClearFailed].caption.toStdString(), "Harmodyne");
    // Codes that only release a waiting screen, and rows of screens that do not exist.
    for (int silent : {0, 89, 149, 153, 174, 176, 179, 213, 220, 222, 230, 250, 254, 255})
        EXPECT_FALSE(shown.contains(silent)) << silent;
    // One of the swept codes sets this global flag as a side effect; globalSettings is
    // process-wide, so the value outlives this test.
    EXPECT_EQ(globalSettings.channelNotSupported, 1);
}

// Events go only to screens that are shown, and a fault result goes to the fault screen ahead of
// the scan when both are shown.
TEST(DispatcherTest, RowsReachTheirScreensOnlyWhileVisible) {
    const ScreenEntry order[] = {{Role::FaultCodes, fake<Role::FaultCodes>},
                                 {Role::VehicleScan, fake<Role::VehicleScan>},
                                 {Role::MeasuringBlocks4, fake<Role::MeasuringBlocks4>},
                                 {Role::MeasuringBlocks10, fake<Role::MeasuringBlocks10>}};
    DispatchHarness program(order);
    auto& faults = program.screen<FakeScreen>(Role::FaultCodes);
    auto& scan = program.screen<FakeScreen>(Role::VehicleScan);
    auto& blocks4 = program.screen<FakeScreen>(Role::MeasuringBlocks4);
    auto& blocks10 = program.screen<FakeScreen>(Role::MeasuringBlocks10);

    // No registered screen is shown, so this event reaches none of them.
    program.dispatch(EvKw1281Faults);  // nobody visible
    scan.setShown(true);
    // Both the fault list and the KW1281 fault failure land on the scan while the fault screen is
    // hidden.
    program.dispatch(EvFaults);  // the scan, as the fault screen is hidden
    program.dispatch(EvKw1281FaultsFailed);
    faults.setShown(true);
    program.dispatch(EvKw1281Faults);  // the fault screen first
    blocks10.setShown(true);
    // Only the ten-block screen is shown, so the four-block screen receives nothing.
    program.dispatch(EvBlockValues);

    EXPECT_EQ(faults.events, std::vector<int>{EvKw1281Faults});
    EXPECT_EQ(scan.events, (std::vector<int>{EvFaults, EvKw1281FaultsFailed}));
    EXPECT_TRUE(blocks4.events.empty());
    EXPECT_EQ(blocks10.events, std::vector<int>{EvBlockValues});
    EXPECT_TRUE(program.messages.requests.empty()) << "the scan reports the failure itself";
}

// An exception from a screen's handler does not stop dispatching: eventHandled is still emitted
// for the failing code, and the next code is processed normally.
TEST(DispatcherTest, HandlerThatThrowsIsDropped) {
    const ScreenEntry order[] = {{Role::FaultCodes, fake<Role::FaultCodes>}};
    DispatchHarness program(order);
    auto& faults = program.screen<FakeScreen>(Role::FaultCodes);
    faults.setShown(true);
    faults.throwOnEvent = true;
    std::vector<uint16_t> handled;
    // eventHandled is emitted after each dispatch, which lets the test see that both codes
    // completed.
    QObject::connect(&program.context.dispatcher(), &EventDispatcher::eventHandled,
                     [&](uint16_t code) { handled.push_back(code); });
    program.dispatch(EvKw1281Faults);
    program.dispatch(EvClearFailed);
    EXPECT_EQ(handled, (std::vector<uint16_t>{EvKw1281Faults, EvClearFailed}));
    // The two dispatches together produce exactly one message request.
    EXPECT_EQ(program.messages.requests.size(), 1u);
}

// A swallowed handler exception must be reported as one line, naming the event number and the
// exception text, on both stderr and the byte trace.
TEST(DispatcherTest, ADroppedHandlerFailureLeavesALineOnStandardErrorAndInTheTrace) {
    const ScreenEntry order[] = {{Role::FaultCodes, fake<Role::FaultCodes>}};
    DispatchHarness program(order);
    auto& faults = program.screen<FakeScreen>(Role::FaultCodes);
    faults.setShown(true);
    faults.throwOnEvent = true;
    std::ostringstream traced;
    std::string error;
    {
        // The block closes before traced.str() is read, because the trace only writes out when it
        // is destroyed.
        ByteTrace trace(traced);  // written out when it ends
        // The trace is subscribed before the dispatch so that the failure line reaches it.
        trace.receiveDroppedFailures();
        testing::internal::CaptureStderr();
        program.dispatch(EvKw1281Faults);
        error = testing::internal::GetCapturedStderr();
    }

    // 176 is the numeric code of EvKw1281Faults, the only event dispatched inside the block.
    const std::string line = "dropped failure in the handler of event 176: a failing screen";
    EXPECT_NE(error.find(line + "\n"), std::string::npos) << error;
    EXPECT_NE(traced.str().find(line + "\n"), std::string::npos) << traced.str();
}

TEST(DispatcherTest, EventsFromTheSessionThreadArriveThroughTheTimer) {
    DispatchHarness program;
    EventDispatcher& dispatcher = program.context.dispatcher();
    std::vector<uint16_t> handled;
    QObject::connect(&dispatcher, &EventDispatcher::eventHandled,
                     [&](uint16_t code) { handled.push_back(code); });

    // postEvent returns once the user-interface thread has taken the event.
    program.context.companions().awaitingEvent = 1;
    // The poster blocks inside postEvent until the user-interface thread takes the event, so it is
    // joined only after waitUntil has seen the event handled.
    std::thread poster([&] { dispatcher.postEvent(EvNoExtendedIdentification); });
    ASSERT_TRUE(test::waitUntil([&] { return !handled.empty(); }));
    poster.join();
    EXPECT_EQ(handled, std::vector<uint16_t>{EvNoExtendedIdentification});
    // Handling the posted event releases the wait, as it does for events dispatched directly.
    EXPECT_EQ(program.context.companions().awaitingEvent, 0);

    // A screen that waits for its answer keeps the event loop running meanwhile.
    program.context.companions().awaitingEvent = 1;
    poster = std::thread([&] { dispatcher.postEvent(EvAcknowledged); });
    // waitWhileAwaitingEvent returns once the acknowledgement has cleared awaitingEvent; the
    // poster can only finish because the loop keeps running meanwhile.
    waitWhileAwaitingEvent(program.context);
    poster.join();
    EXPECT_EQ(handled.back(), EvAcknowledged);

    // Events posted while the user interface is busy are each handled, in
    // order: none is overwritten before the timer fires.
    handled.clear();
    // The second postEvent cannot start until the first event has been taken, which is what keeps
    // the first from being overwritten.
    poster = std::thread([&] {
        dispatcher.postEvent(EvSingleReadingRefused);
        dispatcher.postEvent(EvClearFailed);
    });
    // The main thread sleeps without running the event loop, so the timer cannot fire and the
    // poster stays held inside its first postEvent.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // busy
    ASSERT_TRUE(test::waitUntil([&] { return handled.size() == 2; }));
    poster.join();
    EXPECT_EQ(handled, (std::vector<uint16_t>{EvSingleReadingRefused, EvClearFailed}));
    EXPECT_EQ(program.texts().back(), "Nie udało się skasować kodów błędów. Spróbuj ponownie.");
    // The count runs from the creation of the harness: the four events posted so far in this test
    // produced three requests.
    EXPECT_EQ(program.messages.requests.size(), 3u);

    // While the user interface waits for the run to end, a post does not
    // wait for it; the timer then handles the latest event, once.
    handled.clear();
    // In waiting mode postEvent returns at once, so the thread can be joined without the event
    // loop running; the second post replaces the first.
    dispatcher.setUserInterfaceWaiting(true);
    std::thread([&] {
        dispatcher.postEvent(EvSingleReadingRefused);
        dispatcher.postEvent(EvClearFailed);
    }).join();
    dispatcher.setUserInterfaceWaiting(false);
    // Fifty milliseconds of event loop let the timer fire and deliver only the latest posted
    // event.
    test::runEventLoopFor(50);
    EXPECT_EQ(handled, std::vector<uint16_t>{EvClearFailed});
}

// Four screens are shown and three are hidden; closeAllScreens leaves the shown ones plus hidden
// BlockChoice and AdvancedIdentification, but not hidden Readiness, in its own fixed order rather
// than the order of registration.
TEST(DispatcherTest, CloseAllScreensLeavesTheVisibleScreensInOrder) {
    const ScreenEntry order[] = {
        {Role::FaultCodes, fake<Role::FaultCodes>},
        {Role::FunctionMenu, test::create<FakeMenu>},
        {Role::ConnectionStatus, test::create<FakeStatus>},
        {Role::Adaptation, fake<Role::Adaptation>},
        {Role::Readiness, fake<Role::Readiness>},
        {Role::BlockChoice, fake<Role::BlockChoice>},
        {Role::AdvancedIdentification, fake<Role::AdvancedIdentification>},
    };
    DispatchHarness program(order);
    program.screen<FakeScreen>(Role::FaultCodes).setShown(true);
    program.screen<FakeMenu>(Role::FunctionMenu).setShown(true);
    program.screen<FakeStatus>(Role::ConnectionStatus).setShown(true);
    program.screen<FakeScreen>(Role::Adaptation).setShown(true);
    // A pending request is set so that the check below can show closeAllScreens resets it to 0.
    program.context.session().request = Kw1281ReadBlock;

    closeAllScreens(program.context);
    EXPECT_EQ(program.context.session().request, 0);
    EXPECT_EQ(screenLog(),
              (std::vector<std::string>{"leave FunctionMenu", "leave Adaptation",
                                        "leave FaultCodes", "leave ConnectionStatus",
                                        "leave BlockChoice", "leave AdvancedIdentification"}));
}

// The output tests, readiness and identification screens: the rows that show
// a message, and the screen each then leaves.
TEST(DispatcherTest, TestReadinessAndIdentificationMessagesLeaveTheirScreens) {
    const ScreenEntry order[] = {
        {Role::FunctionMenu, test::create<FakeMenu>},
        {Role::Readiness, fake<Role::Readiness>},
        {Role::OutputTests, fake<Role::OutputTests>},
        {Role::OutputTestsKwp2000, fake<Role::OutputTestsKwp2000>},
        {Role::AdvancedIdentification, fake<Role::AdvancedIdentification>},
    };
    DispatchHarness program(order);
    // Shows or hides every registered screen at once, so each case starts from the same
    // visibility.
    const auto showAll = [&](bool shown) {
        program.screen<FakeMenu>(Role::FunctionMenu).setShown(shown);
        for (Role role : {Role::Readiness, Role::OutputTests, Role::OutputTestsKwp2000,
                          Role::AdvancedIdentification})
            program.screen<FakeScreen>(role).setShown(shown);
    };
    struct Case {
        int code;
        const char* text;
        QMessageBox::Icon icon;
        // The screens each code must leave, in the order they are expected in the screen log.
        std::vector<std::string> left;
    };
    const auto info = QMessageBox::Information;
    const Case cases[] = {
        {EvKw1281TestsEnded,
         "Test elementów oraz komunikacja ze sterownikiem zostały zakończone!",
         info,
         {"leave FunctionMenu", "leave Readiness", "leave OutputTests", "leave OutputTestsKwp2000",
          "leave AdvancedIdentification"}},
        {EvKw1281TestsFinished, "Test elementów został zakończony!", info, {"leave OutputTests"}},
        {EvKw1281TestFailed, "Wystąpił błąd podczas testu elementów!", info, {"leave OutputTests"}},
        {EvNoOutputTests,
         "Testy wykonawcze elementów nie są dostępne w tym sterowniku",
         info,
         {"leave OutputTestsKwp2000"}},
        {EvOutputTestFailed,
         "Wystąpił błąd podczas testu elementów!",
         info,
         {"leave OutputTestsKwp2000"}},
        {EvKw1281NoReadiness, "Kod gotowości nie jest dostępny!", info, {"leave Readiness"}},
        {EvNoReadiness, "Kod gotowości nie jest dostępny!", info, {"leave Readiness"}},
        {EvNoExtendedIdentification,
         "Nie udało się odczytać dodatkowych informacji o sterowniku!",
         QMessageBox::Critical,
         {}},
    };
    // Each code runs twice: with everything shown it must show its message and leave its screens,
    // and with everything hidden it must still show the message but leave nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        showAll(true);
        screenLog().clear();
        program.dispatch(static_cast<uint8_t>(c.code));
        ASSERT_FALSE(program.messages.requests.empty());
        EXPECT_EQ(program.messages.requests.back().text.toStdString(), c.text);
        EXPECT_EQ(program.messages.requests.back().icon, c.icon);
        // EvNoExtendedIdentification expects an empty list: it shows its message without leaving
        // the identification screen.
        EXPECT_EQ(screenLog(), c.left);

        showAll(false);  // hidden screens are not left; the message comes all the same
        screenLog().clear();
        const size_t before = program.messages.requests.size();
        if (c.code == EvKw1281TestsEnded) continue;  // closeAllScreens has a row of its own
        program.dispatch(static_cast<uint8_t>(c.code));
        EXPECT_EQ(program.messages.requests.size(), before + 1);
        EXPECT_TRUE(screenLog().empty());
    }
}

// Elements, values, readiness and the extended identification reach their
// screens; a KWP2000 element only in the sequential test, and the
// acknowledgement of a short output-test reading only the KWP2000 test screen.
TEST(DispatcherTest, TestReadinessAndIdentificationResultsReachTheirScreens) {
    const ScreenEntry order[] = {
        {Role::Readiness, fake<Role::Readiness>},
        {Role::OutputTests, fake<Role::OutputTests>},
        {Role::OutputTestsKwp2000, fake<Role::OutputTestsKwp2000>},
        {Role::AdvancedIdentification, fake<Role::AdvancedIdentification>},
    };
    DispatchHarness program(order);
    DiagSession& session = program.context.session();
    auto& readiness = program.screen<FakeScreen>(Role::Readiness);
    auto& tests = program.screen<FakeScreen>(Role::OutputTests);
    auto& tests2 = program.screen<FakeScreen>(Role::OutputTestsKwp2000);
    auto& identification = program.screen<FakeScreen>(Role::AdvancedIdentification);
    for (FakeScreen* screen : {&readiness, &tests, &tests2, &identification})
        screen->setShown(true);

    session.outputTestElement = 785;
    session.obdCodeFormat = 1;
    // The KW1281 element goes to the KW1281 test screen only.
    program.dispatch(EvKw1281TestElement);
    program.dispatch(EvOutputTestElement);  // a selective test: not shown
    // With sequential output tests available, the same element now reaches the KWP2000 test
    // screen.
    session.available.hasOutputTests = 1;
    program.dispatch(EvOutputTestElement);
    // The screen reads the element number and code format from the results copy delivered with its
    // event.
    EXPECT_EQ(tests2.lastResults.outputTestElement, 785u);
    EXPECT_TRUE(tests2.lastResults.faults.obdCodeFormat);
    session.outputTestValueCount = 2;
    session.outputTestValues[1].valueText = "12.5";
    // Only outputTestValueCount entries are handed over, so the copied list has exactly two
    // values.
    program.dispatch(EvOutputTestValues);
    ASSERT_EQ(tests2.lastResults.values.size(), 2u);
    EXPECT_EQ(tests2.lastResults.values[1].valueText, "12.5");
    // The acknowledgement goes only to the KWP2000 test screen, as the event lists below confirm.
    program.dispatch(EvAcknowledged);
    session.readinessCode = "10000001";
    program.dispatch(EvKw1281Readiness);
    // Both the KW1281 and the KWP2000 readiness rows reach the same readiness screen.
    program.dispatch(EvReadiness);
    EXPECT_EQ(readiness.lastResults.readinessCode, "10000001");
    session.identification.extended[5] = {1, {"WAUZZZ4B0YN012345"}};
    program.dispatch(EvExtendedIdentification);
    EXPECT_EQ(identification.lastResults.identification.extended[5].texts[0], "WAUZZZ4B0YN012345");

    EXPECT_EQ(tests.events, std::vector<int>{EvKw1281TestElement});
    EXPECT_EQ(tests2.events,
              (std::vector<int>{EvOutputTestElement, EvOutputTestValues, EvAcknowledged}));
    EXPECT_EQ(readiness.events, (std::vector<int>{EvKw1281Readiness, EvReadiness}));
    EXPECT_EQ(identification.events, std::vector<int>{EvExtendedIdentification});
    EXPECT_TRUE(program.messages.requests.empty());

    // The keep-alive blinks the KWP2000 test screen and the identification, not the others.
    for (FakeScreen* screen : {&readiness, &tests, &tests2, &identification})
        screen->light.setEndColour(program.main.activityGrey);
    program.dispatch(EvLinkAlive);
    program.dispatch(EvLinkAlive);
    EXPECT_EQ(tests2.light.endColour(), program.main.activityRed);
    EXPECT_EQ(identification.light.endColour(), program.main.activityRed);
    EXPECT_EQ(tests.light.endColour(), program.main.activityGrey);
    EXPECT_EQ(readiness.light.endColour(), program.main.activityGrey);
}

// blink counts its calls in the caller's counter and changes the light only on even-numbered
// calls.
TEST(DispatcherTest, BlinkSwitchesTheLightOnEverySecondCall) {
    DispatchHarness program;
    const QColor grey = program.main.activityGrey;
    const QColor red = program.main.activityRed;
    ActivityLight light(QStringLiteral("SC_STATUS"), nullptr);
    light.setEndColour(Qt::white);  // anything but grey becomes grey
    uint32_t counter = 0;
    std::vector<QColor> colours;
    for (int call = 0; call < 6; ++call) {
        blink(light, counter);
        colours.push_back(light.endColour());
    }
    // Calls 2, 4 and 6 switch white to grey, grey to red and red back to grey; calls 1, 3 and 5
    // leave the colour as it was.
    EXPECT_EQ(colours, (std::vector<QColor>{Qt::white, grey, grey, red, red, grey}));
}

// Keep-alives blink only shown screens: the hidden fault screen keeps its grey light.
TEST(DispatcherTest, KeepAliveBlinksTheVisibleScreens) {
    const ScreenEntry order[] = {{Role::FunctionMenu, test::create<FakeMenu>},
                                 {Role::FaultCodes, fake<Role::FaultCodes>}};
    DispatchHarness program(order);
    auto& menu = program.screen<FakeMenu>(Role::FunctionMenu);
    auto& faults = program.screen<FakeScreen>(Role::FaultCodes);
    menu.setShown(true);
    for (auto* light : {&menu.light, &faults.light})
        light->setEndColour(program.main.activityGrey);
    program.dispatch(EvLinkAlive);
    program.dispatch(EvLinkAlive);
    EXPECT_EQ(menu.light.endColour(), program.main.activityRed);
    EXPECT_EQ(faults.light.endColour(), program.main.activityGrey);
}

// fitFontSize must return the largest size, no greater than the limit, at which the label text in
// Arial fits the label's width.
TEST(DispatcherTest, FitFontSizeIsTheLargestSizeAtWhichTheTextFits) {
    QLabel label(QStringLiteral("1234,5 km/h"));
    label.resize(120, 30);
    const int fitted = fitFontSize(42, label);
    ASSERT_GT(fitted, 1);
    ASSERT_LT(fitted, 42);
    QFont arial(QStringLiteral("Arial"));
    // Measures the text the same way the expected result is defined, with the size turned into
    // pixels by fontPixels, so both sides of the boundary can be checked.
    const auto widthAt = [&](int size) {
        arial.setPixelSize(fontPixels(size));
        return QFontMetrics(arial).horizontalAdvance(label.text());
    };
    EXPECT_LE(widthAt(fitted), 120);
    // One size larger must overflow the 120-pixel width, which proves the returned size is the
    // largest that fits.
    EXPECT_GT(widthAt(fitted + 1), 120);
    EXPECT_EQ(fitFontSize(5, label), 5) << "the limit when it fits";
    label.resize(0, 30);
    // With zero width no size fits and the result is 0.
    EXPECT_EQ(fitFontSize(42, label), 0);
}

// Link values here are 1 for a K-line (KWP) attempt and 0 for CAN; only method 2 with an address
// below 0x80 alternates, going CAN after a K-line attempt and K-line after a CAN attempt.
TEST(DispatcherTest, AttemptsAlternateOnlyForCanAndKLineBelow0x80) {
    struct Case {
        uint8_t method;
        uint8_t address;
        uint8_t first;
        uint8_t afterKLine;
        uint8_t afterCan;
        const char* line;
    };
    const Case cases[] = {
        {0, 0x01, 1, 1, 1, "Trwa łączenie (KWP), próba 3"},
        {0, 0x80, 0, 0, 0, "Trwa łączenie (CAN), próba 3"},
        {1, 0x01, 0, 0, 0, "Trwa łączenie (CAN), próba 3"},
        {2, 0x7F, 0, 0, 1, "Trwa łączenie (CAN i KWP), próba 3"},
        {2, 0x91, 0, 0, 0, "Trwa łączenie (CAN), próba 3"},
    };
    // Addresses from 0x80 upward get CAN regardless of the method, as the 0x80 and 0x91 rows show.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.method) << " " << int(c.address));
        EXPECT_EQ(firstAttemptLink(c.method, c.address), c.first);
        EXPECT_EQ(nextAttemptLink(c.method, c.address, 1), c.afterKLine);
        EXPECT_EQ(nextAttemptLink(c.method, c.address, 0), c.afterCan);
        EXPECT_EQ(attemptLine(c.method, c.address, 3), c.line);
    }
    EXPECT_EQ(nextAttemptLink(7, 0x01, 1), std::nullopt) << "an unknown way changes nothing";
    EXPECT_EQ(attemptLine(7, 0x01, 1), std::nullopt);
    // Even an unknown method gets a CAN line at address 0x80, while below 0x80 it gets none.
    EXPECT_EQ(attemptLine(7, 0x80, 1), "Trwa łączenie (CAN), próba 1");
}

// The rows that connect a unit, with a stand-in menu, status and resume screen.
class ConnectionRowsTest : public ::testing::Test {
protected:
    static constexpr ScreenEntry kOrder[] = {
        {Role::FunctionMenu, test::create<FakeMenu>},
        {Role::ConnectionStatus, test::create<FakeStatus>},
        {Role::Resume, test::create<FakeResume>},
    };
    // setShown marks the screens as shown for dispatching, while status.show() also displays the
    // widget, so visibleFlag can later report that the identification closed it.
    ConnectionRowsTest()
        : program(kOrder),
          menu(program.screen<FakeMenu>(Role::FunctionMenu)),
          status(program.screen<FakeStatus>(Role::ConnectionStatus)),
          resume(program.screen<FakeResume>(Role::Resume)),
          session(program.context.session()) {
        menu.setShown(true);
        status.setShown(true);
        status.show();
    }
    // Compares the enabled functions as a set, ignoring order and repeats.
    std::set<MenuFunction> enabled() const { return {menu.enabled.begin(), menu.enabled.end()}; }

    // program is declared before the references so it is constructed first; members are
    // initialised in declaration order, and the references bind to screens it owns.
    DispatchHarness program;
    FakeMenu& menu;
    FakeStatus& status;
    FakeResume& resume;
    DiagSession& session;
};

TEST_F(ConnectionRowsTest, Kw1281IdentificationFillsTheMenuThenEnablesItsFunctions) {
    session.controlUnitAddress = 0x17;
    // Sets the availability flags for a KW1281 unit; their effect shows in the enabled set checked
    // at the end.
    setKw1281Availability(session);
    session.identification.partNumber = "4B0920900N  ";
    session.identification.componentText = "KOMBI+WEGFAHRSPERRE";
    session.identification.coding = "00142";
    session.identification.workshopCode = "02318";
    session.identification.extraLines = {"WAUZZZ4B0YN012345", "AUZ5Z0B0123456"};

    // The partial identification closes the status screen and fills panels 0 to 3 but enables no
    // function yet.
    program.dispatch(EvKw1281IdentificationPartial);
    EXPECT_FALSE(status.visibleFlag()) << "closed by the identification";
    EXPECT_EQ(menu.panels[0], "4B0920900N  ");
    EXPECT_EQ(menu.panels[1], "KOMBI+WEGFAHRSPERRE");
    EXPECT_EQ(menu.panels[2], "00142");
    EXPECT_EQ(menu.panels[3], "02318");
    EXPECT_TRUE(menu.enabled.empty());
    // What the coding screen starts from is the copy handed over, not the record.
    session.identification.codingValue = 142;
    program.dispatch(EvKw1281IdentificationPartial);
    session.identification.codingValue = 7;
    // The menu still reports 142 after the record changed to 7, so it was given its own copy at
    // dispatch time.
    EXPECT_EQ(menu.unitIdentification().codingValue, 142u);

    // The further identification fills panels 5 and 6 from extraLines, leaves panel 4 empty and
    // enables the nine functions.
    program.dispatch(EvKw1281MoreIdentification);
    EXPECT_EQ(menu.panels[5], "WAUZZZ4B0YN012345");
    EXPECT_EQ(menu.panels[6], "AUZ5Z0B0123456");
    EXPECT_EQ(menu.panels[4], "") << "no importer over KW1281";
    EXPECT_EQ(enabled(), (std::set<MenuFunction>{
                             MenuFunction::Identification, MenuFunction::FaultCodes,
                             MenuFunction::MeasuringBlocks, MenuFunction::SingleReading,
                             MenuFunction::OutputTests, MenuFunction::BasicSetting,
                             MenuFunction::Coding, MenuFunction::Adaptation, MenuFunction::Login}));
    EXPECT_EQ(menu.adaptationCaption, "10 - Adaptacje");
}

TEST_F(ConnectionRowsTest, FunctionListEnablesWhatTheUnitOffers) {
    using F = MenuFunction;
    struct Case {
        uint8_t address;
        // Pointers to atomic members, assigned through .* to turn individual availability flags
        // on.
        std::vector<std::atomic<uint8_t> AvailabilityFlags::*> flags;
        std::set<F> enabled;
        const char* caption;
    };
    // The four functions enabled in every case, matching the four flags set to 1 before each
    // dispatch.
    const std::set<F> always{F::Identification, F::FaultCodes, F::MeasuringBlocks,
                             F::ExtendedIdentification};
    const auto with = [&](std::set<F> more) {
        more.insert(always.begin(), always.end());
        return more;
    };
    using A = AvailabilityFlags;
    // Readiness is enabled for 0x01 and 0x31 but not for 0x02, even with the flag set; long
    // adaptation alone gets its own caption, and with ordinary adaptation the plural caption.
    const Case cases[] = {
        {0x01, {&A::hasReadiness}, with({F::Readiness}), ""},
        {0x31, {&A::hasReadiness}, with({F::Readiness}), ""},
        {0x02, {&A::hasReadiness, &A::hasSingleReading}, always, ""},
        {0x02, {&A::hasSelectiveOutputTests, &A::hasLogin}, with({F::OutputTests, F::Login}), ""},
        {0x46, {&A::hasLongAdaptation}, with({F::Adaptation}), "10 - Adaptacja długa"},
        {0x46, {&A::hasLongAdaptation, &A::hasAdaptation}, with({F::Adaptation}), "10 - Adaptacje"},
        {0x15, {&A::hasCoding, &A::hasBasicSetting}, with({F::Coding, F::BasicSetting}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.address));
        session.controlUnitAddress = c.address;
        AvailabilityFlags& flags = session.available;
        // The session persists across cases, so every optional flag is cleared first to keep one
        // case from leaking into the next.
        for (auto flag : {&A::hasBasicSetting, &A::hasOutputTests, &A::hasSelectiveOutputTests,
                          &A::hasAdaptation, &A::hasCoding, &A::hasLogin, &A::hasReadiness,
                          &A::hasSingleReading, &A::hasLongAdaptation})
            (flags.*flag) = 0;
        for (auto flag : {&A::hasFaultCodes, &A::hasExtendedIdentification, &A::hasIdentification,
                          &A::hasMeasuringBlocks})
            (flags.*flag) = 1;
        for (auto flag : c.flags)
            (flags.*flag) = 1;
        // Cleared so a result from the previous case cannot satisfy this case's check.
        menu.enabled.clear();
        menu.adaptationCaption.clear();
        program.dispatch(EvFunctionList);
        EXPECT_EQ(enabled(), c.enabled);
        EXPECT_EQ(menu.adaptationCaption, c.caption);
    }
}

// A shown Resume screen must be resumed by the first success of a new run, except KW1281 connect
// while the menu is shown, and the keep-alive.
TEST_F(ConnectionRowsTest, ResumeScreenClosesOnTheFirstSuccessOfTheNewRun) {
    struct Case {
        uint16_t code;
        bool menuShown;
        bool resumed;
    };
    const Case cases[] = {
        {EvKw1281Connected, true, false},  // the menu takes the protocol instead
        {EvKw1281Connected, false, true},
        {EvKwp2000Connected, true, true},
        {EvSessionStarted, true, true},
        {EvKw1281Identification, true, true},
        {EvKw1281IdentificationPartial, false, true},
        {EvKw1281MoreIdentification, true, true},
        {EvIdentification, true, true},
        {EvFunctionList, false, true},
        {EvLinkAlive, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        menu.setShown(c.menuShown);
        resume.setShown(true);
        screenLog().clear();
        program.dispatch(c.code);
        // Counts as resumed only when the log holds exactly the single resume entry.
        EXPECT_EQ(screenLog() == std::vector<std::string>{"resumed Resume"}, c.resumed);
    }
}

TEST_F(ConnectionRowsTest, ProtocolLabelAndLostLink) {
    // The protocol label comes from companions().protocolKind at the moment of the connect event.
    program.context.companions().protocolKind = ProtocolKind::Kwp2000Can;
    program.dispatch(EvKwp2000Connected);
    EXPECT_EQ(menu.protocol, "Typ protokołu komunikacyjnego: CAN");
    program.context.companions().protocolKind = ProtocolKind::Kwp2000KLine;
    program.dispatch(EvKwp2000Connected);
    EXPECT_EQ(menu.protocol, "Typ protokołu komunikacyjnego: KWP 2000");

    program.dispatch(EvKw1281LinkLost);
    menu.setShown(false);
    program.dispatch(EvLinkLost);  // without the menu the link is not resumed
    // After both losses the log holds only the opening of the Resume screen.
    EXPECT_EQ(screenLog(), std::vector<std::string>{"open Resume"});
}

// With the limit at 3 and three attempts made, a fourth no-answer leaves the menu and status
// screen before the message is shown.
TEST_F(ConnectionRowsTest, AttemptsBeyondTheLimitCloseEveryScreenBeforeTheMessage) {
    globalSettings.maxConnectAttempts = 3;
    status.attempts = 3;
    size_t logAtMessage = 0;
    std::vector<MessageRequest> messages;
    // The override handles every message for its lifetime, answering Ok and noting how long the
    // screen log was when the message came.
    const MessageHandlerOverride spy([&](const MessageRequest& request) {
        logAtMessage = screenLog().size();
        messages.push_back(request);
        return QMessageBox::Ok;
    });
    program.dispatch(EvNoAnswer);
    EXPECT_EQ(status.attempts, 4u);
    EXPECT_EQ(screenLog(),
              (std::vector<std::string>{"leave FunctionMenu", "leave ConnectionStatus"}));
    // Both leave entries were already logged when the message was shown.
    EXPECT_EQ(logAtMessage, 2u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption.toStdString(), "Harmodyne!");
    EXPECT_EQ(messages[0].text.toStdString(),
              "                   Sterownik nie odpowiada.\n Proszę sprawdzić zasilanie oraz "
              "podłączenie interfejsu \n        i ponowić próbę połączenia ze sterownikiem.");
}

TEST_F(ConnectionRowsTest, RetryThatCannotOpenTheInterfaceLeavesTheMenu) {
    globalSettings.connectionMethod = 0;
    globalSettings.maxConnectAttempts = 5;
    globalSettings.portSetting = "tty:/dev/harmodyne-no-such-port";
    session.controlUnitAddress = 0x01;
    program.context.companions().sessionThreadDone = 1;
    program.dispatch(EvUnknownProtocol);
    // Method 0 at address 0x01 retries over K-line, which the status line and kLineFirst both
    // reflect.
    EXPECT_EQ(status.lines, std::vector<std::string>{"Trwa łączenie (KWP), próba 2"});
    EXPECT_EQ(globalSettings.kLineFirst, 1);
    // The port cannot be opened, so the retry ends in a single message and leaves the menu.
    EXPECT_EQ(program.messages.requests.size(), 1u) << "the interface message";
    EXPECT_EQ(screenLog(), std::vector<std::string>{"leave FunctionMenu"});
}

TEST_F(ConnectionRowsTest, NoNewAttemptOnceTheMenuIsLeft) {
    menu.leaving = true;
    program.dispatch(EvNoAnswer);
    // While the menu is being left, a no-answer neither counts a new attempt nor shows a message.
    EXPECT_EQ(status.attempts, 1u);
    EXPECT_TRUE(program.messages.requests.empty());
}

// The dispatcher with the session thread of the demo vehicle behind it.
class DispatcherWithVehicleTest : public ::testing::Test {
protected:
    DispatcherWithVehicleTest() {
        // The demo port and CAN first are set for each test, since globalSettings outlives any
        // single test.
        globalSettings.portSetting = "demo";
        globalSettings.kLineFirst = line_kind::Can;
        QObject::connect(&program.context.dispatcher(), &EventDispatcher::eventHandled,
                         [this](uint16_t code) { handled.push_back(code); });
    }
    // Ends the run and waits for the session thread before the harness members are destroyed, so
    // no session thread outlives them.
    ~DispatcherWithVehicleTest() override {
        program.context.finishRun();
        waitForSessionThreadDone(program.context);
    }
    bool handledEvent(uint16_t code) const {
        return std::find(handled.begin(), handled.end(), code) != handled.end();
    }

    static constexpr ScreenEntry kBlockScreen[] = {
        {Role::MeasuringBlocks4, fake<Role::MeasuringBlocks4>}};
    DispatchHarness program{kBlockScreen};
    std::vector<uint16_t> handled;
};

// The reading loop overwrites the values as soon as it has posted; the screen
// reads the copy that came with its event (ThreadSanitizer watches the rest).
TEST_F(DispatcherWithVehicleTest, ScreensReadTheResultsPostedWithTheirEvent) {
    auto& screen = program.screen<FakeScreen>(Role::MeasuringBlocks4);
    screen.setShown(true);
    DiagSession& session = program.context.session();
    session.controlUnitAddress = 0x09;  // KWP2000 on CAN
    // The function list and a first keep-alive mark an established connection before a block is
    // requested.
    ASSERT_TRUE(program.context.startSession(SessionStart::Diagnostic));
    ASSERT_TRUE(test::waitUntil([&] { return handledEvent(EvFunctionList); }));
    ASSERT_TRUE(test::waitUntil([&] { return handledEvent(EvLinkAlive); }));

    session.blockRequest[1] = 1;
    session.request = Kwp2000ReadBlock;
    size_t checked = 0;
    // Each poll checks only the events that arrived since the last one, and passes after 30
    // block-value events, each carrying values for block 1.
    ASSERT_TRUE(test::waitUntil([&] {
        for (; checked < screen.events.size(); ++checked) {
            EXPECT_EQ(screen.events[checked], EvBlockValues);
            EXPECT_EQ(screen.lastResults.blockSent, 1);
            EXPECT_FALSE(screen.lastResults.values.empty());
        }
        return checked >= 30;
    }));
    // Returns the session to idle before teardown ends the run.
    session.request = Kwp2000Idle;
}

// The scan's probe: done is set to 0, the next run started and waited for,
// while the run before it is still connecting.
TEST_F(DispatcherWithVehicleTest, ACallerWaitingForItsRunSeesItEnd) {
    DiagSession& session = program.context.session();
    // The address matches no unit, so each run ends after its attempt.
    session.controlUnitAddress = 0x42;  // no such unit: each run ends after its attempt
    ASSERT_TRUE(program.context.startSession(SessionStart::Diagnostic));
    // done is reset while the first run is still connecting; the wait below must then return only
    // after the second run has ended.
    program.context.companions().sessionThreadDone = 0;
    ASSERT_TRUE(program.context.startSession(SessionStart::Diagnostic));
    waitForSessionThreadDone(program.context);
    EXPECT_FALSE(program.context.runGoing()) << "the second run has ended";
}

}  // namespace
}  // namespace hd
