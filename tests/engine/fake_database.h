// An in-memory database behind the engine's database port, for tests of the run's logic.
//
// Tables hold records (field → text, nullopt for null) and their indexes. A table's indexes
// live as long as its index file "<DB>/<base>.Adi" exists on disk: the fake creates that file
// with the first index and drops the indexes on open when the file is gone, so index removal
// is observed through the real Env. Unique indexes refuse duplicate keys with 7059, null and
// empty keys counting as equal. Encrypted tables open only after EnableTableEncryption with a
// name the test accepted. Statements: the full-text CREATE INDEX and the null-key delete.
//
// Faults are set per table/index/statement text; every failure is an engine error whose code
// the engine reads through DescribeExtra.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/database_port.h"
#include "uiport/exception.h"
#include "util/text.h"

namespace inxbld::engine::testing {

// An engine error that carries its numeric code, exposed through DescribeExtra as the database
// fields of the exception.
class FakeEngineError : public uiport::Exception {
 public:
  FakeEngineError(uint32_t code, std::string message)
      : Exception(std::move(message), "EADSDatabaseError"), code_(code) {}
  void DescribeExtra(uiport::ExceptionExtra* extra) const override {
    uiport::DatabaseErrorFields f;
    f.engine_code = code_;
    extra->database = f;
  }

 private:
  uint32_t code_;
};

// page_size is the table object's page size when the index was created, updated by
// ReindexWithPageSize.
struct FakeIndex {
  std::string name, expression;
  IndexOptionSet options;
  uint32_t page_size = 0;
};

using FakeRecord = std::map<std::string, std::optional<std::string>>;

// When encrypted is set, CreateIndex refuses with 5211 until encryption is enabled on the table
// object.
struct FakeTable {
  std::vector<FakeRecord> records;
  std::vector<FakeIndex> indexes;
  bool encrypted = false;
};

class FakeDatabase;

// A table object bound to a table by name only. Every data call looks the name up in the database
// at call time, so an unknown name throws 7008.
class FakeTableObject : public RebuildTable {
 public:
  explicit FakeTableObject(FakeDatabase& db) : db_(db) {}
  const uiport::Describable* Describable() const override { return nullptr; }
  const std::string& TableName() const override { return name_; }
  // The name and the database can change only while the table is closed.
  void SetTableName(const std::string& name) override {
    if (open_) throw FakeEngineError(5121, "Cannot perform this operation on an open dataset");
    name_ = name;
  }
  void SetExclusive(bool exclusive) override { exclusive_ = exclusive; }
  bool Exclusive() const { return exclusive_; }
  void SetDatabaseName(const std::string& name) override {
    if (open_) throw FakeEngineError(5121, "Cannot perform this operation on an open dataset");
    database_name_ = name;
  }
  const std::string& DatabaseName() const { return database_name_; }
  bool Active() const override { return open_; }
  void Open() override;
  void Close() override {
    open_ = false;
    encryption_on_ = false;
  }
  bool IsEncrypted() override { return Table().encrypted; }
  void EnableTableEncryption() override;
  void DisableTableEncryption() override { encryption_on_ = false; }
  uint16_t IndexPageSize() const override { return page_size_; }
  void SetIndexPageSize(uint16_t size) override { page_size_ = size; }
  void ReindexWithPageSize() override;
  void CreateIndex(const std::string& name, const std::string& expression,
                   const IndexOptionSet& options) override;
  // Reports the first index's page size, or 0 when the table has no index.
  uint32_t CurrentIndexPageSize() override {
    return Table().indexes.empty() ? 0 : Table().indexes.front().page_size;
  }
  void SetFilter(const std::string& expression) override { filter_ = expression; }
  void SetFiltered(bool filtered) override { filtered_ = filtered; }
  void First() override {
    row_ = 0;
    SkipHidden();
  }
  void Next() override {
    ++row_;
    SkipHidden();
  }
  // Eof ignores the filter. SkipHidden leaves row_ at the record count when hidden rows run to the
  // end.
  bool Eof() override { return row_ >= Table().records.size(); }
  std::string FieldText(const std::string& field) override {
    auto it = Table().records.at(row_).find(field);
    // A missing field and a null field both read as empty text.
    return it == Table().records.at(row_).end() || !it->second ? "" : *it->second;
  }

 private:
  FakeTable& Table();
  void SkipHidden() {
    // The dictionary's one filter: user tables only.
    while (filtered_ && filter_ == "Type = 'U' " && row_ < Table().records.size() &&
           Table().records[row_]["Type"].value_or("") != "U") {
      ++row_;
    }
  }
  FakeDatabase& db_;
  std::string name_, database_name_, filter_;
  bool exclusive_ = false, open_ = false, encryption_on_ = false, filtered_ = false;
  // The page size given to new or reindexed indexes. Open resets it from the first index.
  uint16_t page_size_ = 0;
  size_t row_ = 0;
};

// A query that logs each executed statement in the database and counts how often the statement was
// released.
class FakeQuery : public RebuildQuery {
 public:
  explicit FakeQuery(FakeDatabase& db) : db_(db) {}
  const uiport::Describable* Describable() const override { return nullptr; }
  void SetSql(const std::string& text) override { sql_ = text; }
  // The whole SQL text comes back as a single line.
  std::vector<std::string> SqlLines() const override { return {sql_}; }
  std::string SqlText() const override { return sql_; }
  void ExecuteSql() override;
  void ReleaseStatement() override { ++releases; }
  bool Active() const override { return false; }
  void Close() override {}
  int releases = 0;

 private:
  FakeDatabase& db_;
  std::string sql_;
};

class FakeDatabase : public DatabasePort {
 public:
  explicit FakeDatabase(std::string db_folder) : folder_(std::move(db_folder)) {}

  RebuildTable& MainTbl() override { return main_tbl_; }
  RebuildQuery& AdsQuery1() override { return query1_; }
  RebuildQuery& AdsQuery2() override { return query2_; }
  FakeTableObject& Table() { return main_tbl_; }
  FakeQuery& Query1() { return query1_; }
  FakeQuery& Query2() { return query2_; }

  // The connection module counts as present only while main_connected is true.
  bool EnsureConnectionModule() override { return main_connected; }
  std::string MainConnectionInfo() override { return "ConnInfo: fake"; }
  std::string MainConnectPath() override { return folder_; }
  void SetMainConnected(bool connected) override {
    if (connected && fail_reconnect) throw FakeEngineError(6420, "Reconnect refused");
    main_connected = connected;
    connection_log.push_back(connected ? "main up" : "main down");
  }
  // Logs the attempt, fills a fixed name and sets exclusive_made even when fail_exclusive makes it
  // return false. FreeExclusiveConnection then still logs the free.
  bool CreateExclusiveConnection(const std::string& path, std::string* name) override {
    connection_log.push_back("exclusive " + path);
    *name = "CONNECTEXCLUSIVE4242";
    exclusive_made = true;
    return !fail_exclusive;
  }
  void FreeExclusiveConnection() override {
    if (exclusive_made) connection_log.push_back("exclusive freed");
    exclusive_made = false;
  }

  // --- the data ----------------------------------------------------------------------------
  // Adds a table file (an empty "<name>" file on disk beside an index file when it has
  // indexes) with records.
  FakeTable& AddTable(const std::string& file_name, std::vector<FakeRecord> records = {},
                      std::vector<FakeIndex> indexes = {});
  // The table of that file name, letter case and extension ignored; nullptr when none.
  FakeTable* Find(const std::string& name);
  // The index path is the folder, the base name in its given letter case, and .Adi.
  std::string IndexFile(const std::string& name) const;
  bool IndexFileExists(const std::string& name) const {
    return std::filesystem::exists(IndexFile(name));
  }

  // --- faults and observations -----------------------------------------------------------------
  std::set<std::string> fail_open;                          // table base names, upper case
  std::map<std::string, uint32_t> fail_create_index;        // "BASE.INDEX" upper → code
  std::vector<std::string> fail_statement_containing;       // statement texts
  std::set<std::string> accepted_encrypted;                 // base names, upper case
  bool fail_exclusive = false;
  bool fail_reconnect = false;
  bool main_connected = true;
  bool exclusive_made = false;
  std::vector<std::string> connection_log;
  std::vector<std::string> statements;  // every executed statement, in order
  std::vector<std::string> opens;       // every open: "<db name>|<table>|<X when exclusive>"

 private:
  friend class FakeTableObject;
  friend class FakeQuery;
  std::string folder_;
  std::map<std::string, FakeTable> tables_;  // by upper-cased base name
  // These members hold a reference to this database, which they use for every lookup.
  FakeTableObject main_tbl_{*this};
  FakeQuery query1_{*this};
  FakeQuery query2_{*this};
};

inline std::string BaseUpper(const std::string& name) {
  const size_t dot = name.rfind('.');
  return util::UpperAscii(dot == std::string::npos ? name : name.substr(0, dot));
}

inline FakeTable& FakeDatabase::AddTable(const std::string& file_name,
                                         std::vector<FakeRecord> records,
                                         std::vector<FakeIndex> indexes) {
  // operator[] creates the entry, or replaces an earlier table with the same base name.
  FakeTable& t = tables_[BaseUpper(file_name)];
  t.records = std::move(records);
  t.indexes = std::move(indexes);
  // The temporary ofstream writes a marker and closes at the end of the statement. The folder must
  // already exist.
  std::ofstream(folder_ + "/" + file_name) << "table";
  if (!t.indexes.empty()) std::ofstream(IndexFile(file_name)) << "index";
  return t;
}

inline FakeTable* FakeDatabase::Find(const std::string& name) {
  auto it = tables_.find(BaseUpper(name));
  return it == tables_.end() ? nullptr : &it->second;
}

inline std::string FakeDatabase::IndexFile(const std::string& name) const {
  const size_t dot = name.rfind('.');
  return folder_ + "/" + (dot == std::string::npos ? name : name.substr(0, dot)) + ".Adi";
}

inline FakeTable& FakeTableObject::Table() {
  FakeTable* t = db_.Find(name_);
  if (t == nullptr) throw FakeEngineError(7008, "The specified table does not exist: " + name_);
  return *t;
}

inline void FakeTableObject::Open() {
  if (open_) throw FakeEngineError(5121, "Table is already open.");
  // The open is logged before any check, so failed opens also show up in opens.
  db_.opens.push_back(database_name_ + "|" + name_ + (exclusive_ ? "|X" : ""));
  FakeTable& t = Table();
  // An unknown table throws from Table() before the fail_open fault is checked.
  if (db_.fail_open.count(BaseUpper(name_))) throw FakeEngineError(7008, "Cannot open " + name_);
  // When the index file is missing, the indexes are dropped for good, not just for this open.
  if (!db_.IndexFileExists(name_)) t.indexes.clear();
  page_size_ = t.indexes.empty() ? 0 : static_cast<uint16_t>(t.indexes.front().page_size);
  open_ = true;
  row_ = 0;
}

inline void FakeTableObject::EnableTableEncryption() {
  if (!db_.accepted_encrypted.count(BaseUpper(name_))) {
    throw FakeEngineError(5209, "Invalid password for " + name_);
  }
  encryption_on_ = true;
}

// Applies the object's current page size to every index of the table.
inline void FakeTableObject::ReindexWithPageSize() {
  if (!open_) throw FakeEngineError(5121, "Cannot perform this operation on a closed dataset");
  for (auto& index : Table().indexes) index.page_size = page_size_;
}

inline void FakeTableObject::CreateIndex(const std::string& name, const std::string& expression,
                                         const IndexOptionSet& options) {
  if (!open_) throw FakeEngineError(5121, "table closed");
  FakeTable& t = Table();
  if (t.encrypted && !encryption_on_) throw FakeEngineError(5211, "Table is encrypted");
  // The fault key joins the table's base name and the index name, both in upper case, for example
  // ITEMS.PRIMARY.
  auto fault = db_.fail_create_index.find(BaseUpper(name_) + "." + util::UpperAscii(name));
  if (fault != db_.fail_create_index.end()) {
    throw FakeEngineError(fault->second, "Cannot create index " + name);
  }
  if (expression.empty()) throw FakeEngineError(5071, "Empty index expression");
  if (options.unique) {
    std::set<std::string> keys;
    for (auto& r : t.records) {
      // A null or missing key counts as empty text, so two records that both lack the field
      // collide. operator[] also adds the absent field to the record as null.
      const std::string key = r[expression].value_or("");
      if (!keys.insert(key).second) throw FakeEngineError(7059, "Duplicate key " + key);
    }
  }
  // Index names are compared without letter case.
  for (const auto& index : t.indexes) {
    if (util::SameTextAscii(index.name, name)) throw FakeEngineError(5132, "Index exists " + name);
  }
  // The index takes the object's page size. The index file is then written, so later opens keep
  // the indexes.
  t.indexes.push_back({name, expression, options, page_size_});
  std::ofstream(db_.IndexFile(name_)) << "index";
}

inline void FakeQuery::ExecuteSql() {
  db_.statements.push_back(sql_);
  db_.main_connected = true;  // a statement on the main connection connects it again
  // A statement fails when it contains any listed text. The check runs after the statement has
  // been logged.
  for (const auto& text : db_.fail_statement_containing) {
    if (sql_.find(text) != std::string::npos) throw FakeEngineError(7200, "Statement failed: " + sql_);
  }
  const std::string del = "delete from ";
  const std::string where = " where RECID is null  or RECID = ''";
  // Only this exact form is recognized: the prefix, a non-empty table name, and this suffix with
  // its two blanks before "or". For example, "delete from Items.ADT where RECID is null  or RECID
  // = ''" yields the table Items.ADT.
  if (sql_.rfind(del, 0) == 0 && sql_.size() > del.size() + where.size() &&
      sql_.substr(sql_.size() - where.size()) == where) {
    const std::string table = sql_.substr(del.size(), sql_.size() - del.size() - where.size());
    FakeTable* t = db_.Find(table);
    if (t == nullptr) throw FakeEngineError(7041, "No table " + table);
    // Removes records whose RECID is null, missing or empty. operator[] adds RECID as null to
    // records that lack it.
    std::erase_if(t->records, [](FakeRecord& r) { return r["RECID"].value_or("").empty(); });
    return;
  }
  // CREATE INDEX statements are logged and accepted without changing any table. Any other
  // statement throws 2115.
  if (sql_.rfind("CREATE INDEX ", 0) == 0) return;
  throw FakeEngineError(2115, "Syntax error: " + sql_);
}

}  // namespace inxbld::engine::testing
