// dbtool rows TABLE: the visible records in the import CSV format, header first.
#include <cstdio>

#include "commands.h"
#include "csv.h"
#include "session.h"

namespace inxbld::tools {

int RowsCommand(const std::string& table) {
  Session session(table);
  session.Open(false);
  CsvRow header;
  for (const FieldInfo& f : session.Fields()) header.push_back(f.name);
  std::string out = FormatCsvRow(header);
  for (const CsvRow& row : session.Records()) out += FormatCsvRow(row);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace inxbld::tools
