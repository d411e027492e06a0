#pragma once
// The screen resource set of the libraries: every picture drawn by
// screen_art at the resolution of the library's window size, when a screen
// first asks for it.

#include <array>

#include "resources/screen_resource_set.h"

namespace hd {

class PaintedResourceSet final : public ScreenResourceSet {
public:
    explicit PaintedResourceSet(int windowWidth);
    const QPixmap& picture(int slot) override;

private:
    QPixmap draw(int slot) const;

    double scale_;
    std::array<QPixmap, slot::kCount> pictures_;
    std::array<bool, slot::kCount> drawn_{};
    QPixmap none_;
};

}  // namespace hd
