#pragma once
// Every message box of the program goes through showMessage, so that tests
// can answer it without a window.

#include <QMessageBox>
#include <QString>
#include <functional>

namespace hd {

inline const QString kMessageCaption = QStringLiteral("Harmodyne");
inline const QString kNoAnswerCaption = QStringLiteral("Harmodyne!");

struct MessageRequest {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// Shows the message modally and returns the button the user chose.
QMessageBox::StandardButton showMessage(const QString& caption, const QString& text,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest&)>;

// While one exists, showMessage asks `handler` instead of showing a window.
class MessageHandlerOverride {
public:
    explicit MessageHandlerOverride(MessageHandler handler);
    ~MessageHandlerOverride();
    MessageHandlerOverride(const MessageHandlerOverride&) = delete;
    MessageHandlerOverride& operator=(const MessageHandlerOverride&) = delete;

private:
    MessageHandler previous_;
};

}  // namespace hd
