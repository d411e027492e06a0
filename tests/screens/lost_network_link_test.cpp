// The program on a network serial port whose far end resets the connection in
// the middle of a session, as a restarted ser2net does: the program stays
// alive, shows the resume screen and connects again.

#include <gtest/gtest.h>

#include <csignal>

#include "screen_program.h"
#include "support/cutting_proxy.h"
#include "support/simulator_process.h"

namespace hd {
namespace {

using test::ScreenProgram;
using test::waitUntil;

// SIGPIPE at its default, ending the process, while the test runs. The print
// system's library ignores it for the whole process once a printer is looked
// up; the link must not lean on that.
class DefaultSigpipe {
public:
    DefaultSigpipe() : previous_(std::signal(SIGPIPE, SIG_DFL)) {}
    ~DefaultSigpipe() { std::signal(SIGPIPE, previous_); }
    DefaultSigpipe(const DefaultSigpipe&) = delete;
    DefaultSigpipe& operator=(const DefaultSigpipe&) = delete;

private:
    void (*previous_)(int);
};

TEST(LostNetworkLinkTest, AResetConnectionIsResumed) {
    test::ChildProcess sim =
        test::startSimulator({"--time-scale", std::to_string(ScreenProgram::timeScale())});
    const int simPort = test::portFromLine(sim.readLine());
    ASSERT_GT(simPort, 0);
    test::CuttingProxy proxy({.upstreamPort = simPort});
    ScreenProgram program({.connectionWay = "Tylko CAN", .port = proxy.address()});
    ASSERT_TRUE(program.started);
    const DefaultSigpipe sigpipe;
    program.openSelection();
    program.selection().B_ABS->click();  // 0x03, over CAN
    ASSERT_TRUE(program.waitForIdentification());

    proxy.cutNow();
    TForm_Wznawianie& resume = program.resume();
    ASSERT_TRUE(waitUntil([&] { return resume.isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return !resume.isVisible(); }));
    EXPECT_TRUE(resume.resumed());
    EXPECT_TRUE(program.menu().isVisible());
    ASSERT_TRUE(program.waitForIdentification());
    EXPECT_TRUE(program.messages.requests.empty());
    program.leaveMenu();
}

}  // namespace
}  // namespace hd
