#pragma once
// The event dispatcher: every outcome of the session thread reaches the user
// through the main form's 1 ms Timer. The session thread's postEvent stores
// the code with a copy of the results it announces, has the user-interface
// thread enable the timer, and waits until TimerTimer has taken the event, so
// that no event is overwritten before it is handled; TimerTimer disables the
// timer, releases a screen that waits for an answer and runs the code's row
// of the event table. A handler that waits for the user (a message box) keeps
// the session thread waiting no longer than it takes to start.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "record/event_results.h"
#include "record/event_sink.h"

namespace hd {

class SessionContext;

class EventDispatcher : public QObject, public EventSink {
    Q_OBJECT

public:
    EventDispatcher(SessionContext& context, QTimer& timer);

    // Session thread. The results the event announces are copied with it.
    void postEvent(uint8_t code) override;
    // The end of a run is marked on the user-interface thread, behind the
    // events the run posted.
    void runEnded(std::function<void()> markDone) override;

    // User-interface thread: the handler of the main form's Timer.
    void TimerTimer();
    // Releases a screen that waits for an answer and runs the event's row.
    void dispatch(const PostedEvent& event);

    // No event reaches the screens any more: the program is ending.
    void stop() { stopped_ = true; }

    // While set, a postEvent waiting for the user-interface thread returns at
    // once: that thread is about to wait for the session thread itself, whose
    // run is ending. The timer is still enabled when the user interface gets
    // to it, and handles the latest event then.
    void setUserInterfaceWaiting(bool waiting);

signals:
    // After every dispatch, the row's handler done (or dropped).
    void eventHandled(uint16_t code);
    // After the end of a run has been marked, behind the events it posted (not
    // once the program is ending). A run that ended without the event its
    // caller waits for is seen here.
    void runEndMarked();

private:
    Q_INVOKABLE void enableTimer();
    Q_INVOKABLE void markRunEnded();

    SessionContext& context_;
    QPointer<QTimer> timer_;

    // Takes the posted event from the hand-off and lets its poster go on;
    // nothing when it has been taken already.
    std::optional<PostedEvent> takeLatest();

    // The hand-off: postEvent waits until the user-interface thread has taken
    // its ticket. Holding the lock from storing the code to the wait also
    // orders the session thread's results before everything the user
    // interface does next.
    std::mutex handOff_;
    std::condition_variable eventTaken_;
    uint64_t postedTicket_ = 0;
    uint64_t takenTicket_ = 0;
    bool userInterfaceWaiting_ = false;
    // The posted event with its results, until the timer takes it.
    PostedEvent latest_;
    std::function<void()> pendingRunEnd_;
    bool stopped_ = false;
};

}  // namespace hd
