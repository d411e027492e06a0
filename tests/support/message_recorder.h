#pragma once
// Answers every message box of the program without a window and keeps what it
// was asked, in order.

#include <vector>

#include "shell/message_box.h"

namespace hd::test {

class MessageRecorder {
public:
    explicit MessageRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : answer_(answer), override_([this](const MessageRequest& request) {
              requests.push_back(request);
              return answer_;
          }) {}

    std::vector<MessageRequest> requests;

private:
    QMessageBox::StandardButton answer_;
    MessageHandlerOverride override_;
};

}  // namespace hd::test
