#pragma once
// Waiting in tests of screens: the event loop runs (the dispatcher's timer,
// the screens' timers) until a condition holds or the time is up.

#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace hd::test {

inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    if (condition()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

// Lets the event loop run for a while, e.g. to see that something does not happen.
inline void runEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace hd::test
