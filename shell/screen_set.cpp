/*
 * Creates the program's screens from a table of roles and factories, owns them in creation order,
 * and finds them by role. Only the printout screen may fail without ending the start. Its failure
 * is reported and recorded as printingAvailable = 0. An exception from any other factory leaves
 * createAll and keeps the screens already made.
 */
#include "shell/screen_set.h"

#include <algorithm>

#include "config/global_settings.h"
#include "link/port/trace.h"

namespace hd {
namespace {

// The printout screen is optional: without it the program runs without printing.
std::unique_ptr<QWidget> createOptional(ScreenFactory create) {
    if (!create) return nullptr;
    try {
        return create();
    } catch (...) {
        reportDroppedFailure("creating the printout screen");
        return nullptr;
    }
}

}  // namespace

ScreenSet::~ScreenSet() {
    clear();
}

// Later screens may refer to earlier ones, so they go first.
void ScreenSet::clear() {
    // Popping from the back fixes the destruction order to newest first, which clearing the vector
    // in one call would not promise.
    while (!screens_.empty())
        screens_.pop_back();
}

void ScreenSet::createAll(std::span<const ScreenEntry> order) {
    for (const auto& [role, create] : order) {
        if (role == ScreenRole::Printout) {
            auto printout = createOptional(create);
            // Set on every pass through a printout entry, so a table with two such entries keeps
            // the result of the last one.
            globalSettings.printingAvailable = printout ? 1 : 0;
            if (printout) screens_.emplace_back(role, std::move(printout));
        } else if (create) {
            screens_.emplace_back(role, create());
        }
    }
}

QWidget* ScreenSet::find(ScreenRole role) const {
    // The first entry of that role is returned; with duplicate roles, later ones are never found.
    const auto screen = std::ranges::find(screens_, role, &decltype(screens_)::value_type::first);
    return screen == screens_.end() ? nullptr : screen->second.get();
}

void ScreenSet::hideAll() const {
    for (const auto& [role, screen] : screens_)
        screen->hide();
}

void ScreenSet::show(ScreenRole role) const {
    if (QWidget* screen = find(role)) screen->show();
}

void ScreenSet::showModal(ScreenRole role) const {
    QWidget* screen = find(role);
    if (!screen) return;
    // Modality is set before show because Qt applies a change of it only when the window is next
    // shown. The setting stays, so later plain shows of this screen are modal as well.
    screen->setWindowModality(Qt::ApplicationModal);
    screen->show();
}

}  // namespace hd
