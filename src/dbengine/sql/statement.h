// A statement handle's state: the options set on it, the prepared text with its parameters and
// their bound values, and the outcome of the last execution. The C API's statement functions
// are thin wrappers over this class.
//
// Life cycle: created with default options -> Prepare(text) (again at any time; a failed
// Prepare leaves the statement unprepared) -> Bind/SetEmpty any parameters -> Execute, as
// often as wanted. Bound values survive re-execution and are dropped by the next Prepare.
//
// Thread safety: none; one thread at a time per statement.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dbengine/common/engine_status.h"
#include "dbengine/sql/ast.h"
#include "dbengine/sql/executor.h"
#include "dbengine/sql/statement_target.h"

namespace inxbld::dbengine::sql {

// The table options a statement applies to the tables it opens. Values as the C API takes
// them; the setters of the C API refuse values outside these ranges (5059).
struct StatementOptions {
  uint16_t lock_type = 1;         // 1 proprietary (the only locking the engine has), 0 compatible
  std::string collation;          // empty: the connection's
  uint16_t rights = 1;            // 1 check rights, 2 ignore them
  bool read_only = false;         // results are static copies either way
  uint16_t table_type = 3;        // 3: ADT, the only table type
  bool constrain_updates = false; // 2 (off) from the access objects
  bool read_all_columns = false;
};

// Checks a single option value as the C API receives it; 5059 naming the option when it is
// outside the range above.
EngineStatus CheckLockType(uint16_t value);
EngineStatus CheckRights(uint16_t value);
EngineStatus CheckTableType(uint16_t value);

class SqlStatement {
 public:
  StatementOptions& options() { return options_; }

  // Parses text. On success the statement is prepared and its parameters are known (all
  // unbound); on failure the 7200 error of the parser and the statement is unprepared.
  EngineStatus Prepare(const std::string& text);
  bool Prepared() const { return statement_.has_value(); }
  const std::string& Text() const { return text_; }
  const std::vector<ParamInfo>& Params() const { return params_; }

  // Binds a value to a parameter of the prepared text (name without the colon, letter case
  // ignored); SetEmpty makes it empty again. A name the text does not have is 5059.
  EngineStatus Bind(const std::string& name, Value value);
  EngineStatus SetEmpty(const std::string& name);

  // Runs the prepared statement. Without a prepared text: engine error 7209. Rows or counts,
  // as executor.h describes them, are kept as LastResult() (emptied when the run fails).
  EngineStatus Execute(StatementTarget& target);
  const ExecResult& LastResult() const { return last_; }

 private:
  const ParamInfo* FindParam(const std::string& name) const;

  StatementOptions options_;
  std::string text_;
  std::optional<Statement> statement_;
  std::vector<ParamInfo> params_;
  std::map<std::string, Value> bound_;  // upper-cased name -> value
  ExecResult last_;
};

}  // namespace inxbld::dbengine::sql
