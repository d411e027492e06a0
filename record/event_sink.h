#pragma once
// Where the session thread's events go: the main form's dispatcher in the
// program, the console in the command-line tool, a recorder in tests.

#include <cstdint>
#include <functional>

namespace hd {

class EventSink {
public:
    virtual ~EventSink() = default;
    // Called on the session thread after the result area of the event is written.
    virtual void postEvent(uint8_t code) = 0;
    // The run's last step, on the session thread: `markDone` marks the run done
    // unless another run has superseded it. The program runs it on the
    // user-interface thread, in order with what that thread writes to the flag.
    virtual void runEnded(std::function<void()> markDone) { markDone(); }
};

}  // namespace hd
