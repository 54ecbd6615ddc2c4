// dbtool sql FOLDER "STATEMENT" [--json]: runs one statement on the free tables of FOLDER.
// A statement with a result set prints it as the CSV of `rows` (header of column names first)
// or, with --json, as an array of objects (one per row, keyed by column name; null as null,
// integer and numeric columns as numbers, logical columns as true/false, the rest as texts).
// A statement without a result set prints "N rows affected" when it counts rows (DELETE,
// INSERT) and "done" when it has no count (CREATE TABLE, CREATE INDEX, DROP INDEX).
#include <cstdio>

#include "commands.h"
#include "csv.h"
#include "json.h"
#include "session.h"

namespace inxbld::tools {
namespace {

// Whether the text is a JSON number (the engine formats numbers as such, digits and a dot).
bool IsJsonNumber(const std::string& t) {
  size_t i = t.size() > 1 && t[0] == '-' ? 1 : 0;
  if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
  if (t[i] == '0' && i + 1 < t.size() && t[i + 1] != '.') return false;
  bool dot = false, digit_after_dot = true;
  for (; i < t.size(); ++i) {
    if (t[i] == '.' && !dot) {
      dot = true;
      digit_after_dot = false;
    } else if (t[i] >= '0' && t[i] <= '9') {
      digit_after_dot = true;
    } else {
      return false;
    }
  }
  return digit_after_dot;
}

std::string JsonValue(const FieldInfo& field, const std::optional<std::string>& value) {
  if (!value) return "null";
  switch (field.type) {
    case 11:  // integer
    case 2:   // numeric
      if (IsJsonNumber(*value)) return *value;
      break;
    case 1:  // logical
      return *value == "T" ? "true" : "false";
  }
  return JsonText(*value);
}

std::string ResultText(const Session& session, bool json) {
  const std::vector<FieldInfo> fields = session.Fields();
  const auto records = session.Records();
  std::string out;
  if (!json) {
    CsvRow header;
    for (const FieldInfo& f : fields) header.push_back(f.name);
    out = FormatCsvRow(header);
    for (const CsvRow& row : records) out += FormatCsvRow(row);
    return out;
  }
  out = "[";
  for (size_t r = 0; r < records.size(); ++r) {
    out += r ? ",\n {" : "{";
    for (size_t f = 0; f < fields.size(); ++f)
      out += std::string(f ? ", " : "") + JsonText(fields[f].name) + ": " +
             JsonValue(fields[f], records[r][f]);
    out += "}";
  }
  return out + "]\n";
}

}  // namespace

int SqlCommand(const std::string& folder, const std::string& text, bool json) {
  Session session(Session::Folder{folder});
  IxHandle statement = 0;  // freed with the connection
  Check(AdsCreateSQLStatement(session.connection(), &statement));
  Check(AdsPrepareSQL(statement, text.c_str()));
  IxHandle cursor = 0;
  Check(AdsExecuteSQL(statement, &cursor));
  std::string out;
  if (cursor != 0) {
    session.UseCursor(cursor);
    out = ResultText(session, json);
  } else {
    uint32_t affected = 0;
    const IxResult r = AdsGetRecordCount(statement, 0, &affected);
    if (r == 0) out = std::to_string(affected) + (affected == 1 ? " row" : " rows") + " affected\n";
    else if (r == 5117) out = "done\n";  // the statement has no count of rows
    else Check(r);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace inxbld::tools
