/*
 * Checks the indexes of every table a run would touch, without writing to any of them.
 * CheckIndexes takes the planned tables from the run plan, adds the dictionary's user tables, and
 * only then checks each listed table. Check refuses names that are not plain and files that are
 * missing before it opens anything. It opens each table shared and read-only through SharedTable
 * and keeps the problems the engine's verification reports. Sound and Lines summarize the result,
 * and IndexCheckJson writes it under a fixed format name.
 */
#include "engine/index_check.h"

#include <exception>

#include "db/ads_table.h"
#include "db/connection_module.h"
#include "db/table_password.h"
#include "engine/database_port.h"
#include "engine/definition_file.h"
#include "engine/run_plan.h"
#include "install/path_text.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace inxbld::engine {

namespace {

constexpr uint32_t kTableInUse = 5035;  // another program holds the table exclusively

// A shared, read-only table object on the main connection.
class SharedTable {
 public:
  // Rights check, connection and mode are set before any Open. The destructor closes the table on
  // every way out, including a throwing Open.
  SharedTable(const db::AdsContext& ads, const std::string& name) : table_(ads, nullptr, "") {
    table_.SetAdsRightsCheck(false);
    table_.SetAdsConnection(&db::ConnectionModule()->DBConnection());
    table_.SetTableName(name);
    table_.SetExclusive(false);
    table_.SetReadOnly(true);
  }
  ~SharedTable() { table_.Close(); }
  db::TAdsTable& operator*() { return table_; }
  db::TAdsTable* operator->() { return &table_; }

 private:
  db::TAdsTable table_;
};

// A case-ignoring linear search, so names that differ only in letter case count as one table.
bool Listed(const std::vector<CheckedTable>& tables, const std::string& name) {
  for (const auto& t : tables) {
    if (util::SameTextAscii(t.table, name)) return true;
  }
  return false;
}

void Check(const db::AdsContext& ads, install::InstallationFolders& folders, CheckedTable& t) {
  platform::Env& env = ads.env;
  const std::string path =
      install::AddTrailingBackslash(folders.GetDBFolder(), env.PathSeparator()) + t.table;
  // The name is joined to the database folder. path is built above but used only after this check,
  // so a name that is not plain never reaches the file system or the engine.
  if (!IsPlainFileName(t.table)) {
    t.status = CheckedTable::Status::kDamaged;
    t.problems.push_back("not a plain table file name");
    return;
  }
  // FindCaseInsensitive matches the name against the folder's real letter case before the
  // existence check.
  if (!env.FileExists(env.FindCaseInsensitive(path))) {
    t.status = CheckedTable::Status::kDamaged;
    t.problems.push_back("table file not found");
    return;
  }
  SharedTable table(ads, t.table);
  try {
    table->Open();
  } catch (const std::exception& e) {
    t.engine_code = EngineErrorCode(e);
    // A table held exclusively gives no evidence of damage, so it is only skipped, and Sound does
    // not count it.
    if (t.engine_code == kTableInUse) {
      t.status = CheckedTable::Status::kSkipped;
      t.problems.push_back(std::string("held exclusively by another program: ") + e.what());
    } else {
      t.status = CheckedTable::Status::kDamaged;
      t.problems.push_back(std::string("cannot be opened: ") + e.what());
    }
    return;
  }
  try {
    if (table->IsEncrypted()) db::EnableTableEncryption(*table);
    // VerifyIndexes' list replaces the empty problems list. An empty result leaves the table
    // sound.
    t.problems = table->VerifyIndexes();
  } catch (const std::exception& e) {
    t.engine_code = EngineErrorCode(e);
    t.problems.push_back(std::string("cannot be verified: ") + e.what());
  }
  // Any problem, including a failed verification whose code is kept in engine_code, marks the
  // table damaged.
  if (!t.problems.empty()) t.status = CheckedTable::Status::kDamaged;
}

// The user tables of the dictionary, read as the run reads them.
std::vector<std::string> DictionaryTables(const db::AdsContext& ads, const std::string& name) {
  std::vector<std::string> names;
  SharedTable table(ads, name);
  table->Open();
  if (table->IsEncrypted()) db::EnableTableEncryption(*table);
  table->SetFiltered(true);
  // Only rows of Type 'U' are user tables. The filter is set before First, so the loop reads only
  // those rows.
  table->SetFilter("Type = 'U' ");
  for (table->First(); !table->Eof(); table->Next()) names.push_back(table->FieldByName("Table_Name"));
  return names;
}

std::string StatusText(CheckedTable::Status s) {
  switch (s) {
    case CheckedTable::Status::kDamaged: return "damaged";
    case CheckedTable::Status::kSkipped: return "skipped";
    case CheckedTable::Status::kSound: break;
  }
  return "sound";
}

}  // namespace

bool IndexCheck::Sound() const {
  // A problem reading the files or the dictionary makes the check unsound even when no listed
  // table is damaged.
  if (!file_problem.empty() || !dictionary_problem.empty()) return false;
  for (const auto& t : tables) {
    if (t.status == CheckedTable::Status::kDamaged) return false;
  }
  return true;
}

std::vector<std::string> IndexCheck::Lines() const {
  std::vector<std::string> lines;
  if (!file_problem.empty()) lines.push_back(util::Trim(file_problem));
  if (!dictionary_problem.empty()) lines.push_back(dictionary_problem);
  for (const auto& t : tables) {
    const std::string prefix =
        t.table + ": " + (t.status == CheckedTable::Status::kSkipped ? "skipped: " : "");
    for (const auto& p : t.problems) lines.push_back(prefix + p);
  }
  return lines;
}

IndexCheck CheckIndexes(const db::AdsContext& ads, install::InstallationFolders& folders) {
  IndexCheck check;
  const RunPlan plan = MakeRunPlan(ads.env, folders);
  // When the run would not start, nothing is listed or checked; only file_problem is set.
  if (!plan.would_start) {
    check.file_problem = plan.file_problem;
    return check;
  }
  std::string dictionary;
  for (const auto& planned : plan.tables) {
    // Only the first planned dictionary table is read for user tables. Every planned table,
    // dictionary or not, is listed with source "definition".
    if (planned.dictionary && dictionary.empty()) dictionary = planned.table;
    // A table planned twice is listed once.
    if (Listed(check.tables, planned.table)) continue;
    check.tables.push_back({planned.table, "definition", {}, {}, {}});
  }
  if (!dictionary.empty()) {
    try {
      for (const auto& name : DictionaryTables(ads, dictionary)) {
        // A user table the definitions already name keeps its "definition" source.
        if (!Listed(check.tables, name)) check.tables.push_back({name, "dictionary", {}, {}, {}});
      }
    } catch (const std::exception& e) {
      // A dictionary held exclusively hides its user tables; the dictionary itself is
      // reported below like any other table.
      if (EngineErrorCode(e) != kTableInUse) {
        check.dictionary_problem =
            dictionary + ": its user tables cannot be read: " + std::string(e.what());
      }
    }
  }
  // Checking starts only after the list is complete, so each table is opened and verified once,
  // whatever its sources.
  for (auto& t : check.tables) Check(ads, folders, t);
  return check;
}

std::string IndexCheckJson(const IndexCheck& check) {
  util::JsonWriter w;
  w.BeginObject();
  w.Member("format", kCheckJsonFormat);
  w.Member("sound", check.Sound());
  w.Member("file_problem", check.file_problem);
  w.Member("dictionary_problem", check.dictionary_problem);
  w.Key("tables");
  w.BeginArray();
  for (const auto& t : check.tables) {
    w.BeginObject();
    w.Member("table", t.table);
    w.Member("source", t.source);
    w.Member("status", StatusText(t.status));
    w.Key("engine_code");
    // engine_code is written as null when no failure gave a code.
    if (t.engine_code) {
      w.Int(*t.engine_code);
    } else {
      w.Null();
    }
    w.Key("problems");
    w.BeginArray();
    for (const auto& p : t.problems) w.String(p);
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return w.Text();
}

}  // namespace inxbld::engine
