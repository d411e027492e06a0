/*
 * Maps window widths to rows of kWindowSizes. It also picks the configured window size, checked
 * against the display size, and writes the choice into GlobalSettings.
 */
#include "config/window_sizes.h"

#include <algorithm>

#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/global_settings.h"

namespace hd {

size_t windowSizeIndex(int width) {
    // Matches by width alone, so 1024 gives row 1 and an unknown width such as 900 gives row 0.
    const auto size = std::ranges::find(kWindowSizes, width, &WindowSize::width);
    return size == kWindowSizes.end() ? 0 : static_cast<size_t>(size - kWindowSizes.begin());
}

const WindowSize& windowSizeFor(int width) {
    return kWindowSizes[windowSizeIndex(width)];
}

WindowSizeChoice pickWindowSize(int displayWidth, int displayHeight, const ConfigFile& config,
                                GlobalSettings& settings) {
    const WindowSize& smallest = kWindowSizes.front();
    if (displayWidth < smallest.width || displayHeight < smallest.height)
        return WindowSizeChoice::DisplayTooSmall;
    // The smallest size's width and height are passed as the values to use for a missing key.
    settings.windowWidth =
        config.intValue(config::kSectionConfiguration, config::kKeyWidth, smallest.width);
    settings.windowHeight =
        config.intValue(config::kSectionConfiguration, config::kKeyHeight, smallest.height);
    const bool supported = std::ranges::any_of(kWindowSizes, [&](const WindowSize& size) {
        return size.width == settings.windowWidth && size.height == settings.windowHeight;
    });
    // The unsupported pair stays in settings when this returns.
    if (!supported) return WindowSizeChoice::UnsupportedSize;
    // For example, a 1024x768 display with 1280x1024 configured falls back to 800x600.
    if (displayWidth < settings.windowWidth || displayHeight < settings.windowHeight) {
        settings.windowWidth = smallest.width;
        settings.windowHeight = smallest.height;
    }
    return WindowSizeChoice::Chosen;
}

}  // namespace hd
