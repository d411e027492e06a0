/*
 * Shows message boxes through one function-local handler that a MessageHandlerOverride replaces
 * for its lifetime. Each override restores the previous handler when destroyed, so overrides nest.
 * With no handler set, a modal QMessageBox over the active window answers.
 */
#include "shell/message_box.h"

#include <QApplication>

namespace hd {
namespace {

MessageHandler& currentHandler() {
    static MessageHandler handler;
    return handler;
}

}  // namespace

QMessageBox::StandardButton showMessage(const QString& caption, const QString& text,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) {
    if (const MessageHandler& handler = currentHandler())
        return handler({caption, text, icon, buttons});
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    // exec() returns the value of the standard button that was clicked, hence the cast.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

MessageHandlerOverride::MessageHandlerOverride(MessageHandler handler)
    : previous_(std::exchange(currentHandler(), std::move(handler))) {}

MessageHandlerOverride::~MessageHandlerOverride() {
    currentHandler() = std::move(previous_);
}

}  // namespace hd
