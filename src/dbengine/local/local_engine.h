// The local engine: the process-wide registry of the handles the C API hands out
// (connections, tables, index orders, statements) and the operations on them. The C functions
// of the module (api_*.cpp) are thin wrappers that lock the engine, call one of these
// and turn the EngineStatus into the result code and the thread's last error.
//
// Promises:
//  * Handles are unique for the life of the process and never reused; a handle of the wrong
//    kind, or one already closed, is engine error 5018 (a connection closed before: 5024; a
//    statement closed before: 5106, both harmless).
//  * Disconnecting closes the connection's tables, statements and result cursors; closing a
//    statement closes its result cursors; closing a table forgets its index handles.
//  * The engine's folder (where adslocal.cfg and Ansi.chr lie) is fixed at construction;
//    settings are re-read at every connect and the collation is loaded at the first connect.
//
// Thread safety: every public method must be called with mu() held (LocalEngine::Lock).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dbengine/common/error_codes.h"
#include "dbengine/common/engine_status.h"
#include "dbengine/local/cursor.h"
#include "dbengine/common/engine_settings.h"
#include "dbengine/local/handle_table.h"
#include "dbengine/sql/folder_target.h"
#include "dbengine/sql/statement.h"
#include "dbengine/table/table.h"
#include "platform/env.h"

namespace inxbld::dbengine {

enum class HandleKind : uint16_t {
  kConnection = 1,
  kTable = 3,
  kStatement = 4,
  kCursor = 5,
  kIndex = 6,
};

struct ConnectionObject {
  std::string folder;  // with its trailing separator
  uint16_t type = 1;   // 1 local
  EngineSettings settings;
  std::unique_ptr<sql::FolderTarget> target;  // where its statements find their tables
};

struct TableObject {
  uint32_t connection = 0;
  uint32_t open_options = 0;
  std::unique_ptr<Table> table;
  std::unique_ptr<TableCursor> cursor;
  std::map<std::string, uint32_t> index_handles;  // upper-cased tag -> handle
};

struct IndexObject {
  uint32_t table = 0;
  std::string tag;
};

struct StatementObject {
  uint32_t connection = 0;
  std::unique_ptr<sql::SqlStatement> statement;
};

// The static result rows of one executed SELECT, read through the table calls.
struct ResultCursorObject {
  uint32_t statement = 0;
  uint32_t connection = 0;
  ResultCursor cursor;
};

class LocalEngine {
 public:
  // env must outlive the engine; folder: where the engine's files lie (trailing separator).
  LocalEngine(platform::Env* env, std::string folder);

  // The process's engine, on the default Env, in the folder of the running module; it lives
  // until the module is unloaded.
  static LocalEngine& Instance();

  std::mutex& mu() { return mu_; }
  platform::Env* env() { return env_; }

  EngineStatus Connect(const std::string& connect_string, uint32_t* handle);
  EngineStatus Disconnect(uint32_t handle);
  EngineStatus GetConnection(uint32_t handle, ConnectionObject** out);

  // name: as AdsOpenTable90 takes it; options: IX_OPEN_* bits.
  EngineStatus OpenTable(uint32_t connection, const std::string& name, uint32_t options,
                         uint32_t* handle);
  EngineStatus CreateTable(uint32_t connection, const std::string& name,
                           const std::string& field_spec);
  EngineStatus CloseTable(uint32_t handle);
  EngineStatus GetTable(uint32_t handle, TableObject** out);

  // The handle of the order at position (0-based) of the table, made on first request.
  EngineStatus IndexHandle(uint32_t table, size_t position, uint32_t* handle);
  // The table and the order's current description. 5132 when the order is gone.
  EngineStatus GetIndex(uint32_t handle, TableObject** table, index::OrderInfo* info);

  EngineStatus CreateStatement(uint32_t connection, uint32_t* handle);
  EngineStatus GetStatement(uint32_t handle, StatementObject** out);
  EngineStatus CloseStatement(uint32_t handle);
  // Runs the statement's prepared text on its connection's folder; *cursor: a result cursor
  // for a statement with rows, else 0.
  EngineStatus ExecuteStatement(uint32_t handle, uint32_t* cursor);
  EngineStatus GetResultCursor(uint32_t handle, ResultCursorObject** out);
  EngineStatus CloseResultCursor(uint32_t handle);

  // The kind of a live handle; 5018 when none.
  EngineStatus Kind(uint32_t handle, HandleKind* kind);

  // The table path for name on connection: folder + name, ".ADT" added when name has no
  // extension, separators made the platform's, letter case found on disk.
  std::string TablePath(const ConnectionObject& c, const std::string& name);

 private:
  EngineStatus EnsureCollation(const std::string& folder);

  platform::Env* env_;
  std::string folder_;
  std::mutex mu_;
  uint32_t next_handle_ = 0x1000;
  std::shared_ptr<const collation::Collation> collation_;
  HandleTable<ConnectionObject> connections_{"connection"};
  HandleTable<TableObject> tables_{"table"};
  HandleTable<IndexObject> indexes_{"index order"};
  HandleTable<StatementObject> statements_{"statement"};
  HandleTable<ResultCursorObject> cursors_{"result cursor"};
};

}  // namespace inxbld::dbengine
