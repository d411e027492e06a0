#pragma once
// The protocol trace of a run of the program (--trace), which also takes the
// failures the program drops. A trace that cannot be created or written is
// told once in a message; the run goes on without it.

#include <memory>
#include <string>

#include "link/port/trace.h"

namespace hd {

// The trace into `path`; nullptr when it cannot be created (the message has
// then been shown). A later write failure is shown from the message loop.
std::unique_ptr<ByteTrace> openProgramTrace(const std::string& path);

}  // namespace hd
