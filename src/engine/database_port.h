// What the rebuild engine needs of the database access layer: the engine's table object
// MainTbl, its two query objects, and the connection module's operations on the main and the
// exclusive connection. The access layer implements it over its connection, table and query
// objects; tests implement it in memory.
//
// Failures are exceptions derived from std::exception. An engine error is a uiport::Exception
// whose DescribeExtra fills the database fields (engine error code, ...); the engine reads the
// code from there (EngineErrorCode below), so it never depends on the access layer's classes.
//
// Thread safety: user-interface thread only, inside one run.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "engine/definition_file.h"
#include "uiport/object_description.h"

namespace inxbld::engine {

// The engine's one table object: one table file at a time, bound to a connection by name.
class RebuildTable {
 public:
  virtual ~RebuildTable() = default;
  virtual const uiport::Describable* Describable() const = 0;

  virtual const std::string& TableName() const = 0;
  // Refused (raises) while the table is open.
  virtual void SetTableName(const std::string& name) = 0;
  virtual void SetExclusive(bool exclusive) = 0;
  // Binds the table to the connection of that name; refused while open.
  virtual void SetDatabaseName(const std::string& name) = 0;
  virtual bool Active() const = 0;
  // Opens TableName on the bound connection with the exclusive setting; raises on failure.
  // Sets the index page size to the first index's (0 without indexes).
  virtual void Open() = 0;
  // Never raises.
  virtual void Close() = 0;

  virtual bool IsEncrypted() = 0;
  // Enables (disables) encrypted access with the password chosen by the table's name.
  virtual void EnableTableEncryption() = 0;
  virtual void DisableTableEncryption() = 0;

  virtual uint16_t IndexPageSize() const = 0;
  virtual void SetIndexPageSize(uint16_t page_size) = 0;
  // Rebuilds every index of the open table with the index page size.
  virtual void ReindexWithPageSize() = 0;
  virtual void CreateIndex(const std::string& name, const std::string& expression,
                           const IndexOptionSet& options) = 0;
  // The page size of the open table's first index; 0 when it cannot be read (no index).
  virtual uint32_t CurrentIndexPageSize() = 0;
  // The key count of the open table's index of that name, when it can be read. Never raises.
  virtual std::optional<uint32_t> KeyCount(const std::string& index_name) {
    (void)index_name;
    return std::nullopt;
  }

  // Record reading for the dictionary table.
  virtual void SetFilter(const std::string& expression) = 0;
  virtual void SetFiltered(bool filtered) = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() = 0;
  virtual std::string FieldText(const std::string& field) = 0;
};

// A query object bound to the main connection: executing a statement while that connection is
// down connects it again.
class RebuildQuery {
 public:
  virtual ~RebuildQuery() = default;
  virtual const uiport::Describable* Describable() const = 0;

  virtual void SetSql(const std::string& text) = 0;
  // The statement text, one line per entry (for logging).
  virtual std::vector<std::string> SqlLines() const = 0;
  virtual std::string SqlText() const = 0;
  virtual void ExecuteSql() = 0;
  // The records the last executed statement changed; -1 when not known.
  virtual int64_t RowsAffected() const { return -1; }
  virtual void ReleaseStatement() = 0;
  virtual bool Active() const = 0;
  virtual void Close() = 0;
};

class DatabasePort {
 public:
  virtual ~DatabasePort() = default;

  virtual RebuildTable& MainTbl() = 0;
  virtual RebuildQuery& AdsQuery1() = 0;
  virtual RebuildQuery& AdsQuery2() = 0;

  // Creates the connection module when it does not exist; whether the main connection is up.
  virtual bool EnsureConnectionModule() = 0;
  // ConnectionInfo of the main connection.
  virtual std::string MainConnectionInfo() = 0;
  virtual std::string MainConnectPath() = 0;
  // Connects or disconnects the main connection; raises on failure.
  virtual void SetMainConnected(bool connected) = 0;
  // Makes the run's exclusive connection (always one to free afterwards) and tries to
  // connect it; *name receives its name. False when it did not connect (the connection module
  // has shown and logged why).
  virtual bool CreateExclusiveConnection(const std::string& path, std::string* name) = 0;
  // Disconnects and frees the exclusive connection, if any. Never raises.
  virtual void FreeExclusiveConnection() = 0;
};

// The engine error code carried by e, when e is an engine error.
std::optional<uint32_t> EngineErrorCode(const std::exception& e);

}  // namespace inxbld::engine
