#pragma once
// The program-wide settings that the screens, the dispatcher and the session
// thread read.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/port/port_setting.h"

namespace hd {

struct GlobalSettings {
    // The chosen client size, one of kWindowSizes; every screen lays itself out by it.
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    // The size of the display, which bounds the window sizes on offer.
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    uint8_t kLineFirst = 0;        // 1: the next connection attempt uses the K-line, 0: CAN
    uint8_t connectionMethod = 0;  // 0 K-line only, 1 CAN only, 2 CAN and K-line by turns
    uint8_t maxConnectAttempts = 0;
    uint8_t channelNotSupported = 0;  // the unit refused a block or channel
    uint8_t printingAvailable = 0;    // the printout screen could be created
    std::string portSetting{kDefaultPortSetting};
};

extern GlobalSettings globalSettings;

// The ways of connecting that "Sposób" names, in the order of the
// connection-way dialog's items.
struct ConnectionWay {
    std::string_view name;
    uint8_t connectionMethod;
    uint8_t kLineFirst;
    uint8_t maxConnectAttempts;
};
inline constexpr std::array<ConnectionWay, 3> kConnectionWays{{
    {"Tylko KWP", 0, 1, 5},
    {"Tylko CAN", 1, 0, 5},
    {"CAN i KWP", 2, 0, 10},
}};
inline constexpr std::string_view kDefaultConnectionWay = "CAN i KWP";

// Sets connectionMethod, kLineFirst and maxConnectAttempts by the way named
// `name`. False, with the three left as they are, for any other name.
bool applyConnectionWay(std::string_view name, GlobalSettings& settings);

}  // namespace hd
