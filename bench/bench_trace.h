#pragma once
// `--trace FILE` of the link benchmarks: the same figures with the protocol
// trace written, to show what the trace costs the link.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "link/port/link_port.h"
#include "link/port/trace.h"

namespace hd::bench {

// The trace the command line asks for, set on `port`; nullptr without one.
// Exits with status 2 on another argument or a file that cannot be written.
inline std::unique_ptr<ByteTrace> traceFromArguments(int argc, char** argv, LinkPort& port) {
    if (argc == 1) return nullptr;
    std::unique_ptr<ByteTrace> trace;
    if (argc == 3 && std::strcmp(argv[1], "--trace") == 0) trace = ByteTrace::toFile(argv[2]);
    if (!trace) {
        std::fprintf(stderr, "usage: %s [--trace FILE]\n", argv[0]);
        std::exit(2);
    }
    port.setTrace(trace.get());
    return trace;
}

}  // namespace hd::bench
