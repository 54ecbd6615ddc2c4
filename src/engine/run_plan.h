// The plan of a run: what a rebuild run would do with the installation's definition files, read
// by the run's own steps (definition_load.h, table_list.h, supplementary_file.h,
// page_size_file.h, fulltext_statement.h) without connecting to the database or opening any
// table. The dictionary pass cannot be planned: its tables are read from DicTables.ADT during
// the run.
//
// MakeRunPlan reads files through the Env only (existence tests and the definition files) and
// writes nothing. Not thread-safe beyond the Env's own guarantees.
#pragma once

#include <string>
#include <vector>

#include "engine/definition_file.h"
#include "engine/page_size_file.h"
#include "install/installation_folders.h"
#include "platform/env.h"

namespace inxbld::engine {

struct PlannedIndex {
  std::string entry_name;    // as written in the file
  std::string entry_value;
  std::string name;          // the index the run creates (VLR_PRIMARY_KEY becomes PRIMARY)
  std::string expression;
  std::string options_text;  // full-text: passed on unchanged
  IndexOptionSet options;    // table sections only
  bool primary_recid = false;
  bool supplementary = false;  // added by the merge with VeloraInx2.ini
  // An earlier entry has the same name (letter case ignored): the run builds the index again,
  // with the first entry's value, and the table keeps one order of that name.
  bool repeated = false;
  // Full-text tables: the noise words and the statement the run executes.
  std::string noise_words;
  std::string statement;
  // Why the run would fail this index (empty: none foreseen).
  std::string problem;
};

struct PlannedTable {
  std::string section;  // the section name as read
  std::string table;    // the table file name (marker and full-text part removed)
  bool full_text = false;
  bool dictionary = false;
  bool file_exists = false;  // the table file in the database folder (letter case ignored)
  std::vector<PlannedIndex> indexes;
  // What VeloraInx3.ini asks for (kNone when there is no file or the table is full-text).
  PageSizeRequest page_size;
  // Tables whose PRIMARY on RECID adds them to the null-key cleanup (unless encrypted).
  bool joins_cleanup = false;
  std::vector<std::string> problems;  // why the run would fail the table
};

struct PlannedCleanupEntry {
  std::string table;
  bool remove = false;  // the flag: records without a key are removed
  std::string problem;  // why the delete would fail
};

struct RunPlan {
  std::string definition_file;
  std::string supplementary_file;
  bool has_supplementary_file = false;
  std::string page_size_file;
  bool has_page_size_file = false;
  std::string database_folder;

  // False when the run would stop at the files (missing, previous version, cut by the reader,
  // unusable section name); file_problem then says why, as the run would tell the user.
  bool would_start = false;
  std::string file_problem;

  std::vector<PlannedTable> tables;  // in pass order
  std::vector<std::string> option_sections;  // as the run lists them (reverse file order)
  std::vector<PlannedCleanupEntry> cleanup;  // the "*Not4Rmv" entries in file order
  bool cleanup_skipped = false;              // "*Not4Rmv" has no entries
  bool has_dictionary_table = false;         // the dictionary pass has tables to read

  // Every problem, one line each: the file problem, then each table's and index's, then the
  // cleanup's.
  std::vector<std::string> Problems() const;
};

RunPlan MakeRunPlan(platform::Env& env, install::InstallationFolders& folders);

}  // namespace inxbld::engine
