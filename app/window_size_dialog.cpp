#include "app/window_size_dialog.h"

#include <algorithm>
#include <array>
#include <span>

#include "config/global_settings.h"
#include "config/window_sizes.h"
#include "dispatch/session_context.h"
#include "shell/main_form.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

const QString kTitle = QStringLiteral(" Rozmiar okna programu");

constexpr DialogDesign kDesign{
    {254, 160}, {0, 10, 254, 22, 12}, {20, 120, 100, 28, 10}, {134, 120, 100, 28, 10}};
constexpr ControlPlacement kSizes{14, 38, 226, 74, 9};

struct SizeItem {
    const char* text;
    const WindowSize& size;
};

// On a display that takes the two larger windows the sizes are called small,
// medium and large; on one that takes only the two smaller ones, medium and
// large.
constexpr std::array<SizeItem, 3> kWideDisplayItems{{
    {"Małe (800x600)", kWindowSizes[0]},
    {"Średnie (1024x768)", kWindowSizes[1]},
    {"Duże (1280x1024)", kWindowSizes[2]},
}};
constexpr std::array<SizeItem, 2> kMediumDisplayItems{{
    {"Średnie (800x600)", kWindowSizes[0]},
    {"Duże (1024x768)", kWindowSizes[1]},
}};
constexpr int kWideDisplayWidth = 1280;
constexpr int kWideDisplayHeight = 900;

bool displayTakes(int width, int height) {
    return globalSettings.displayWidth >= width && globalSettings.displayHeight >= height;
}

// The items that the display offers.
std::span<const SizeItem> offeredItems() {
    if (displayTakes(kWideDisplayWidth, kWideDisplayHeight)) {
        const WindowSize& largest = kWindowSizes[2];
        const bool takesLargest = displayTakes(largest.width, largest.height);
        return std::span(kWideDisplayItems).first(takesLargest ? 3 : 2);
    }
    const WindowSize& medium = kWindowSizes[1];
    if (displayTakes(medium.width, medium.height)) return kMediumDisplayItems;
    return {};
}

}  // namespace

TForm_WielkoscOkna::TForm_WielkoscOkna()
    : SettingsDialog(QStringLiteral("Form_WielkoscOkna"), kTitle,
                     QStringLiteral("Rozmiar okna programu")),
      RadioGroup(new RadioGroupBox(QStringLiteral("RadioGroup"), this)) {}

void TForm_WielkoscOkna::FormShow() {
    layoutFrame(kDesign);
    placeScaled(*RadioGroup, kSizes);
    QStringList texts;
    offered_.clear();
    for (const SizeItem& item : offeredItems()) {
        texts << QString::fromUtf8(item.text);
        offered_.push_back(&item.size);
    }
    RadioGroup->setItems(texts);
    const auto current =
        std::ranges::find(offered_, globalSettings.windowWidth, &WindowSize::width);
    RadioGroup->setItemIndex(static_cast<int>(current - offered_.begin()));
}

void TForm_WielkoscOkna::B_OKClick() {
    // The switch takes a moment; the heading says so, as the window has no title bar.
    Label1->setText(QStringLiteral("Proszę czekać ..."));
    repaint();
    TForm1& main = sessionContext().mainForm();
    const int item = RadioGroup->itemIndex();
    if (item >= 0) {
        const WindowSize& size = *offered_[static_cast<size_t>(item)];
        // Without the pictures of a size the program cannot go on.
        if (!loadScreenLibrary(size.libraryName)) {
            close();
            main.close();
            return;
        }
        globalSettings.windowWidth = size.width;
        globalSettings.windowHeight = size.height;
    }
    // The window covers the display, with nothing of the desktop beside it,
    // exactly when it is as large as the display. The full screen ends before
    // the layout, so that the layout's size and centre hold, and starts after
    // it, which would otherwise end it again.
    const bool coversDisplay = globalSettings.windowWidth == globalSettings.displayWidth &&
                               globalSettings.windowHeight == globalSettings.displayHeight;
    if (!coversDisplay) main.showNormal();
    main.applyLayout();
    if (coversDisplay) main.showFullScreen();
    Label1->setText(kTitle);
    close();
}

}  // namespace hd
