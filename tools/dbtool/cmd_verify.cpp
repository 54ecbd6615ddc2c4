// dbtool verify TABLE: every order against the records. Exit 1 with one line per problem.
#include <cstdio>

#include "commands.h"
#include "session.h"

namespace inxbld::tools {

int VerifyCommand(const std::string& table) {
  Session session(table);
  session.Open(false);
  uint32_t problems = 0, length = 0;
  IxResult r = IxVerifyTable(session.table(), nullptr, &length, &problems);
  if (r != 0 && r != 5005) Check(r);
  std::string report(length + 1, '\0');
  length = uint32_t(report.size());
  Check(IxVerifyTable(session.table(), report.data(), &length, &problems));
  report.resize(length);
  if (problems == 0) {
    std::printf("%s: ok\n", table.c_str());
    return 0;
  }
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::printf("%s: %u problems\n", table.c_str(), problems);
  return 1;
}

}  // namespace inxbld::tools
