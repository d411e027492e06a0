// Pictures of the help screen at the three window sizes, for looking at
// them: the throttle body entry of the Passat B5 1.8T, with every style and
// two pictures, at its top and scrolled to its second picture. Written only
// when HD_SCREENSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <cstdlib>

#include "help_fixture.h"
#include "screens/screen_program.h"

namespace hd {
namespace {

class HelpPicturesTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const char* folder = std::getenv("HD_SCREENSHOT_DIR");
        if (!folder) GTEST_SKIP() << "HD_SCREENSHOT_DIR is not set";
        folder_ = QString::fromLocal8Bit(folder);
    }
    void save(QWidget& screen, const QString& name) const {
        const QString file = QStringLiteral("%1/%2-%3.png").arg(folder_, name).arg(GetParam());
        EXPECT_TRUE(screen.grab().save(file)) << file.toStdString();
    }

    QString folder_;
};

TEST_P(HelpPicturesTest, EntryWithEveryStyleAndTwoPictures) {
    const WindowSize& size = windowSizeFor(GetParam());
    test::ScreenProgram program(test::ProgramSetup{.window = {size.width, size.height}});
    ASSERT_TRUE(program.started);
    // Linked after the start: the screen opens its database when "Pomoc" is pressed.
    test::linkShippedHelp(program.folder);
    program.main().B_POMOC->click();
    auto& help = program.screen<TForm_Pomoc>(ScreenRole::Help);
    ASSERT_TRUE(help.isVisible());
    save(help, QStringLiteral("help-empty"));

    const std::array<std::pair<HelpColumn, QString>, 6> choices{{
        {HelpColumn::Make, QStringLiteral("Volkswagen")},
        {HelpColumn::Model, QStringLiteral("Passat B5")},
        {HelpColumn::Engine, QStringLiteral("1.8T")},
        {HelpColumn::Year, QStringLiteral("1999")},
        {HelpColumn::Unit, QStringLiteral("Silnik")},
        {HelpColumn::Topic, QStringLiteral("Nastawy podstawowe przepustnicy")},
    }};
    for (const auto& [column, value] : choices) {
        QComboBox& box = help.filter(column);
        box.setCurrentIndex(box.findText(value));
        ASSERT_GE(box.currentIndex(), 0) << value.toStdString();
        emit box.activated(box.currentIndex());
    }
    help.B_POKAZ->click();
    save(help, QStringLiteral("help-entry"));
    QScrollBar& scroll = *help.ScrollBox->verticalScrollBar();
    scroll.setValue(help.ScrollBox->pages[0]->pictures().back().at.y() - 40);
    save(help, QStringLiteral("help-entry-second-picture"));
    help.B_WYJDZ->click();
}

INSTANTIATE_TEST_SUITE_P(Sizes, HelpPicturesTest, ::testing::Values(800, 1024, 1280));

}  // namespace
}  // namespace hd
