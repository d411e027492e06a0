// harmodyne-cli on a network serial port whose far end goes away: the run ends
// as a lost link with exit status 2 and its message, never by a signal.

#include <gtest/gtest.h>

#include <string>

#include "support/cutting_proxy.h"
#include "support/simulator_process.h"

namespace hd {
namespace {

using test::ChildProcess;

TEST(CliLostPort, AFarEndThatGoesAwayEndsTheRunAsALostLink) {
    ChildProcess sim = test::startSimulator();
    const int simPort = test::portFromLine(sim.readLine());
    ASSERT_GT(simPort, 0);
    struct Case {
        long cutAfterClientBytes;
        const char* message;
    };
    // Every connection is cut at the same count, so a cut before the unit has
    // answered fails each attempt in turn. The unit answers after some 300
    // bytes of the tester; each sample of the block takes some 30 more.
    const Case cases[] = {
        {0, "Sterownik nie odpowiada."},         // closed at once after accept
        {1, "Sterownik nie odpowiada."},         // reset right after the opening negotiation
        {500, "Komunikacja została przerwana"},  // reset while the block is being read
    };
    for (const Case& c : cases) {
        test::CuttingProxy proxy(
            {.upstreamPort = simPort, .cutAfterClientBytes = c.cutAfterClientBytes});
        ChildProcess cli({HARMODYNE_CLI_PATH, "--port", proxy.address(), "--method", "can", "block",
                          "03", "1", "--samples", "10"},
                         ChildProcess::Capture::OutputAndErrors);
        const std::string output = cli.readRest();
        SCOPED_TRACE("cut after " + std::to_string(c.cutAfterClientBytes) + "\n" + output);
        EXPECT_EQ(cli.wait(), 2) << "-1: ended by a signal";
        EXPECT_NE(output.find(c.message), std::string::npos);
    }
}

}  // namespace
}  // namespace hd
