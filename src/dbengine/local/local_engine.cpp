/*
 * Holds the one process-wide local engine. It owns a handle table per object kind, fed by a single
 * counter, along with the collation table shared by all connections. A connection names a data
 * folder. Tables, statements and result cursors record the connection they belong to, and index
 * handles record their table. Closing cascades: disconnecting closes that connection's tables,
 * statements and cursors. Closing a table closes its index handles, and closing a statement closes
 * its cursors. Handles are taken from the counter only after an object has been fully set up.
 */
#include "dbengine/local/local_engine.h"

#include "dbengine/common/connect_string.h"

#include <algorithm>

#include "dbengine/client/engine_api.h"
#include "dbengine/client_file_names.h"
#include "dbengine/common/text_case.h"
#include "dbengine/table/field_spec.h"
#include "platform/stop_at_write_env.h"

namespace inxbld::dbengine {
namespace {

// Loads folder + "Ansi.chr". Missing: 5174 naming the file; damaged: 5050.
EngineStatus LoadCollationTable(platform::Env* env, const std::string& folder,
                                std::shared_ptr<const collation::Collation>* out) {
  // Only the first 4096 bytes are read. Collation::Load then judges whether what was read is a
  // valid table.
  const std::string path = folder + std::string(ClientFileName(ClientFile::collation));
  std::unique_ptr<platform::File> file;
  platform::Status s = env->OpenFile(path, platform::AccessMode::kRead,
                                     platform::ShareMode::kShared,
                                     platform::Disposition::kOpenExisting, &file);
  if (!s.ok()) return FromPlatform(s, "Loading collation table " + path);
  std::string bytes(4096, '\0');
  size_t got = 0;
  s = file->Read(0, bytes.size(), bytes.data(), &got);
  if (!s.ok()) return FromPlatform(s, "Loading collation table " + path);
  bytes.resize(got);
  return collation::Collation::Load(path, bytes, out);
}

}  // namespace

LocalEngine::LocalEngine(platform::Env* env, std::string folder)
    : env_(env), folder_(std::move(folder)) {}

namespace {

// The default Env, or (test-only, [TEST] STOP_AT_WRITE) one that ends the process at the
// engine's Nth file write. Never destroyed: files opened through it may live until the end.
platform::Env* EngineEnv(const std::string& folder) {
  EngineSettings settings;
  // A missing or unreadable settings file also yields the default Env.
  if (!LoadEngineSettings(platform::Env::Default(), folder, &settings).ok() ||
      settings.test_stop_at_write == 0) {
    return platform::Env::Default();
  }
  return new platform::StopAtWriteEnv(int(settings.test_stop_at_write));
}

}  // namespace

// Both statics are built on the first call. Settings and the collation table are therefore read
// from the folder of the loaded module.
LocalEngine& LocalEngine::Instance() {
  // Destroyed when the module is unloaded or the process ends: open tables are closed then.
  static const std::string folder = FolderOf(platform::Env::Default()->ModuleFileName());
  static LocalEngine engine(EngineEnv(folder), folder);
  return engine;
}

EngineStatus LocalEngine::EnsureCollation(const std::string& folder) {
  // Loaded once; every later connection shares the same collation pointer.
  if (collation_) return EngineStatus::Ok();
  return LoadCollationTable(env_, folder, &collation_);
}

// Checks run in this order: test refusal from the settings, a local server type, a non-empty Data
// Source, an existing folder, then the collation. The connection's settings come from the engine
// folder, not the data folder.
EngineStatus LocalEngine::Connect(const std::string& connect_string, uint32_t* handle) {
  std::string path = ConnectStringValue(connect_string, "Data Source");
  const ServerTypes types = ConnectServerTypes(connect_string);
  ConnectionObject c;
  EngineStatus s = LoadEngineSettings(env_, folder_, &c.settings);
  if (!s.ok()) return s;
  if (c.settings.test_connect_error != 0)
    return EngineStatus::Error(c.settings.test_connect_error,
                               "Connect refused by the test setting CONNECT_ERROR of " +
                                   folder_ + "adslocal.cfg (error " +
                                   std::to_string(c.settings.test_connect_error) + ").");
  if (!types.local)
    return EngineStatus::Error(code::kServerNotFound,
                               "No database server was found for \"" + path +
                                   "\" (server types " + types.text +
                                   "): the local engine module connects locally only; " +
                                   "remote connections go through the communication module.");
  if (path.empty())
    return EngineStatus::Error(code::kInvalidPath, "The connection string names no Data Source.");
  // Backslashes become the platform separator. A trailing separator is appended, so "C:\data"
  // becomes "C:\data\" on a backslash platform, and relative table names can be joined to it
  // directly.
  std::replace(path.begin(), path.end(), '\\', env_->PathSeparator());
  if (!env_->FolderExists(path))
    return EngineStatus::Error(code::kInvalidPath,
                               "The data path \"" + path + "\" is not an existing folder.");
  s = EnsureCollation(folder_);
  if (!s.ok()) return s;
  if (path.back() != env_->PathSeparator()) path += env_->PathSeparator();
  c.folder = path;
  c.type = IX_CONNECTION_LOCAL;
  c.target = std::make_unique<sql::FolderTarget>(env_, path, collation_);
  *handle = next_handle_++;
  connections_.Add(*handle, std::move(c));
  return EngineStatus::Ok();
}

EngineStatus LocalEngine::Disconnect(uint32_t handle) {
  // Distinguishes a second close from a handle that never was a connection.
  if (!connections_.IsOpen(handle)) {
    if (connections_.WasClosed(handle))
      return EngineStatus::Error(code::kAlreadyDisconnected, "The connection is already closed.");
    return NotAnOpenHandle(handle, "connection");
  }
  auto of_connection = [handle](const auto& object) { return object.connection == handle; };
  // Handles are collected before any close, so no table is changed while it is walked. A cursor on
  // the list that CloseStatement already closed fails in CloseResultCursor, and that status is
  // ignored.
  const std::vector<uint32_t> tables = tables_.Where(of_connection);
  const std::vector<uint32_t> statements = statements_.Where(of_connection);
  const std::vector<uint32_t> cursors = cursors_.Where(of_connection);
  for (uint32_t h : tables) CloseTable(h);
  for (uint32_t h : statements) CloseStatement(h);
  for (uint32_t h : cursors) CloseResultCursor(h);
  return connections_.Close(handle);
}

EngineStatus LocalEngine::GetConnection(uint32_t handle, ConnectionObject** out) {
  return connections_.Get(handle, out);
}

// A name is absolute when it starts with a separator or has ':' as its second character; otherwise
// it is joined to the connection folder. ".ADT" is added when the last path component has no dot.
// Example: "v1.2/orders" gets ".ADT" because its dot lies before the last separator.
std::string LocalEngine::TablePath(const ConnectionObject& c, const std::string& name) {
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', env_->PathSeparator());
  const bool absolute = !n.empty() && (n[0] == env_->PathSeparator() ||
                                       (n.size() > 1 && n[1] == ':'));
  std::string path = absolute ? n : c.folder + n;
  const size_t sep = path.find_last_of(env_->PathSeparator());
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) path += ".ADT";
  return env_->FindCaseInsensitive(path);
}

EngineStatus LocalEngine::OpenTable(uint32_t connection, const std::string& name,
                                    uint32_t options, uint32_t* handle) {
  ConnectionObject* c = nullptr;
  EngineStatus s = GetConnection(connection, &c);
  if (!s.ok()) return s;
  if (name.empty()) return EngineStatus::Error(code::kInvalidArgument, "No table name given.");
  Table::Options o;
  o.exclusive = options & IX_OPEN_EXCLUSIVE;
  o.read_only = options & IX_OPEN_READ_ONLY;
  o.collation = collation_;
  o.sort_budget = c->settings.sort_budget;
  TableObject t;
  t.connection = connection;
  // Only the exclusive and read-only bits are kept for AdsGetTableOpenOptions.
  t.open_options = options & (IX_OPEN_EXCLUSIVE | IX_OPEN_READ_ONLY);
  s = Table::Open(env_, TablePath(*c, name), o, &t.table);
  if (!s.ok()) return s;
  // The cursor keeps a raw pointer to the Table. Moving the TableObject into the map moves the
  // unique_ptr, so that pointer stays valid.
  t.cursor = std::make_unique<TableCursor>(t.table.get());
  s = t.cursor->GotoTop();
  if (!s.ok()) return s;
  *handle = next_handle_++;
  tables_.Add(*handle, std::move(t));
  return EngineStatus::Ok();
}

EngineStatus LocalEngine::CreateTable(uint32_t connection, const std::string& name,
                                      const std::string& field_spec) {
  ConnectionObject* c = nullptr;
  EngineStatus s = GetConnection(connection, &c);
  if (!s.ok()) return s;
  std::vector<FieldDef> fields;
  s = ParseFieldSpec(field_spec, &fields);
  if (!s.ok()) return s;
  // Creates the file only; the table is not opened.
  return TableFile::Create(env_, TablePath(*c, name), fields);
}

EngineStatus LocalEngine::CloseTable(uint32_t handle) {
  TableObject* t = nullptr;
  EngineStatus s = tables_.Get(handle, &t);
  if (!s.ok()) return s;
  // Index handles are closed first; their statuses are ignored.
  for (auto& [tag, h] : t->index_handles) indexes_.Close(h);
  return tables_.Close(handle);
}

EngineStatus LocalEngine::GetTable(uint32_t handle, TableObject** out) {
  return tables_.Get(handle, out);
}

// position counts from 0, while the error names it from 1. Example: position 2 on a table with 2
// orders reports number 3. The upper-cased tag is the key, so the same order always gets back the
// same handle.
EngineStatus LocalEngine::IndexHandle(uint32_t table, size_t position, uint32_t* handle) {
  TableObject* t = nullptr;
  EngineStatus s = GetTable(table, &t);
  if (s.ok()) s = t->table->Refresh();  // orders another handle made or changed
  if (!s.ok()) return s;
  const std::vector<index::OrderInfo> orders = t->table->Orders();
  if (position >= orders.size())
    return EngineStatus::Error(code::kUnknownIndex,
                               "The table has no index order number " +
                                   std::to_string(position + 1) + ".");
  const std::string key = UpperAscii(orders[position].name);
  auto it = t->index_handles.find(key);
  if (it != t->index_handles.end()) {
    *handle = it->second;
    return EngineStatus::Ok();
  }
  *handle = next_handle_++;
  t->index_handles[key] = *handle;
  indexes_.Add(*handle, IndexObject{table, orders[position].name});
  return EngineStatus::Ok();
}

EngineStatus LocalEngine::GetIndex(uint32_t handle, TableObject** table, index::OrderInfo* info) {
  IndexObject* index = nullptr;
  EngineStatus s = indexes_.Get(handle, &index);
  if (s.ok()) s = GetTable(index->table, table);
  if (s.ok()) s = (*table)->table->Refresh();
  if (!s.ok()) return s;
  // The tag is matched case-insensitively after a refresh. A handle whose order has been dropped
  // stays open but reports unknown index.
  for (const index::OrderInfo& o : (*table)->table->Orders())
    if (EqualsNoCase(o.name, index->tag)) {
      *info = o;
      return EngineStatus::Ok();
    }
  return EngineStatus::Error(code::kUnknownIndex,
                             "The index order " + index->tag + " no longer exists.");
}

EngineStatus LocalEngine::CreateStatement(uint32_t connection, uint32_t* handle) {
  ConnectionObject* c = nullptr;
  EngineStatus s = GetConnection(connection, &c);
  if (!s.ok()) return s;
  *handle = next_handle_++;
  statements_.Add(*handle, StatementObject{connection, std::make_unique<sql::SqlStatement>()});
  return EngineStatus::Ok();
}

EngineStatus LocalEngine::GetStatement(uint32_t handle, StatementObject** out) {
  return statements_.Get(handle, out);
}

EngineStatus LocalEngine::CloseStatement(uint32_t handle) {
  if (!statements_.IsOpen(handle)) {
    if (statements_.WasClosed(handle))
      return EngineStatus::Error(code::kStatementClosed, "The statement is already closed.");
    return NotAnOpenHandle(handle, "statement");
  }
  // The statement's cursors are closed before the statement itself.
  for (uint32_t h : cursors_.Where([handle](const ResultCursorObject& cursor) {
         return cursor.statement == handle;
       }))
    CloseResultCursor(h);
  return statements_.Close(handle);
}

EngineStatus LocalEngine::ExecuteStatement(uint32_t handle, uint32_t* cursor) {
  StatementObject* st = nullptr;
  EngineStatus s = GetStatement(handle, &st);
  ConnectionObject* c = nullptr;
  if (s.ok()) s = GetConnection(st->connection, &c);
  if (s.ok()) s = st->statement->Execute(*c->target);
  if (!s.ok()) return s;
  *cursor = 0;
  const sql::ExecResult& result = st->statement->LastResult();
  if (result.has_rows) {
    *cursor = next_handle_++;
    cursors_.Add(*cursor, ResultCursorObject{handle, st->connection,
                                             ResultCursor(result.columns, result.rows)});
  }
  return EngineStatus::Ok();
}

EngineStatus LocalEngine::GetResultCursor(uint32_t handle, ResultCursorObject** out) {
  return cursors_.Get(handle, out);
}

EngineStatus LocalEngine::CloseResultCursor(uint32_t handle) {
  // Unlike statements and connections, a second close is not told apart from a handle that never
  // existed.
  return cursors_.Close(handle);
}

EngineStatus LocalEngine::Kind(uint32_t handle, HandleKind* kind) {
  // Handles are unique across kinds, so at most one of these tests can match.
  if (connections_.IsOpen(handle)) *kind = HandleKind::kConnection;
  else if (tables_.IsOpen(handle)) *kind = HandleKind::kTable;
  else if (indexes_.IsOpen(handle)) *kind = HandleKind::kIndex;
  else if (statements_.IsOpen(handle)) *kind = HandleKind::kStatement;
  else if (cursors_.IsOpen(handle)) *kind = HandleKind::kCursor;
  else return NotAnOpenHandle(handle, "object");
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine
