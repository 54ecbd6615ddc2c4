// The statement layer's errors: engine code 7200 with a text the access objects can read the
// native number back from. Every text has the form
//
//   ERROR 7200: NativeError = <n>; position <p>: <explanation>
//
// where <p> is the 1-based character offset in the statement text the error applies to (0 when
// it concerns the statement as a whole). The native numbers and their meanings are listed here
// and in docs/dbengine-sql.md. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dbengine/common/engine_status.h"

namespace inxbld::dbengine::sql {

namespace native {
// Reading the text (lexer).
inline constexpr uint32_t kBadCharacter = 2101;        // a character no token starts with
inline constexpr uint32_t kUnterminatedString = 2102;  // '... without its closing quote
inline constexpr uint32_t kBadNumber = 2103;           // digits run into letters, or too long
inline constexpr uint32_t kUnterminatedName = 2104;    // [name or "name without its closing mark
// Parsing the statement.
inline constexpr uint32_t kUnexpectedToken = 2110;     // something else was expected here
inline constexpr uint32_t kUnexpectedEnd = 2111;       // the statement stops too early
inline constexpr uint32_t kUnsupportedStatement = 2112;  // not a statement of the subset
inline constexpr uint32_t kTrailingText = 2113;        // text after a complete statement
inline constexpr uint32_t kTooDeep = 2114;             // predicate nested beyond the limit
inline constexpr uint32_t kEmptyStatement = 2115;      // nothing but blanks and comments
inline constexpr uint32_t kBadColumnType = 2116;       // CREATE TABLE: unknown type or size
inline constexpr uint32_t kBadFullTextOption = 2120;   // CONTENT: unknown option
inline constexpr uint32_t kBadFullTextValue = 2121;    // CONTENT: option value out of range
// Executing the statement.
inline constexpr uint32_t kTableNotFound = 2201;       // no such table in the folder
inline constexpr uint32_t kColumnNotFound = 2202;      // no such column in the table
inline constexpr uint32_t kIndexNotFound = 2203;       // DROP INDEX: no such order
inline constexpr uint32_t kNoFullTextIndex = 2204;     // CONTAINS on a column without one
inline constexpr uint32_t kValueCount = 2205;          // INSERT: columns and values differ in number
inline constexpr uint32_t kTypeMismatch = 2206;        // a value of the wrong kind for a column
inline constexpr uint32_t kNotCharacterColumn = 2207;  // full-text index on a non-character column
inline constexpr uint32_t kDuplicateColumn = 2208;     // a column named twice
inline constexpr uint32_t kTableExists = 2209;         // CREATE TABLE: the table is already there
inline constexpr uint32_t kValueTooLong = 2210;        // INSERT: text longer than its column
inline constexpr uint32_t kValueOutOfRange = 2211;     // INSERT: a number its column cannot hold
}  // namespace native

// The 7200 error for native number n at 1-based position pos (0: whole statement).
EngineStatus SqlError(uint32_t native_number, size_t pos, const std::string& explanation);

// Reads the native number back from an error text the way the access objects do: the integer
// between "NATIVEERROR = " (letter case ignored) and the next ";" when the text also contains
// "ERROR 7200:"; 0 otherwise.
uint32_t NativeErrorOf(const std::string& text);

}  // namespace inxbld::dbengine::sql
