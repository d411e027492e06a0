#pragma once
// The event dispatcher: every outcome of the session thread reaches the user
// through the main form's 1 ms Timer. The session thread's postEvent stores
// the code with a copy of the results it announces and has the
// user-interface thread enable the timer, waiting until
// it has (as a blocking queued call would); TimerTimer then disables the
// timer, releases a screen that waits for an answer and runs the code's row
// of the event table. Only the latest code is handled when two arrive before
// the timer fires.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <condition_variable>
#include <cstdint>
#include <mutex>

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
    // once: that thread is about to wait for the session thread itself. The
    // timer is still enabled when the user interface gets to it.
    void setUserInterfaceWaiting(bool waiting);

signals:
    // After every dispatch, the row's handler done (or dropped).
    void eventHandled(uint16_t code);

private:
    Q_INVOKABLE void enableTimer();
    Q_INVOKABLE void markRunEnded();

    SessionContext& context_;
    QPointer<QTimer> timer_;

    // The hand-off: postEvent waits until the timer has been enabled for its
    // ticket. Holding the lock from storing the code to the wait also orders the
    // session thread's results before everything the user interface does next.
    std::mutex handOff_;
    std::condition_variable timerEnabled_;
    uint64_t postedTicket_ = 0;
    uint64_t enabledTicket_ = 0;
    bool userInterfaceWaiting_ = false;
    // The latest event with its results; an earlier one not yet handled is
    // overwritten, as the record's event code is.
    PostedEvent latest_;
    std::function<void()> pendingRunEnd_;
    bool stopped_ = false;
};

}  // namespace hd
