// The function menu without a vehicle, and the layouts of the full-size
// screens at the three window sizes.

#include <gtest/gtest.h>

#include "screen_program.h"

namespace hd {
namespace {

using test::ScreenProgram;

// The menu shown while the interface is missing: it opens, but no run starts.
class MenuWithoutInterfaceTest : public ::testing::Test {
protected:
    MenuWithoutInterfaceTest() : menu(program.menu()) {
        program.screens().show(ScreenRole::FunctionMenu);
        test::waitUntil([&] { return menu.visibleFlag(); });
    }
    ScreenProgram program{{.port = "tty:/dev/harmodyne-no-such-port"}};
    TForm_Polacz& menu;
};

TEST_F(MenuWithoutInterfaceTest, StartsWithEmptyFieldsAndEveryFunctionDisabled) {
    ASSERT_TRUE(menu.isVisible());
    EXPECT_TRUE(menu.visibleFlag()) << "set on the first activation";
    ASSERT_EQ(program.messages.requests.size(), 1u) << "the run could not start";
    EXPECT_TRUE(test::waitUntil([&] { return program.status().isVisible(); }));
    for (const QLabel* field : {menu.P_IDENT, menu.P_KOMPONENT, menu.P_KODOWANIE, menu.P_WSC,
                                menu.P_IMPORTER, menu.P_DODATK1, menu.P_DODATK2, menu.L_PROTOKOL})
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    for (const ShapeButton* button : menu.findChildren<ShapeButton*>())
        EXPECT_EQ(button->isEnabled(), button == menu.B_POWROT)
            << button->objectName().toStdString();
    EXPECT_EQ(menu.SC_STATUS->endColour(), program.main().activityGrey);
    EXPECT_EQ(globalSettings.kLineFirst, 0) << "\"CAN i KWP\" starts on CAN";
    EXPECT_EQ(menu.P_IDENT->palette().color(QPalette::WindowText), QColor(50, 120, 0));

    menu.enableFunction(MenuFunction::ProtectedAccess);
    EXPECT_FALSE(menu.B_ZAAWANS6->isEnabled()) << "\"Dostęp chroniony\" is never offered";

    program.status().B_CLOSE->click();  // the status screen's close leaves the menu
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(menu.visibleFlag());
    EXPECT_TRUE(test::waitUntil([&] { return !program.status().isVisible(); }));
}

TEST_F(MenuWithoutInterfaceTest, CancelledBasicSettingsWarningChangesNothing) {
    menu.enableFunction(MenuFunction::BasicSetting);
    const test::MessageRecorder cancel(QMessageBox::Cancel);
    menu.B_ZAAWANS2->click();
    ASSERT_EQ(cancel.requests.size(), 1u);
    const MessageRequest& warning = cancel.requests[0];
    EXPECT_EQ(warning.caption.toStdString(), "Harmodyne");
    EXPECT_EQ(warning.icon, QMessageBox::NoIcon);
    EXPECT_EQ(warning.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(warning.text.toStdString(),
              std::string(72, ' ') + "Uwaga!\n" +
                  "Po wyborze numeru bloku nastaw podstawowych i naciśnięciu klawisza \"Przejdź "
                  "do bloku\", nastąpi\nnatychmiastowe uruchomienie procedur kalibracji "
                  "elementów. Przed wykonaniem tej operacji należy\n" +
                  std::string(43, ' ') + "zapoznać się z instrukcją serwisową pojazdu!");
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.L_PODSTAWOWE->text().toStdString(), "FUNKCJE PODSTAWOWE");
    EXPECT_FALSE(menu.L_ZAAWANS->isHidden());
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
        ScreenProgram program({.window = c.window, .port = "tty:/dev/harmodyne-no-such-port"});
        program.openSelection();
        const TForm_Fast& selection = program.selection();
        EXPECT_EQ(selection.size(), c.window);
        EXPECT_EQ(selection.pos(), program.main().pos());
        EXPECT_EQ(selection.Panel->geometry(), c.panel);
        EXPECT_EQ(selection.B_SILNIK->geometry(), c.silnik);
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
        EXPECT_EQ(menu.Tlo->picture().size(), c.panel.size());
    }
}

}  // namespace
}  // namespace hd
