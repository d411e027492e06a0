#pragma once
// Where the session thread's events go: the main form's dispatcher in the
// program, the console in the command-line tool, a recorder in tests.

#include <cstdint>

namespace hd {

class EventSink {
public:
    virtual ~EventSink() = default;
    // Called on the session thread after the result area of the event is written.
    virtual void postEvent(uint8_t code) = 0;
};

}  // namespace hd
