#pragma once
// The event dispatcher: every outcome of the session thread reaches the user
// through the main form's 1 ms Timer. The session thread's postEvent stores
// the code and has the user-interface thread enable the timer, waiting until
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

#include "session/event_sink.h"

namespace hd {

class SessionContext;

class EventDispatcher : public QObject, public EventSink {
    Q_OBJECT

public:
    EventDispatcher(SessionContext& context, QTimer& timer);

    // Session thread.
    void postEvent(uint8_t code) override;

    // User-interface thread: the handler of the main form's Timer.
    void TimerTimer();

    // While set, a postEvent waiting for the user-interface thread returns at
    // once: that thread is about to wait for the session thread itself. The
    // timer is still enabled when the user interface gets to it.
    void setUserInterfaceWaiting(bool waiting);

signals:
    // After every dispatch, the row's handler done (or dropped).
    void eventHandled(uint16_t code);

private:
    Q_INVOKABLE void enableTimer();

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
};

}  // namespace hd
