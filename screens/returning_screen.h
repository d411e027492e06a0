#pragma once
// A full screen the dispatcher updates that is left by its "Powrót" button and,
// after a lost link has been resumed, shown again so that it posts its request
// anew.

#include "dispatch/dispatch_targets.h"
#include "screens/full_screen.h"

namespace hd {

class ReturningScreen : public FullScreen, public DispatchTarget {
public:
    using FullScreen::FullScreen;

    // DispatchTarget
    void pressLeaveButton() override { B_POWROTClick(); }
    void restartAfterResume() override { FormShow(); }

protected:
    virtual void B_POWROTClick() = 0;
};

}  // namespace hd
