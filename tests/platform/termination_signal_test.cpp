// Termination requests taken by a waiting thread instead of ending the process.
#include "platform/termination_signal.h"

#include <gtest/gtest.h>
#include <signal.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace inxbld::platform {
namespace {

#ifdef _WIN32
// Windows: a console control event reaches the handler on a thread of the system's and is
// taken by the wait; the process goes on.
TEST(TerminationSignal, AConsoleBreakIsTakenByTheWait) {
  ASSERT_TRUE(BlockTerminationSignals().ok());
  if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) GTEST_SKIP() << "no console to signal";
  EXPECT_EQ(WaitForTerminationSignal(), "SIGTERM");
}
#else
TEST(TerminationSignal, ABlockedRequestIsTakenByTheWait) {
  ASSERT_TRUE(BlockTerminationSignals().ok());
  for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
    // Sent to this thread, where it stays pending until the wait takes it; without the block
    // the process would end here.
    ASSERT_EQ(raise(signal), 0);
    EXPECT_EQ(WaitForTerminationSignal(), name);
  }
}
#endif

}  // namespace
}  // namespace inxbld::platform
