/*
 * Implements the database port over the access layer. A nested Table wrapper forwards each
 * RebuildTable call to one TAdsTable, and a nested Query wrapper forwards each RebuildQuery call
 * to one TAdsQuery, with rights checking turned off on both. The constructor makes the table and
 * the two queries as components of the owner. It binds them to the main connection at once if the
 * connection module exists; otherwise EnsureConnectionModule binds them later, and bound_ limits
 * the binding to one time. The exclusive connection made for a run stays in exclusive_ until
 * FreeExclusiveConnection or the destructor frees it.
 */
#include "engine/ads_database.h"

#include <stdexcept>

#include "db/connection_module.h"
#include "db/table_password.h"
#include "util/text.h"

namespace inxbld::engine {

namespace {
// The main connection's name in the connection module. MainTbl binds to it by this name, while the
// queries are given the connection object itself.
constexpr char kMainConnectionPath[] = "DBConnectionDM.DBConnection";

// Sets one option bit for each true flag. An all-false set gives 0, and a set with primary and
// unique gives ixPrimary | ixUnique.
db::TIndexOptions AdsOptions(const IndexOptionSet& set) {
  db::TIndexOptions options = 0;
  if (set.primary) options |= db::ixPrimary;
  if (set.unique) options |= db::ixUnique;
  if (set.descending) options |= db::ixDescending;
  if (set.case_insensitive) options |= db::ixCaseInsensitive;
  return options;
}

db::TAdsConnection& MainConnection() {
  db::TDBConnectionDM* module = db::ConnectionModule();
  // Raising here means MainConnectPath and SetMainConnected fail with an exception, instead of
  // using a missing module, when EnsureConnectionModule has not yet created it.
  if (module == nullptr) throw std::logic_error("The connection module does not exist");
  return module->DBConnection();
}
}  // namespace

class AdsDatabase::Table : public RebuildTable {
 public:
  // The table component is always named "MainTbl"; each query's component name comes from its
  // constructor argument.
  Table(const db::AdsContext& ads, uiport::Component* owner) : table_(ads, owner, "MainTbl") {
    table_.SetAdsRightsCheck(false);
  }
  db::TAdsTable& Object() { return table_; }

  const uiport::Describable* Describable() const override { return &table_; }
  const std::string& TableName() const override { return table_.TableName(); }
  void SetTableName(const std::string& name) override { table_.SetTableName(name); }
  void SetExclusive(bool exclusive) override { table_.SetExclusive(exclusive); }
  void SetDatabaseName(const std::string& name) override { table_.SetDatabaseName(name); }
  bool Active() const override { return table_.Active(); }
  void Open() override { table_.Open(); }
  void Close() override { table_.Close(); }
  bool IsEncrypted() override { return table_.IsEncrypted(); }
  void EnableTableEncryption() override { db::EnableTableEncryption(table_); }
  void DisableTableEncryption() override { db::DisableTableEncryption(table_); }
  uint16_t IndexPageSize() const override { return table_.AdsIndexPageSize(); }
  void SetIndexPageSize(uint16_t page_size) override { table_.SetAdsIndexPageSize(page_size); }
  void ReindexWithPageSize() override { table_.ReindexWithPageSize(); }
  void CreateIndex(const std::string& name, const std::string& expression,
                   const IndexOptionSet& options) override {
    table_.CreateIndex(name, expression, AdsOptions(options));
  }
  uint32_t CurrentIndexPageSize() override {
    // The first order's page size; a failed query (no index) reads as 0.
    IxHandle index = 0;
    try {
      index = table_.IndexHandleByOrder(1);
    } catch (const std::exception&) {
      return 0;
    }
    uint32_t page_size = 0;
    // A zero handle and a nonzero engine status both give 0, so a caller cannot tell a missing
    // index from a failed read.
    if (index == 0 || table_.Context().api.AdsGetIndexPageSize(index, &page_size) != 0) return 0;
    return page_size;
  }
  std::optional<uint32_t> KeyCount(const std::string& index_name) override {
    constexpr uint16_t kAllKeys = 0;  // no filter applies to a freshly built index
    const dbengine::EngineApi& api = table_.Context().api;
    // Holds at most 64 handles. count goes in as the capacity, and the engine call sets it to the
    // number of handles it filled.
    IxHandle indexes[64];
    uint16_t count = 64;
    // An inactive table has no handle to query, so it returns nullopt before any engine call.
    if (!table_.Active() || api.AdsGetAllIndexes(table_.Handle(), indexes, &count) != 0) {
      return std::nullopt;
    }
    for (uint16_t i = 0; i < count; ++i) {
      // The name buffer is zeroed each round, and length is reset to the full buffer size each
      // round because it is passed as the capacity.
      char name[260] = {};
      uint16_t length = sizeof(name);
      // An index whose name cannot be read is skipped, and the search goes on with the next one.
      if (api.AdsGetIndexName(indexes[i], name, &length) != 0) continue;
      // ASCII letter case is ignored, so "recid" matches an index named "RECID". The first match
      // decides the result.
      if (!util::SameTextAscii(name, index_name)) continue;
      uint32_t keys = 0;
      // If the key count fails on the matching index, the search ends with nullopt; later indexes
      // are not tried.
      if (api.AdsGetKeyCount(indexes[i], kAllKeys, &keys) != 0) return std::nullopt;
      return keys;
    }
    return std::nullopt;
  }
  void SetFilter(const std::string& expression) override { table_.SetFilter(expression); }
  void SetFiltered(bool filtered) override { table_.SetFiltered(filtered); }
  void First() override { table_.First(); }
  void Next() override { table_.Next(); }
  bool Eof() override { return table_.Eof(); }
  std::string FieldText(const std::string& field) override { return table_.FieldByName(field); }

 private:
  db::TAdsTable table_;
};

class AdsDatabase::Query : public RebuildQuery {
 public:
  Query(const db::AdsContext& ads, uiport::Component* owner, const std::string& name)
      : query_(ads, owner, name) {
    query_.SetAdsRightsCheck(false);
  }
  db::TAdsQuery& Object() { return query_; }

  const uiport::Describable* Describable() const override { return &query_; }
  void SetSql(const std::string& text) override { query_.SetSQL(text); }
  std::vector<std::string> SqlLines() const override { return query_.SQL(); }
  std::string SqlText() const override { return query_.SQLText(); }
  void ExecuteSql() override { query_.ExecuteSql(); }
  int64_t RowsAffected() const override { return query_.RowsAffected(); }
  void ReleaseStatement() override { query_.ReleaseStatement(); }
  bool Active() const override { return query_.Active(); }
  void Close() override { query_.Close(); }

 private:
  db::TAdsQuery query_;
};

// ads_ is declared first, so it is set before the wrappers are built, and they receive this member
// rather than the caller's argument.
AdsDatabase::AdsDatabase(const db::AdsContext& ads, uiport::Component* owner)
    : ads_(ads),
      main_tbl_(std::make_unique<Table>(ads_, owner)),
      query1_(std::make_unique<Query>(ads_, owner, "AdsQuery1")),
      query2_(std::make_unique<Query>(ads_, owner, "AdsQuery2")) {
  // If the module does not exist yet, binding waits for EnsureConnectionModule.
  if (db::ConnectionModule() != nullptr) BindToMainConnection();
}

// Frees any exclusive connection still held when the port is destroyed.
AdsDatabase::~AdsDatabase() { FreeExclusiveConnection(); }

void AdsDatabase::BindToMainConnection() {
  // EnsureConnectionModule calls this on every use, so repeat calls must do nothing once the
  // objects are bound.
  if (bound_) return;
  main_tbl_->Object().SetDatabaseName(kMainConnectionPath);
  query1_->Object().SetAdsConnection(&MainConnection());
  query2_->Object().SetAdsConnection(&MainConnection());
  bound_ = true;
}

RebuildTable& AdsDatabase::MainTbl() { return *main_tbl_; }
RebuildQuery& AdsDatabase::AdsQuery1() { return *query1_; }
RebuildQuery& AdsDatabase::AdsQuery2() { return *query2_; }

bool AdsDatabase::EnsureConnectionModule() {
  const bool connected = db::EnsureConnectionModule();
  if (db::ConnectionModule() != nullptr) BindToMainConnection();
  return connected;
}

// A missing connection info becomes an empty string.
std::string AdsDatabase::MainConnectionInfo() { return db::MainConnectionInfo().value_or(""); }

std::string AdsDatabase::MainConnectPath() { return MainConnection().ConnectPath(); }

void AdsDatabase::SetMainConnected(bool connected) { MainConnection().SetIsConnected(connected); }

bool AdsDatabase::CreateExclusiveConnection(const std::string& path, std::string* name) {
  bool ok = false;
  // ok reports whether the connection came up. A connection object may be returned even when ok is
  // false, so the name is taken from any returned object, and exclusive_ keeps it for
  // FreeExclusiveConnection.
  exclusive_ = db::CreateExclusiveConnection(path, &ok);
  *name = exclusive_ != nullptr ? exclusive_->Name() : std::string();
  return ok;
}

void AdsDatabase::FreeExclusiveConnection() {
  if (exclusive_ != nullptr) db::FreeConnection(exclusive_);
  // The pointer is cleared even when nothing was held, so a later call, such as the one from the
  // destructor after a run, finds nothing to free.
  exclusive_ = nullptr;
}

}  // namespace inxbld::engine
