#pragma once
// Waiting in tests of screens: the event loop runs (the dispatcher's timer,
// the screens' timers) until a condition holds or the time is up; clicks and typing.

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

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

// Runs `action` once from the event loop as soon as `condition` holds, while
// the timer lives. For a screen whose work waits in event loops of its own:
// they lie beneath the action and go on only when it has returned, so the
// action may not wait for that work.
inline std::unique_ptr<QTimer> onceWhen(std::function<bool()> condition,
                                        std::function<void()> action) {
    auto timer = std::make_unique<QTimer>();
    QObject::connect(
        timer.get(), &QTimer::timeout,
        [timer = timer.get(), condition = std::move(condition), action = std::move(action)] {
            if (!condition()) return;
            timer->stop();
            action();
        });
    timer->start(2);
    return timer;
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

// Types into the entry as the keyboard does, over what it held; an empty
// text empties it with Backspace.
inline void type(QLineEdit& entry, const QString& text) {
    entry.setFocus();
    entry.selectAll();
    if (text.isEmpty()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&entry, &press);
    }
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, character.unicode(), Qt::NoModifier, QString(character));
        QApplication::sendEvent(&entry, &press);
    }
}

}  // namespace hd::test
