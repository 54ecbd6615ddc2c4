// The user-visible texts of the database layer, as text resources (uiport/text_resources.h)
// that a language module may replace. Their defaults are added by AddDatabaseTexts; the two
// old-SQL-version texts are Hebrew, in Windows-1255 bytes.
//
// Thread safety: call AddDatabaseTexts during start-up (it is also called, idempotently, by
// the functions that read these texts).
#pragma once

#include <string_view>

namespace inxbld::db {

namespace text_id {
inline constexpr std::string_view kOldSqlVersion6316 = "DbOldSqlVersion6316";
inline constexpr std::string_view kOldSqlVersion6633 = "DbOldSqlVersion6633";
inline constexpr std::string_view kRemoteSessionStopped = "DbRemoteSessionStopped";
inline constexpr std::string_view kServerAccessError = "DbServerAccessError";
inline constexpr std::string_view kDatabaseAccessError = "DbDatabaseAccessError";
inline constexpr std::string_view kEngineVersionMismatch = "EngineVersionMismatch";
inline constexpr std::string_view kEngineFilesMissing = "EngineFilesMissing";
}  // namespace text_id

// Adds the defaults to the process's text resources (once).
void AddDatabaseTexts();

}  // namespace inxbld::db
