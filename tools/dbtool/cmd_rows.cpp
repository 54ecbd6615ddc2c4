// dbtool rows TABLE: the visible records in the import CSV format, header first.
#include <cstdio>

#include "commands.h"
#include "csv.h"
#include "session.h"

namespace inxbld::tools {

int RowsCommand(const std::string& table) {
  Session session(table);
  session.Open(false);
  const std::vector<FieldInfo> fields = session.Fields();
  CsvRow header;
  for (const FieldInfo& f : fields) header.push_back(f.name);
  std::string out = FormatCsvRow(header);
  Check(AdsGotoBOF(session.table()));
  for (;;) {
    uint16_t eof = 0;
    Check(AdsAtEOF(session.table(), &eof));
    if (eof) break;
    CsvRow row;
    for (const FieldInfo& f : fields) {
      uint16_t is_null = 0;
      Check(IxIsFieldNull(session.table(), f.name.c_str(), &is_null));
      if (is_null) row.push_back(std::nullopt);
      else row.push_back(session.Field(f.name));
    }
    out += FormatCsvRow(row);
    Check(AdsSkip(session.table(), 1));
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace inxbld::tools
