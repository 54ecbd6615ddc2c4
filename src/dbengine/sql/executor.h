// Runs one parsed statement against a StatementTarget.
//
// Promises:
//  * Every table the statement opens is closed again before Execute returns, on success and
//    on failure (a caller may reopen it exclusively right after).
//  * DELETE first finds every matching record, then deletes them one by one through the
//    table (which removes them from every order); *affected is the number deleted. A failure
//    part-way reports the error; the records deleted before it stay deleted.
//  * SELECT answers a static result: the rows as they were during the scan, sorted stably by
//    ORDER BY (nulls first; DESC reverses), *affected = number of rows.
//  * INSERT appends one record (unlisted columns null), *affected = 1.
//  * CREATE TABLE, CREATE INDEX and DROP INDEX return no rows and no count (affected -1).
//  * SQL errors are 7200 (sql_error.h); the target's own engine errors pass through unchanged.
//
// Thread safety: none beyond the target's.
#pragma once

#include <cstdint>
#include <vector>

#include "dbengine/common/engine_status.h"
#include "dbengine/sql/ast.h"
#include "dbengine/sql/predicate.h"
#include "dbengine/sql/statement_target.h"

namespace inxbld::dbengine::sql {

struct ExecResult {
  bool has_rows = false;          // a result set (SELECT), even when empty
  std::vector<FieldDef> columns;  // of the result set
  std::vector<std::vector<Value>> rows;
  int64_t affected = -1;  // rows deleted, inserted or selected; -1 when the statement has no count
};

EngineStatus Execute(const Statement& statement, const ParamLookup& params,
                     StatementTarget& target, ExecResult* result);

}  // namespace inxbld::dbengine::sql
