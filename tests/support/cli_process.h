#pragma once
// harmodyne-cli run as a separate program by a test.

#include <string>
#include <vector>

#include "child_process.h"

namespace hd::test {

struct CliRun {
    int status = -1;
    std::string output;  // what the capture named
};

// harmodyne-cli with `args`; its exit status and what it printed.
inline CliRun runCli(const std::vector<std::string>& args,
                     ChildProcess::Capture capture = ChildProcess::Capture::Output) {
    std::vector<std::string> argv{HARMODYNE_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv, capture);
    CliRun run;
    run.output = child.readRest();
    run.status = child.wait();
    return run;
}

}  // namespace hd::test
