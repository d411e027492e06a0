#pragma once
// The screens the dispatcher updates that are left by their "Powrót" button,
// and among them those that are shown again after a lost link has been
// resumed.

#include "dispatch/dispatch_targets.h"
#include "screens/kit/full_screen.h"

namespace hd {

// "Powrót" allows the closing and closes; closing clears the visible flag.
// A screen with more to do overrides either and calls it where it fits.
template <class Target = DispatchTarget, class Page = FullScreen>
class BackButtonScreen : public Page, public Target {
public:
    using Page::Page;

    // DispatchTarget
    void pressLeaveButton() override { B_POWROTClick(); }

protected:
    void FormClose() override { this->setVisibleFlag(false); }
    virtual void B_POWROTClick() {
        this->allowClose();
        this->close();
    }
};

// After a lost link has been resumed, shown again so that it posts its
// request anew.
class ReturningScreen : public BackButtonScreen<> {
public:
    using BackButtonScreen::BackButtonScreen;

    // DispatchTarget
    void restartAfterResume() override { FormShow(); }
};

}  // namespace hd
