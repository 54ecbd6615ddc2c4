// dbtool's access to one table through the engine's C API: the connection to the table's
// folder, the open table handle, and the engine errors turned into ToolError (code and text).
// Closing happens in the destructor. Not thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbengine/client/engine_api.h"

namespace inxbld::tools {

// An engine error (code and text), or a usage error of the tool (code 0).
class ToolError : public std::runtime_error {
 public:
  ToolError(uint32_t code, const std::string& text) : std::runtime_error(text), code_(code) {}
  uint32_t code() const { return code_; }

 private:
  uint32_t code_;
};

// Throws ToolError with the engine's last error when result is not 0.
void Check(IxResult result);

struct FieldInfo {
  std::string name;
  uint16_t type = 0;
  uint32_t length = 0;
  uint16_t decimals = 0;  // numeric fields
};

struct OrderDescription {
  std::string name, expression;
  uint32_t options = 0, page_size = 0, keys = 0;
};

// How every Session of the process connects: locally (the default), or with remote through
// the database server (server type REMOTE); server: "HOST:PORT" instead of the address in the
// settings beside the client library.
struct ConnectMode {
  bool remote = false;
  std::string server;
};
void SetConnectMode(const ConnectMode& mode);

// The password Session::Open enables an encrypted table with (none: such a table stays
// locked and reading it fails with the engine's "not enabled" error).
void SetTablePassword(std::string password);
// One line of standard input without its line break; a usage error when there is none.
std::string ReadPassword();

class Session {
 public:
  // Connects to the folder of table_path (the current folder when it names none).
  explicit Session(const std::string& table_path);
  // Connects to folder itself, for statements (which name their own tables).
  struct Folder {
    std::string path;
  };
  explicit Session(const Folder& folder);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The table's file name, as the connection opens it.
  const std::string& TableName() const { return name_; }
  IxHandle connection() const { return connection_; }
  IxHandle table() const { return table_; }

  void Create(const std::string& fields);
  void Open(bool exclusive);
  // Reads from handle (the result cursor of a statement) from now on; closed with the session.
  void UseCursor(IxHandle cursor) { table_ = cursor; }

  std::vector<FieldInfo> Fields() const;
  // The orders of the index file, then the full-text indexes.
  std::vector<OrderDescription> Orders() const;
  uint32_t RecordCount() const;
  // The current record's field as text.
  std::string Field(const std::string& name) const;
  // Every visible record from the first, field by field in field order; null fields nullopt.
  std::vector<std::vector<std::optional<std::string>>> Records() const;

 private:
  std::string name_;
  IxHandle connection_ = 0;
  IxHandle table_ = 0;
};

// The type letter of an engine field type ("C", "V", "I", "N", "D", "L", or "?").
std::string TypeLetter(uint16_t type);

}  // namespace inxbld::tools
