// The interface's self-test against a device that relays everything to the
// K-line, command packets too: DTR does not reach its microcontroller.

#include "link/port/interface_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_backend.h"

namespace hd {
namespace {

TEST(InterfaceCheck, SetsTheKLineUpBeforeTheProbesAndSeesARelayedCommand) {
    test::FakeBackendLog log;
    auto backend = std::make_unique<test::FakeBackend>(log);
    backend->echoWrites();
    LinkPort port;
    ASSERT_TRUE(port.open(std::move(backend)));

    const InterfaceCheck check = checkInterface(port);
    EXPECT_EQ(check.echo.answered, 10);
    EXPECT_EQ(check.commandTaken, false);
    EXPECT_EQ(check.verdict, InterfaceVerdict::CommandRelayed);
    // The K-line set-up under DTR inactive, then the first probe, with the
    // set-up's relayed bytes purged before it.
    ASSERT_GE(log.entries.size(), 9u);
    EXPECT_EQ(
        std::vector<std::string>(log.entries.begin(), log.entries.begin() + 9),
        (std::vector<std::string>{"DTR0", "PURGE", "03", "06", "9C", "A5", "DTR1", "PURGE", "55"}));
}

}  // namespace
}  // namespace hd
