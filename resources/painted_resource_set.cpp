#include "resources/painted_resource_set.h"

#include "resources/screen_art.h"

namespace hd {
namespace {

enum class Picture {
    None,
    MainBackground,
    Background,
    Panel,
    Face,
    ArrowUp,
    ArrowDown,
    Close,
    RecordIdle,
    RecordActive
};

// What each slot shows and its size in the 800 x 600 window; the larger
// windows scale the size by their width over 800, as their layouts do.
struct SlotPicture {
    Picture picture;
    int width;
    int height;
    art::FaceTone tone = art::FaceTone::Steel;
};

using art::FaceTone;
constexpr std::array<SlotPicture, slot::kCount> kSlotPictures{{
    {Picture::MainBackground, 800, 600},  // 0 main screen, slow-code choice
    {Picture::None, 0, 0},
    {Picture::None, 0, 0},
    {Picture::Background, 800, 600},  // 3 vehicle scan
    {Picture::Background, 420, 300},  // 4 small screens
    {Picture::Background, 800, 600},  // 5 fault codes, coding, output tests
    {Picture::Background, 800, 600},  // 6 10-value blocks
    {Picture::Background, 800, 600},  // 7 4-value blocks
    {Picture::Background, 800, 600},  // 8 to 11: 4-value blocks without one chart
    {Picture::Background, 800, 600},
    {Picture::Background, 800, 600},
    {Picture::Background, 800, 600},
    {Picture::Background, 800, 600},  // 12 function menu
    {Picture::Panel, 720, 173},       // 13 connection status
    {Picture::Background, 800, 600},  // 14 advanced identification
    {Picture::Background, 800, 600},  // 15 slow codes
    {Picture::Background, 800, 600},  // 16 help
    {Picture::ArrowUp, 40, 32},
    {Picture::ArrowDown, 40, 32},
    {Picture::Close, 25, 25},
    {Picture::Face, 150, 50, FaceTone::Graphite},  // 20 leaving the block choice
    {Picture::Face, 120, 40},                      // 21 to 24: print and save
    {Picture::Face, 120, 40},
    {Picture::Face, 120, 40},
    {Picture::Face, 120, 40},
    {Picture::RecordIdle, 150, 40},
    {Picture::RecordActive, 150, 40},
    {Picture::Face, 150, 50},                      // 27 small buttons
    {Picture::Face, 323, 108, FaceTone::Accent},   // 28 large buttons
    {Picture::Face, 150, 40, FaceTone::Accent},    // 29 connect, assistant, tests
    {Picture::Face, 180, 40},                      // 30 control units
    {Picture::Face, 140, 30, FaceTone::Graphite},  // 31 dialogs
    {Picture::Face, 250, 36},                      // 32 functions
    {Picture::None, 0, 0},
    {Picture::Face, 120, 32},  // 34 channels, basic settings
    {Picture::None, 0, 0},
    {Picture::Face, 200, 40, FaceTone::Graphite},  // 36 options menu
    {Picture::Face, 100, 30, FaceTone::Graphite},  // 37 settings dialogs, help, scan
    {Picture::Face, 150, 40},                      // 38 scan
    {Picture::Face, 120, 32},                      // 39 help
}};

}  // namespace

PaintedResourceSet::PaintedResourceSet(int windowWidth) : scale_(windowWidth / 800.0) {}

const QPixmap& PaintedResourceSet::picture(int slot) {
    if (slot < 0 || slot >= slot::kCount) return none_;
    const auto index = static_cast<size_t>(slot);
    if (!drawn_[index]) {
        pictures_[index] = draw(slot);
        drawn_[index] = true;
    }
    return pictures_[index];
}

QPixmap PaintedResourceSet::draw(int slot) const {
    const SlotPicture& entry = kSlotPictures[static_cast<size_t>(slot)];
    // Truncated like the sizes of the layout tables (323 x 1.28 = 413).
    const QSize size(static_cast<int>(entry.width * scale_),
                     static_cast<int>(entry.height * scale_));
    switch (entry.picture) {
        case Picture::MainBackground:
            return art::mainBackground(size, scale_);
        case Picture::Background:
            return art::screenBackground(size, scale_);
        case Picture::Panel:
            return art::panelBackground(size, scale_);
        case Picture::Face:
            return art::buttonFace(size, entry.tone, scale_);
        case Picture::ArrowUp:
        case Picture::ArrowDown:
            return art::arrowButton(size, entry.picture == Picture::ArrowUp, scale_);
        case Picture::Close:
            return art::closeButton(size, scale_);
        case Picture::RecordIdle:
        case Picture::RecordActive:
            return art::recordButton(size, entry.picture == Picture::RecordActive, scale_);
        case Picture::None:
            break;
    }
    return {};
}

}  // namespace hd
