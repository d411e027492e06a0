#pragma once
// The start of the program: the window size, the screen resource library, the
// screens and the main screen.

#include <QSize>
#include <memory>
#include <optional>
#include <string>

#include "shell/screen_set.h"

namespace hd {

class ByteTrace;
class SessionContext;
class TForm1;

struct ShellOptions {
    QSize displaySize;
    // A port setting that replaces the configured one for this run (--port).
    std::optional<std::string> portOverride;
    // The protocol trace of this run (--trace), when one is written; it
    // outlives the shell.
    ByteTrace* trace = nullptr;
};

class Shell {
public:
    explicit Shell(ShellOptions options);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Shows the main screen, ready for the message loop. False when the program
    // has to end at once; the reason has been shown in a message.
    bool start();

    TForm1* mainForm() const { return mainForm_.get(); }
    const ScreenSet& screens() const { return screens_; }
    SessionContext* session() const { return session_.get(); }

private:
    ShellOptions options_;
    ScreenSet screens_;
    std::unique_ptr<TForm1> mainForm_;
    std::unique_ptr<SessionContext> session_;
};

}  // namespace hd
