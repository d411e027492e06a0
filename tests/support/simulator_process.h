#pragma once
// harmodyne-sim started for a test.

#include <string>
#include <vector>

#include "child_process.h"

namespace hd::test {

// harmodyne-sim with `options`: it stands in for hardware, so it runs at
// real-time priority where the system allows and answers in its time however
// loaded the machine. Its first line names its address.
inline ChildProcess startSimulator(std::vector<std::string> options = {}) {
    options.insert(options.begin(), HARMODYNE_SIM_PATH);
    return ChildProcess(options, ChildProcess::Capture::Output, ChildProcess::Priority::RealTime);
}

}  // namespace hd::test
