// Pictures of the connection and fault code screens at the three window
// sizes, for looking at them: written only when HD_SCREENSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QPainter>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <ostream>

#include "screen_program.h"
#include "screens/fault_codes_screen.h"

namespace hd {
namespace {

using test::ProgramSetup;
using test::ScreenProgram;
using test::waitUntil;

// The demo vehicle whose gearbox unit misses one keep-alive, so that the link
// breaks once and is resumed.
std::string profileWithOneMissedKeepAlive() {
    nlohmann::json profile = nlohmann::json::parse(test::demoProfileText());
    for (nlohmann::json& unit : profile["kwp2000Units"])
        if (unit["address"] == "02")
            unit["inject"] = {{{"kind", "noAnswer"}, {"request", "3E"}, {"times", 1}}};
    return profile.dump();
}

// A small window drawn over the screen beneath it, where it lies, cut to its shape.
QImage over(QWidget& beneath, QWidget& window) {
    QImage picture = beneath.grab().toImage();
    QPainter painter(&picture);
    const QPoint offset = window.pos() - beneath.pos();
    if (!window.mask().isEmpty()) painter.setClipRegion(window.mask().translated(offset));
    painter.drawPixmap(offset, window.grab());
    return picture;
}

// By window width.
class ScreenPicturesTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const char* folder = std::getenv("HD_SCREENSHOT_DIR");
        if (!folder) GTEST_SKIP() << "HD_SCREENSHOT_DIR is not set";
        folder_ = folder;
    }
    static QSize window() {
        const WindowSize& size = windowSizeFor(GetParam());
        return {size.width, size.height};
    }
    void save(const QImage& picture, const char* name) const {
        const QSize size = window();
        const QString file = QStringLiteral("%1/%2-%3x%4.png")
                                 .arg(QString::fromStdString(folder_), QString::fromLatin1(name))
                                 .arg(size.width())
                                 .arg(size.height());
        EXPECT_TRUE(picture.save(file)) << file.toStdString();
    }

    std::string folder_;
};

TEST_P(ScreenPicturesTest, ConnectionScreens) {
    ScreenProgram program({.window = window(), .profile = profileWithOneMissedKeepAlive()});
    ASSERT_TRUE(program.started);
    program.openSelection();
    program.selection().E_ADRES->setText(QStringLiteral("02"));
    save(program.selection().grab().toImage(), "selection");

    program.selection().B_POLACZ2->click();
    ASSERT_TRUE(waitUntil([&] { return program.status().isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return program.status().attempts() == 2; }));
    save(over(program.menu(), program.status()), "status");

    ASSERT_TRUE(waitUntil([&] { return program.resume().isVisible(); }));
    test::runEventLoopFor(1100);  // one step of the animation
    save(over(program.menu(), program.resume()), "resume");

    ASSERT_TRUE(waitUntil([&] { return !program.resume().isVisible(); }));
    ASSERT_TRUE(program.waitForIdentification());
    ASSERT_TRUE(waitUntil([&] { return program.menu().B_ZAAWANS1->isEnabled(); }));
    save(program.menu().grab().toImage(), "menu");
    program.leaveMenu();
}

// A CAN unit's faults, plain and with their details.
TEST_P(ScreenPicturesTest, FaultCodes) {
    ScreenProgram program({.connectionWay = "Tylko CAN", .window = window()});
    ASSERT_TRUE(program.started);
    program.openSelection();
    program.selection().E_ADRES->setText(QStringLiteral("09"));
    program.selection().B_POLACZ2->click();
    ASSERT_TRUE(program.waitForIdentification());
    auto& faults = program.screen<TForm_Kody>(ScreenRole::FaultCodes);
    program.screens().show(ScreenRole::FaultCodes);
    ASSERT_TRUE(waitUntil([&] { return faults.CB_SZCZEGOLY->isEnabled(); }));
    save(faults.grab().toImage(), "faults");
    test::click(*faults.CB_SZCZEGOLY);
    save(faults.grab().toImage(), "faults-detailed");
    faults.B_POWROT->click();
    program.leaveMenu();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenPicturesTest, ::testing::Values(800, 1024, 1280));

}  // namespace
}  // namespace hd
