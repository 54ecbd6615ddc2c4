// dbtool index TABLE NAME EXPRESSION [--unique] [--descending] [--page-size N]: creates the
// order, or rebuilds it under this definition when the tag exists. The table is opened
// exclusively, as the rebuild does.
#include <cstdio>

#include "commands.h"
#include "session.h"

namespace inxbld::tools {

int IndexCommand(const std::string& table, const std::string& name, const std::string& expression,
                 bool unique, bool descending, uint32_t page_size) {
  Session session(table);
  session.Open(true);
  uint32_t options = IX_INDEX_COMPOUND;
  if (unique) options |= IX_INDEX_UNIQUE;
  if (descending) options |= IX_INDEX_DESCENDING;
  IxHandle index = 0;
  Check(AdsCreateIndex90(session.table(), nullptr, name.c_str(), expression.c_str(), nullptr,
                         nullptr, options, page_size, nullptr, &index));
  uint32_t keys = 0, size = 0;
  Check(AdsGetKeyCount(index, 0, &keys));
  Check(AdsGetIndexPageSize(index, &size));
  std::printf("index %s: %u keys, page size %u\n", name.c_str(), keys, size);
  return 0;
}

}  // namespace inxbld::tools
