// Pictures of the options menu and its two dialogs over the main screen at
// the three window sizes, for looking at them: written only when
// HD_SCREENSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QPainter>
#include <cstdlib>

#include "app/connection_way_dialog.h"
#include "app/options_menu.h"
#include "app/window_size_dialog.h"
#include "screen_program.h"

namespace hd {
namespace {

using test::ScreenProgram;

// By window width.
class OptionPicturesTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const char* folder = std::getenv("HD_SCREENSHOT_DIR");
        if (!folder) GTEST_SKIP() << "HD_SCREENSHOT_DIR is not set";
        folder_ = QString::fromLocal8Bit(folder);
    }
    // The window over the main screen, where it lies.
    void save(QWidget& window, const QString& name) const {
        QImage picture = program_->main().grab().toImage();
        QPainter(&picture).drawPixmap(window.pos() - program_->main().pos(), window.grab());
        const QString file = QStringLiteral("%1/%2-%3.png").arg(folder_, name).arg(GetParam());
        EXPECT_TRUE(picture.save(file)) << file.toStdString();
    }
    void start() {
        const WindowSize& size = windowSizeFor(GetParam());
        program_ = std::make_unique<ScreenProgram>(
            test::ProgramSetup{.window = {size.width, size.height}});
        ASSERT_TRUE(program_->started);
    }
    template <class Dialog>
    Dialog& open(ScreenRole role) const {
        auto& dialog = program_->screen<Dialog>(role);
        dialog.startOpenTimer();
        EXPECT_TRUE(test::waitUntil([&] { return dialog.isVisible(); }));
        return dialog;
    }

    QString folder_;
    std::unique_ptr<ScreenProgram> program_;
};

TEST_P(OptionPicturesTest, MenuAndDialogs) {
    start();
    globalSettings.printingAvailable = 0;  // one entry shown disabled
    program_->main().B_OPCJE->click();
    auto& menu = program_->screen<TForm_Opcje>(ScreenRole::OptionsMenu);
    save(menu, QStringLiteral("options-menu"));
    menu.close();

    auto& way = open<TForm_SposobPolacz>(ScreenRole::ConnectionWay);
    save(way, QStringLiteral("connection-way"));
    way.close();

    auto& size = open<TForm_WielkoscOkna>(ScreenRole::WindowSize);
    save(size, QStringLiteral("window-size"));
    size.close();
}

INSTANTIATE_TEST_SUITE_P(Sizes, OptionPicturesTest, ::testing::Values(800, 1024, 1280));

}  // namespace
}  // namespace hd
