// Parses one statement of the subset (grammar in docs/dbengine-sql.md):
//
//   DELETE FROM table [WHERE predicate]
//   CREATE [UNIQUE] INDEX name ON table ( expression ) [DESC]
//   CREATE INDEX name ON table ( column ) CONTENT [option ...] ['noise words']
//   CREATE TABLE table ( column type [, ...] )
//   DROP INDEX table.name  |  DROP INDEX name ON table
//   INSERT INTO table [( column [, ...] )] VALUES ( value [, ...] )
//   SELECT * | column [, ...] FROM table [WHERE predicate] [ORDER BY column [ASC|DESC] [, ...]]
//
// A single ";" may end the statement. Keywords ignore letter case.
//
// Promises: on success *out holds the statement and *params its parameters in order of first
// appearance; on failure a 7200 error (native 21xx) naming the position, *out unspecified.
// Nesting of NOT and parentheses is limited (native 2114), so no input exhausts the stack.
// Pure function; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "dbengine/common/engine_status.h"
#include "dbengine/sql/ast.h"

namespace inxbld::dbengine::sql {

inline constexpr int kMaxPredicateDepth = 64;       // NOT and parentheses
inline constexpr int kMaxChainedConditions = 1000;  // AND and OR terms in one statement

EngineStatus Parse(const std::string& text, Statement* out, std::vector<ParamInfo>* params);

}  // namespace inxbld::dbengine::sql
