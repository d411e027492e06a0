#pragma once
// Waiting in tests of screens: the event loop runs (the dispatcher's timer,
// the screens' timers) until a condition holds or the time is up; and clicks.

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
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

// A left click in the middle of a control, as the mouse gives it.
inline void click(QWidget& control) {
    const QPointF centre = QRectF(control.rect()).center();
    const QPointF global = control.mapToGlobal(centre);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, centre, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&control, &event);
    }
}

}  // namespace hd::test
