#pragma once
// Section and key names of the configuration file, as the file spells them.

#include <array>
#include <string_view>

namespace hd::config {

inline constexpr std::string_view kSectionConfiguration = "Konfiguracja";
inline constexpr std::string_view kKeyWidth = "Width";    // client width of the main screen
inline constexpr std::string_view kKeyHeight = "Height";  // client height of the main screen

inline constexpr std::string_view kSectionConnection = "Połączenie";
inline constexpr std::string_view kKeyConnectionWay = "Sposób";  // see kConnectionWays
inline constexpr std::string_view kKeyPort = "Port";             // see link/port/port_setting.h

// The four heading lines of printouts, empty by default.
inline constexpr std::string_view kSectionHeader = "Nagłówek";
inline constexpr std::array<std::string_view, 4> kHeaderLineKeys{"L1", "L2", "L3", "L4"};

}  // namespace hd::config
