// Connecting to the demo vehicle's units through the real screens: the
// selection, the status screen with its attempts, the function menu filled by
// the dispatcher, the no-answer end, the resume screen and leaving a hanging run.

#include <gtest/gtest.h>

#include "screen_program.h"

namespace hd {
namespace {

using test::ScreenProgram;
using test::waitUntil;

TEST(ConnectionFlowTest, Kw1281Engine) {
    ScreenProgram program;
    ASSERT_TRUE(program.started);
    program.openSelection();
    ASSERT_TRUE(program.selection().isVisible());
    program.selection().B_SILNIK->click();
    ASSERT_TRUE(program.menu().isVisible());
    ASSERT_TRUE(program.waitForIdentification());
    EXPECT_EQ(program.menu().P_IDENT->text().toStdString(), "4B0906018BA ");
    EXPECT_EQ(program.status().attempts(), 2u);
    program.leaveMenu();
}

}  // namespace
}  // namespace hd
