// The read-only check of an installation's indexes (the runner's --verify): every index order of
// every table that the definition files name (read as a run reads them, run_plan.h) and of every
// user table of the dictionary, verified by the engine against the records.
//
// Tables are opened shared and read-only on the main connection, so the check may run while
// the product is in use; a table another program holds exclusively is skipped, not damaged.
// Encrypted tables are read with the tool's passwords. Nothing is written to any table or
// index file.
//
// Needs the connection services and the connection module (the start-up checks make them).
// Thread safety: the process's main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/ads_context.h"
#include "install/installation_folders.h"

namespace inxbld::engine {

struct CheckedTable {
  std::string table;
  std::string source;  // "definition" or "dictionary"
  enum class Status { kSound, kDamaged, kSkipped } status = Status::kSound;
  // kDamaged: one text per problem ("Order <name>: ...", or why the table could not be read);
  // kSkipped: why.
  std::vector<std::string> problems;
  std::optional<uint32_t> engine_code;  // of the open failure, when there was one
};

struct IndexCheck {
  // Empty when the definition files could be read; otherwise why not (nothing was checked).
  std::string file_problem;
  // Why the dictionary's user tables are not in the list (empty: they are, or there is no
  // dictionary table).
  std::string dictionary_problem;
  std::vector<CheckedTable> tables;

  // True when the files were read and no table is damaged (skipped tables do not count).
  bool Sound() const;
  // One line per problem: "<table>: <problem>", "<table>: skipped: <why>".
  std::vector<std::string> Lines() const;
};

IndexCheck CheckIndexes(const db::AdsContext& ads, install::InstallationFolders& folders);

inline constexpr char kCheckJsonFormat[] = "VlrBldInx-verify-1";
std::string IndexCheckJson(const IndexCheck& check);

}  // namespace inxbld::engine
