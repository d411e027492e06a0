/*
 * Checks how the window size is chosen from the display size and the configuration. Checks how the
 * connection method, kLineFirst and the attempt count are set from a connection way name. Each
 * case starts from fresh GlobalSettings and from a configuration parsed out of text placed under
 * the section header.
 */
#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/global_settings.h"
#include "config/window_sizes.h"

namespace hd {
namespace {

TEST(WindowSizeTest, ChoosesTheConfiguredSizeIfTheDisplayAllowsIt) {
    struct Case {
        const char* what;
        int displayWidth;
        int displayHeight;
        const char* config;
        WindowSizeChoice choice;
        int width;
        int height;
    };
    constexpr auto kTooSmall = WindowSizeChoice::DisplayTooSmall;
    constexpr auto kUnsupported = WindowSizeChoice::UnsupportedSize;
    constexpr auto kChosen = WindowSizeChoice::Chosen;
    // A display under 800 x 600 in either direction gives DisplayTooSmall and leaves 0 x 0. A pair
    // that is not supported, including Width alone with the default height of 600, gives
    // UnsupportedSize but is still kept in the settings. A size larger than the display, or a
    // value that is not a number, falls back to 800 x 600.
    const Case cases[] = {
        {"display too narrow", 799, 600, "", kTooSmall, 0, 0},
        {"display too low", 1920, 599, "", kTooSmall, 0, 0},
        {"no configuration", 1920, 1080, "", kChosen, 800, 600},
        {"1024 x 768", 1024, 768, "Width=1024\nHeight=768", kChosen, 1024, 768},
        {"1280 x 1024", 1280, 1024, "Width=1280\nHeight=1024", kChosen, 1280, 1024},
        {"1024 x 600", 1920, 1200, "Width=1024\nHeight=600", kUnsupported, 1024, 600},
        {"only Width", 1920, 1200, "Width=1024", kUnsupported, 1024, 600},
        {"1280 x 1024 on 1024 x 768", 1024, 768, "Width=1280\nHeight=1024", kChosen, 800, 600},
        {"not a number", 1920, 1080, "Width=duże\nHeight=600", kChosen, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlobalSettings settings;
        const auto config = ConfigFile::parse(std::string("[Konfiguracja]\n") + c.config);
        EXPECT_EQ(pickWindowSize(c.displayWidth, c.displayHeight, config, settings), c.choice);
        EXPECT_EQ(settings.windowWidth, c.width);
        EXPECT_EQ(settings.windowHeight, c.height);
    }
}

TEST(ConnectionWayTest, SetsTheThreeSettingsOrLeavesThemForAnUnknownName) {
    struct Case {
        const char* name;
        bool known;
        uint8_t method;
        uint8_t kLineFirst;
        uint8_t attempts;
    };
    const Case cases[] = {
        {"Tylko KWP", true, 0, 1, 5},  {"Tylko CAN", true, 1, 0, 5}, {"CAN i KWP", true, 2, 0, 10},
        {"tylko kwp", false, 7, 7, 7}, {"", false, 7, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalSettings settings;
        // Setting all three fields to 7 first shows which fields a call leaves alone. A name that
        // is unknown, or that differs only in letter case, must return false and change none of
        // them.
        settings.kLineFirst = settings.connectionMethod = settings.maxConnectAttempts = 7;
        EXPECT_EQ(applyConnectionWay(c.name, settings), c.known);
        EXPECT_EQ(settings.connectionMethod, c.method);
        EXPECT_EQ(settings.kLineFirst, c.kLineFirst);
        EXPECT_EQ(settings.maxConnectAttempts, c.attempts);
    }
}

}  // namespace
}  // namespace hd
