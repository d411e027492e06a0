#include "dispatch/event_loop_wait.h"

#include <QTimer>
#include <QWidget>

#include "dispatch/session_context.h"

namespace hd {
namespace {

// How often a wait looks at a condition that no event announces (the session
// thread ends its run without posting).
constexpr int kPollMs = 2;

}  // namespace

void waitOnEventLoop(const std::function<bool()>& done, QEventLoop::ProcessEventsFlags flags) {
    if (done()) return;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start();
    loop.exec(flags);
}

void waitForSessionThreadDone(SessionContext& context) {
    waitOnEventLoop([&] { return context.companions().sessionThreadDone == 1; });
}

void waitWhileAwaitingEvent(SessionContext& context) {
    waitOnEventLoop([&] { return context.companions().awaitingEvent == 0; });
}

void showModalAndWait(QWidget& screen) {
    screen.setWindowModality(Qt::ApplicationModal);
    screen.show();
    waitOnEventLoop([&] { return !screen.isVisible(); });
}

}  // namespace hd
