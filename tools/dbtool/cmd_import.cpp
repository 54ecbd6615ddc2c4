// dbtool import TABLE FILE.csv: appends the CSV's rows. Columns are matched to fields by the
// header names (letter case ignored; a field named twice is refused); fields the CSV lacks are
// null. A row with the wrong number of cells or a NUL byte in a cell is refused, naming its
// line, before anything is imported. Stops at the first row the engine refuses, naming its
// line; the rows before it stay imported. Rows are appended in
// chunks of up to kRowsPerChunk, each chunk all or nothing should the process stop.
#include <algorithm>
#include <cstdio>

#include "commands.h"
#include "csv.h"
#include "session.h"

namespace inxbld::tools {
namespace {

constexpr size_t kRowsPerChunk = 10000;

std::string Upper(std::string s) {
  for (char& c : s) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

std::string ReadAll(platform::Env& env, const std::string& path) {
  std::unique_ptr<platform::File> file;
  platform::Status s = env.OpenFile(path, platform::AccessMode::kRead, platform::ShareMode::kShared,
                                    platform::Disposition::kOpenExisting, &file);
  uint64_t size = 0;
  if (s.ok()) s = file->Size(&size);
  std::string text(size, '\0');
  size_t got = 0;
  if (s.ok() && size > 0) s = file->Read(0, size, text.data(), &got);
  if (!s.ok()) throw ToolError(0, "cannot read " + path + ": " + s.ToString());
  text.resize(got);
  return text;
}

}  // namespace

int ImportCommand(platform::Env& env, const std::string& table, const std::string& csv_path) {
  std::vector<CsvRow> rows;
  std::vector<size_t> lines;
  std::string error;
  if (!ParseCsv(ReadAll(env, csv_path), &rows, &lines, &error))
    throw ToolError(0, csv_path + ": " + error);
  if (rows.empty()) throw ToolError(0, csv_path + ": no header row");

  Session session(table);
  session.Open(false);
  const std::vector<FieldInfo> fields = session.Fields();
  std::vector<int> column_of(fields.size(), -1);
  for (size_t c = 0; c < rows[0].size(); ++c) {
    const std::string name = rows[0][c].value_or("");
    bool found = false;
    for (size_t f = 0; f < fields.size(); ++f)
      if (Upper(fields[f].name) == Upper(name)) {
        if (column_of[f] >= 0)
          throw ToolError(0, csv_path + ": the header names column \"" + fields[f].name +
                                 "\" twice");
        column_of[f] = int(c);
        found = true;
      }
    if (!found)
      throw ToolError(5147, csv_path + ": column \"" + name + "\" is not a field of " + table);
  }
  // Every row is checked before the first is appended: a malformed file imports nothing.
  // Values reach the engine as C strings, so a NUL byte would cut a cell short unnoticed.
  for (size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].size() != rows[0].size())
      throw ToolError(0, csv_path + ": line " + std::to_string(lines[r]) + " has " +
                             std::to_string(rows[r].size()) + " cells, the header " +
                             std::to_string(rows[0].size()));
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (rows[r][c] && rows[r][c]->find('\0') != std::string::npos)
        throw ToolError(0, csv_path + ": line " + std::to_string(lines[r]) + ": the cell of \"" +
                               rows[0][c].value_or("") + "\" holds a NUL byte");
  }
  // Rows travel in chunks, each appended as one change: one journal and one sync per chunk
  // instead of per row. A chunk holds at most 65,535 values (the call's count).
  const size_t per_chunk = std::max<size_t>(1, std::min<size_t>(kRowsPerChunk, 65535 / fields.size()));
  size_t imported = 0;
  std::vector<const char*> values;
  for (size_t first = 1; first < rows.size(); first += per_chunk) {
    const size_t end = std::min(rows.size(), first + per_chunk);
    values.assign((end - first) * fields.size(), nullptr);
    for (size_t r = first; r < end; ++r) {
      for (size_t f = 0; f < fields.size(); ++f)
        if (column_of[f] >= 0 && rows[r][size_t(column_of[f])])
          values[(r - first) * fields.size() + f] = rows[r][size_t(column_of[f])]->c_str();
    }
    uint32_t appended = 0;
    try {
      Check(IxAppendRecords(session.table(), uint16_t(fields.size()), uint16_t(values.size()),
                            values.data(), nullptr, &appended));
    } catch (const ToolError& e) {
      imported += appended;
      throw ToolError(e.code(), csv_path + ": line " + std::to_string(lines[first + appended]) +
                                    " (" + std::to_string(imported) +
                                    " rows imported before it): " + e.what());
    }
    imported += appended;
  }
  std::printf("imported %zu rows into %s\n", imported, table.c_str());
  return 0;
}

}  // namespace inxbld::tools
