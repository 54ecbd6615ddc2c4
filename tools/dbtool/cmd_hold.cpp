// dbtool hold TABLE [--exclusive] SECONDS: keeps the table open as another program would,
// printing "holding" once it is open, then closes it after SECONDS (or when killed).
#include <cstdio>

#include "commands.h"
#include "session.h"

namespace inxbld::tools {

int HoldCommand(platform::Env& env, const std::string& table, bool exclusive, uint32_t seconds) {
  Session session(table);
  session.Open(exclusive);
  std::printf("holding\n");
  std::fflush(stdout);
  for (uint32_t i = 0; i < seconds; ++i) env.SleepMs(1000);
  return 0;
}

}  // namespace inxbld::tools
