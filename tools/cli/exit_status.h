#pragma once
// How harmodyne-cli ends, and the failure that ends a command early.

#include <stdexcept>
#include <string>

namespace hd::cli {

enum ExitStatus : int {
    ExitDone = 0,
    ExitRefused = 1,          // the unit refused
    ExitNoAnswer = 2,         // the unit did not answer, or the link was lost
    ExitInterfaceFailed = 3,  // the interface could not be opened
    ExitUsage = 64,           // wrong usage
    ExitCannotWrite = 73,     // a file the command writes could not be written
};

// Thrown where a command cannot go on; main prints the message to stderr and
// ends with the status.
class CommandFailure : public std::runtime_error {
public:
    CommandFailure(ExitStatus status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    ExitStatus status() const { return status_; }

private:
    ExitStatus status_;
};

inline CommandFailure usageError(const std::string& message) {
    return CommandFailure(ExitUsage, message);
}

}  // namespace hd::cli
