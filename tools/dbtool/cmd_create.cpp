// dbtool create TABLE --fields SPEC: a new, empty table.
#include <cstdio>

#include "commands.h"
#include "session.h"

namespace inxbld::tools {

int CreateCommand(const std::string& table, const std::string& fields) {
  Session session(table);
  session.Create(fields);
  std::printf("created %s\n", table.c_str());
  return 0;
}

}  // namespace inxbld::tools
