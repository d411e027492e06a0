#pragma once
// Waiting on the user-interface thread while the screens stay usable: the
// event loop runs, and the thread sleeps in it between looks at the condition.

#include <QEventLoop>
#include <functional>

class QWidget;

namespace hd {

class SessionContext;

// Runs the event loop until `done` holds. Returns early when the program is
// ending, as every event loop then does.
void waitOnEventLoop(const std::function<bool()>& done,
                     QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// Until the session thread has finished its run.
void waitForSessionThreadDone(SessionContext& context);
// Until the dispatcher has handled an event after a request (awaitingEvent 0).
void waitWhileAwaitingEvent(SessionContext& context);
// Shows the screen modally and runs the event loop until it is hidden again.
void showModalAndWait(QWidget& screen);

}  // namespace hd
