#pragma once
// What a row of the event table can do: show a message, find the screens by
// role and act on those that exist and are visible, and the operations that
// many screens share (closeAllScreens, blink, fitFontSize).

#include <QString>
#include <cstdint>

#include "dispatch/dispatch_targets.h"
#include "record/event_results.h"
#include "shell/screen_set.h"

class QLabel;

namespace hd {

class SessionContext;
struct DiagSession;

// The screen of `role` as a T, or nullptr when it does not exist (or is no T).
template <class T>
T* findScreen(const ScreenSet& screens, ScreenRole role) {
    return dynamic_cast<T*>(screens.find(role));
}

// closeAllScreens: clears the request, then presses the leaving button of
// every visible diagnostic screen, the function menu first.
void closeAllScreens(SessionContext& context);

// blink: every second call switches the light between grey and red.
void blink(ActivityLight& light, uint32_t& counter);

// fitFontSize: the largest size from `limit` down at which the label's text
// fits its width in Arial; 0 when none does.
int fitFontSize(int limit, const QLabel& label);

// The no-answer message after the connection attempts are used up.
void showNoAnswerMessage();

class DispatchActions {
public:
    DispatchActions(SessionContext& context, const PostedEvent& event)
        : context_(context), event_(event) {}

    uint8_t code() const { return event_.code; }
    // The results as they were when the event was posted.
    const EventResults& results() const { return event_.results; }
    SessionContext& context() { return context_; }
    DiagSession& session();

    void info(const QString& text) const;
    void error(const QString& text) const;

    // The screen of `role` while it exists and its visible flag is set.
    template <class T = DispatchTarget>
    T* visible(ScreenRole role) const {
        T* screen = findScreen<T>(screens(), role);
        return screen && screen->visibleFlag() ? screen : nullptr;
    }

    // Hands the event to the screen's own handler when the screen is visible;
    // true when it did.
    bool deliver(ScreenRole role) const;
    // The same for a screen that need not be visible.
    void deliverEvenIfHidden(ScreenRole role) const;
    void pressLeaveButtonIfVisible(ScreenRole role) const;
    void closeAllScreens();
    // The unit refused a block or channel: the measuring-block and adaptation
    // screens restart their routine with the next request.
    void markChannelNotSupported() const;
    void closeStatusScreenIfVisible() const;
    // The link is back: the resume screen, if shown, may close.
    void resumeSucceeded() const;

private:
    const ScreenSet& screens() const;

    SessionContext& context_;
    const PostedEvent& event_;
};

}  // namespace hd
