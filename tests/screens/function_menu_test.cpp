// The function menu without a vehicle, and the layouts of the full-size
// screens at the three window sizes.

#include <gtest/gtest.h>

#include <QApplication>

#include "screen_program.h"
#include "support/fake_screens.h"

namespace hd {
namespace {

using test::ScreenProgram;

// The menu shown while the interface is missing: it opens, but no run starts.
class MenuWithoutInterfaceTest : public ::testing::Test {
protected:
    // The menu reference is bound after program is built, because program is declared first. The
    // constructor then shows the menu and waits for its flag.
    MenuWithoutInterfaceTest() : menu(program.menu()) {
        program.screens().show(ScreenRole::FunctionMenu);
        test::waitUntil([&] { return menu.visibleFlag(); });
    }
    // A port path that cannot be opened, so the interface is missing and no run starts.
    ScreenProgram program{{.port = "tty:/dev/harmodyne-no-such-port"}};
    TForm_Polacz& menu;
};

TEST_F(MenuWithoutInterfaceTest, StartsWithEmptyFieldsAndEveryFunctionDisabled) {
    ASSERT_TRUE(menu.isVisible());
    EXPECT_TRUE(menu.visibleFlag()) << "set on the first activation";
    // Exactly one message, the failure to start the run.
    ASSERT_EQ(program.messages.requests.size(), 1u) << "the run could not start";
    EXPECT_TRUE(test::waitUntil([&] { return program.status().isVisible(); }));
    for (const QLabel* field : {menu.P_IDENT, menu.P_KOMPONENT, menu.P_KODOWANIE, menu.P_WSC,
                                menu.P_IMPORTER, menu.P_DODATK1, menu.P_DODATK2, menu.L_PROTOKOL})
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    // Every ShapeButton child is disabled except the back button.
    for (const ShapeButton* button : menu.findChildren<ShapeButton*>())
        EXPECT_EQ(button->isEnabled(), button == menu.B_POWROT)
            << button->objectName().toStdString();
    EXPECT_EQ(menu.SC_STATUS->endColour(), program.main().activityGrey);
    EXPECT_EQ(globalSettings.kLineFirst, 0) << "\"CAN i KWP\" starts on CAN";
    EXPECT_EQ(menu.P_IDENT->palette().color(QPalette::WindowText), QColor(50, 120, 0));

    // Enabling this function is not enough to enable its button.
    menu.enableFunction(MenuFunction::ProtectedAccess);
    EXPECT_FALSE(menu.B_ZAAWANS6->isEnabled()) << "\"Dostęp chroniony\" is never offered";

    // Closing the status screen also closes the menu.
    program.status().B_CLOSE->click();  // the status screen's close leaves the menu
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(menu.visibleFlag());
    EXPECT_TRUE(test::waitUntil([&] { return !program.status().isVisible(); }));
}

TEST_F(MenuWithoutInterfaceTest, CancelledBasicSettingsWarningChangesNothing) {
    menu.enableFunction(MenuFunction::BasicSetting);
    // Answers every message box with Cancel and records its request.
    const test::MessageRecorder cancel(QMessageBox::Cancel);
    menu.B_ZAAWANS2->click();
    ASSERT_EQ(cancel.requests.size(), 1u);
    const MessageRequest& warning = cancel.requests[0];
    EXPECT_EQ(warning.caption.toStdString(), "Harmodyne");
    EXPECT_EQ(warning.icon, QMessageBox::NoIcon);
    EXPECT_EQ(warning.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // The text is padded with 72 spaces before the heading and 43 before the last line, with its
    // line breaks at fixed points.
    EXPECT_EQ(warning.text.toStdString(),
              std::string(72, ' ') + "Uwaga!\n" +
                  "Po wyborze numeru bloku nastaw podstawowych i naciśnięciu klawisza \"Przejdź "
                  "do bloku\", nastąpi\nnatychmiastowe uruchomienie procedur kalibracji "
                  "elementów. Przed wykonaniem tej operacji należy\n" +
                  std::string(43, ' ') + "zapoznać się z instrukcją serwisową pojazdu!");
    // After Cancel, the menu stays shown with its basic heading, and the advanced heading is still
    // shown.
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.L_PODSTAWOWE->text().toStdString(), "FUNKCJE PODSTAWOWE");
    EXPECT_FALSE(menu.L_ZAAWANS->isHidden());
}

// The function buttons open the screens of later functions, where they exist,
// with the heading of the function while it is open.
TEST(FunctionMenuTest, FunctionButtonsOpenTheirScreensWithTheirHeadings) {
    using Role = ScreenRole;
    using test::fake;
    // The real menu among fakes; the fakes append what the menu asks of them to screenLog, which
    // the cases compare.
    const ScreenEntry order[] = {
        {Role::FunctionMenu, test::create<TForm_Polacz>},
        {Role::FaultCodes, fake<Role::FaultCodes>},
        {Role::SingleReading, fake<Role::SingleReading>},
        {Role::Readiness, fake<Role::Readiness>},
        {Role::OutputTests, fake<Role::OutputTests>},
        {Role::OutputTestsKwp2000, fake<Role::OutputTestsKwp2000>},
        {Role::CodingKw1281, fake<Role::CodingKw1281>},
        {Role::CodingKwp2000, fake<Role::CodingKwp2000>},
        {Role::Login, fake<Role::Login>},
        {Role::BlockChoice, test::create<test::FakeBlockChoice>},
        {Role::AdvancedIdentification, test::create<test::FakeIdentificationText>},
    };
    test::DispatchHarness program(order);
    auto& menu = program.screen<TForm_Polacz>(Role::FunctionMenu);
    menu.show();
    // Showing the menu already asks the block-choice screen once, before any button is pressed.
    EXPECT_EQ(test::screenLog(), std::vector<std::string>{"number 1 BlockChoice"});
    // Casts each int from zero to ProtectedAccess back to the enum, so every function is enabled.
    for (int function = 0; function <= static_cast<int>(MenuFunction::ProtectedAccess); ++function)
        menu.enableFunction(static_cast<MenuFunction>(function));

    struct Case {
        ShapeButton* button;
        ProtocolKind protocol;
        Role opened;
        std::vector<std::string> asked;  // of the screens, besides showing one
        const char* heading;
        int request;  // -1: left as it was
    };
    const auto kw1281 = ProtocolKind::Kw1281;
    const auto can = ProtocolKind::Kwp2000Can;
    const char* const basic = "FUNKCJE PODSTAWOWE";
    // The same button can open different screens depending on the protocol kind, as B_ZAAWANS1 and
    // B_ZAAWANS3 show, so each case sets the protocol before clicking.
    const Case cases[] = {
        {menu.B_PODST2, kw1281, Role::FaultCodes, {}, basic, -1},
        {menu.B_PODST3, kw1281, Role::BlockChoice, {"mode 1 BlockChoice"}, basic, -1},
        {menu.B_PODST4, kw1281, Role::SingleReading, {}, "POJEDYŃCZY ODCZYT", -1},
        {menu.B_PODST6, can, Role::Readiness, {}, "KODY GOTOWOŚCI", -1},
        {menu.B_PODST5,
         can,
         Role::AdvancedIdentification,
         {"unit mode AdvancedIdentification"},
         basic,
         Kwp2000ReadExtendedIdentification},
        {menu.B_ZAAWANS1, kw1281, Role::OutputTests, {}, "TESTY ELEMENTÓW", -1},
        {menu.B_ZAAWANS1, can, Role::OutputTestsKwp2000, {}, "TESTY ELEMENTÓW", -1},
        {menu.B_ZAAWANS2, kw1281, Role::BlockChoice, {"mode 0 BlockChoice"}, basic, -1},
        {menu.B_ZAAWANS3, kw1281, Role::CodingKw1281, {}, "ZMIANA KODOWANIA", -1},
        {menu.B_ZAAWANS3,
         ProtocolKind::Kwp2000KLine,
         Role::CodingKwp2000,
         {},
         "ZMIANA KODOWANIA",
         -1},
        {menu.B_ZAAWANS4, can, Role::BlockChoice, {"mode 2 BlockChoice"}, basic, -1},
        {menu.B_ZAAWANS5, can, Role::Login, {}, "LOGOWANIE", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        program.context.companions().protocolKind = c.protocol;
        // Reset before each click, so a request left by an earlier case cannot hide whether this
        // one sets it.
        program.context.session().request = Kw1281Idle;
        test::screenLog().clear();
        std::string headingWhileOpen;
        bool advancedHeadingHidden = false;
        std::vector<std::string> shown;
        // While the function's screen is open: what the menu shows; then it closes.
        QTimer::singleShot(0, [&] {
            headingWhileOpen = menu.L_PODSTAWOWE->text().toStdString();
            advancedHeadingHidden = menu.L_ZAAWANS->isHidden();
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window != &menu && window != &program.main) {
                    shown.push_back(window->objectName().toStdString());
                    window->hide();
                }
        });
        c.button->click();
        EXPECT_EQ(shown, std::vector<std::string>{test::roleName(c.opened)});
        EXPECT_EQ(test::screenLog(), c.asked);
        EXPECT_EQ(headingWhileOpen, c.heading);
        // The advanced heading is hidden exactly when the heading differs from the basic one.
        EXPECT_EQ(advancedHeadingHidden, std::string(c.heading) != basic);
        EXPECT_EQ(menu.L_PODSTAWOWE->text().toStdString(), basic);
        EXPECT_FALSE(menu.L_ZAAWANS->isHidden());
        // Only the extended identification case sets a request; every other case must leave it at
        // Kw1281Idle.
        EXPECT_EQ(program.context.session().request,
                  c.request < 0 ? uint16_t{Kw1281Idle} : static_cast<uint16_t>(c.request));
    }
    menu.B_ZAAWANS6->click();  // "Dostęp chroniony" does nothing
    // The log stays empty, so no screen was asked for anything.
    EXPECT_TRUE(test::screenLog().empty());
}

// Each figure of the 800 x 600 design times 1.28 or 1.6, truncated.
TEST(FullScreenLayoutTest, SelectionAndMenuScaleWithTheWindow) {
    struct Case {
        QSize window;
        QRect panel;
        QRect silnik;
        QRect list;
        QRect light;
        QRect firstFunction;
        QRect back;
        int unitFont;
    };
    // Example for the silnik button: 335,183 at 800x600 becomes 428,234 at 1024 (335*1.28=428.8
    // and 183*1.28=234.24, truncated) and 536,292 at 1280 (183*1.6=292.8). The 1280x1024 panel is
    // 960 high (600*1.6) and starts at y 32, half of the 64 spare rows. Child positions are
    // relative to the panel.
    const Case cases[] = {
        {{800, 600},
         {0, 0, 800, 600},
         {335, 183, 194, 50},
         {43, 204, 256, 30},
         {742, 22, 30, 30},
         {40, 302, 336, 32},
         {624, 528, 150, 50},
         12},
        {{1024, 768},
         {0, 0, 1024, 768},
         {428, 234, 248, 64},
         {55, 261, 327, 38},
         {949, 28, 38, 38},
         {51, 386, 430, 40},
         {798, 675, 192, 64},
         15},
        {{1280, 1024},
         {0, 32, 1280, 960},
         {536, 292, 310, 80},
         {68, 326, 409, 48},
         {1187, 35, 48, 48},
         {64, 483, 537, 51},
         {998, 844, 240, 80},
         19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.width());
        // A separate program for each size, so nothing carries over from one window size to the
        // next.
        ScreenProgram program({.window = c.window, .port = "tty:/dev/harmodyne-no-such-port"});
        program.openSelection();
        const TForm_Fast& selection = program.selection();
        EXPECT_EQ(selection.size(), c.window);
        // The selection screen is placed at the main window's position.
        EXPECT_EQ(selection.pos(), program.main().pos());
        EXPECT_EQ(selection.Panel->geometry(), c.panel);
        EXPECT_EQ(selection.B_SILNIK->geometry(), c.silnik);
        // The unit font scales the same way: 12 becomes 15 (15.36) and 19 (19.2).
        EXPECT_EQ(selection.B_SILNIK->font().pixelSize(), fontPixels(c.unitFont));
        EXPECT_EQ(selection.CB_STEROWNIKI->geometry(), c.list);
        EXPECT_EQ(selection.B_POWROT->geometry(), c.back);
        EXPECT_FALSE(selection.B_SILNIK->face().isNull());

        program.screens().show(ScreenRole::FunctionMenu);
        const TForm_Polacz& menu = program.menu();
        EXPECT_EQ(menu.Panel->geometry(), c.panel);
        EXPECT_EQ(menu.SC_STATUS->geometry(), c.light);
        EXPECT_EQ(menu.B_PODST1->geometry(), c.firstFunction);
        EXPECT_EQ(menu.B_POWROT->geometry(), c.back);
        // The background picture is exactly the size of the panel.
        EXPECT_EQ(menu.Tlo->picture().size(), c.panel.size());
    }
}

}  // namespace
}  // namespace hd
