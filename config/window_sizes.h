#pragma once
// The three window sizes of the program and the screen resource library of each.

#include <array>
#include <cstddef>
#include <string_view>

namespace hd {

class ConfigFile;
struct GlobalSettings;

struct WindowSize {
    int width;
    int height;
    std::string_view libraryName;     // loaded by name from the program's folder
    std::string_view createFunction;  // returns the library's ScreenResourceSet
    std::string_view deleteFunction;  // releases it
};

// Per-size layout tables list their rows in this order.
inline constexpr std::array<WindowSize, 3> kWindowSizes{{
    {800, 600, "Res800", "_CreateDll_800", "_DeleteDll_800"},
    {1024, 768, "Res1024", "_CreateDll_1024", "_DeleteDll_1024"},
    {1280, 1024, "Res1280", "_CreateDll_1280", "_DeleteDll_1280"},
}};

// The row of a per-size table for a window width; the smallest size for a
// width that is not one of the three.
size_t windowSizeIndex(int width);
const WindowSize& windowSizeFor(int width);

enum class WindowSizeChoice { DisplayTooSmall = -2, UnsupportedSize = -1, Chosen = 1 };

// Sets windowWidth and windowHeight from "Width" and "Height" of the
// configuration: DisplayTooSmall when the display is below the smallest size,
// UnsupportedSize when the configured pair is not one of the three, and the
// smallest size when the display is too small for the configured one.
WindowSizeChoice pickWindowSize(int displayWidth, int displayHeight, const ConfigFile& config,
                                GlobalSettings& settings);

}  // namespace hd
