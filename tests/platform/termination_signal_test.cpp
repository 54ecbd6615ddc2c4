// Termination requests taken by a waiting thread instead of ending the process.
#include "platform/termination_signal.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace inxbld::platform {
namespace {

TEST(TerminationSignal, ABlockedRequestIsTakenByTheWait) {
  ASSERT_TRUE(BlockTerminationSignals().ok());
  for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
    // Sent to this thread, where it stays pending until the wait takes it; without the block
    // the process would end here.
    ASSERT_EQ(raise(signal), 0);
    EXPECT_EQ(WaitForTerminationSignal(), name);
  }
}

}  // namespace
}  // namespace inxbld::platform
