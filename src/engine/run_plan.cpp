/*
 * Builds a RunPlan by reading the definition, supplementary and page-size files as a rebuild run
 * would, without touching the database. MakeRunPlan locates the files, loads the definitions with
 * the optional supplementary merge, reads the cleanup entries, then fills one PlannedTable per
 * listed table, with PlanIndexes expanding its indexes. Each foreseen failure becomes a problem
 * string on the plan, a table, an index or a cleanup entry, and Problems gathers them. A
 * file-level failure returns early with would_start still false and no tables.
 */
#include "engine/run_plan.h"

#include <exception>
#include <optional>

#include "engine/definition_load.h"
#include "engine/fulltext_statement.h"
#include "engine/supplementary_file.h"
#include "engine/table_list.h"
#include "install/path_text.h"
#include "util/flags.h"
#include "util/text.h"

namespace inxbld::engine {

namespace {

std::string NotPlainFileName(const std::string& table) {
  return "not a plain table file name: \"" + table + "\"";
}

std::string NotPlainStatementName(const std::string& base) {
  return "not a plain table name for a statement: \"" + base + "\"";
}

void PlanIndexes(const platform::ProfileFile& definitions,
                 const platform::ProfileFile* supplementary,
                 const std::vector<std::string>& option_sections, PlannedTable& table) {
  // own counts the section's own entries; loaded entries at position own and beyond are taken as
  // merged from the supplementary file, e.g. 3 own and 2 merged mark entries 3 and 4 as
  // supplementary.
  const size_t own = ReadSectionValues(definitions, table.section).Count();
  const TableIndexes loaded = LoadTableIndexes(definitions, supplementary, table.section);
  const std::string base = StatementTableName(table.table);
  for (size_t i = 0; i < loaded.entries.Count(); ++i) {
    PlannedIndex index;
    index.entry_name = loaded.entries.NameAt(i);
    // The run looks an entry's value up by its name: the first entry of that name wins.
    index.entry_value = loaded.entries.Value(index.entry_name);
    index.name = IndexName(index.entry_name);
    index.expression = IndexExpression(index.entry_value);
    index.options_text = IndexOptionsText(index.entry_value);
    index.supplementary = i >= own;
    // Each index is compared with all earlier ones, ignoring ASCII case, so only second and later
    // duplicates are marked repeated.
    for (const auto& earlier : table.indexes) {
      index.repeated = index.repeated || util::SameTextAscii(earlier.name, index.name);
    }
    if (table.full_text) {
      index.noise_words =
          FullTextNoiseWords(definitions, option_sections, base, index.entry_name);
      index.statement =
          FullTextStatement(base, index.entry_name, index.entry_value, index.noise_words);
      // The statement is built even for a base that is not a plain identifier; only the problem
      // records that the run would refuse it.
      if (!IsPlainIdentifier(base)) index.problem = NotPlainStatementName(base);
    } else {
      // Only ordinary tables get parsed options, the primary-RECID test and the empty-expression
      // problem.
      index.options = IndexOptions(index.options_text);
      index.primary_recid = IsPrimaryRecIdIndex(index.name, index.expression);
      if (index.expression.empty()) index.problem = "empty expression";
    }
    table.indexes.push_back(std::move(index));
  }
}

bool InCleanupList(const std::vector<PlannedCleanupEntry>& cleanup, const std::string& table) {
  // Names are compared without extension and ignoring ASCII case, so "Orders.adt" matches an entry
  // "ORDERS".
  const std::string base = install::RemoveFileExt(table, '\\');
  for (const auto& entry : cleanup) {
    if (util::SameTextAscii(install::RemoveFileExt(entry.table, '\\'), base)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> RunPlan::Problems() const {
  std::vector<std::string> lines;
  if (!file_problem.empty()) lines.push_back(util::Trim(file_problem));
  for (const auto& table : tables) {
    for (const auto& problem : table.problems) lines.push_back(table.table + ": " + problem);
    for (const auto& index : table.indexes) {
      if (!index.problem.empty()) {
        lines.push_back(table.table + " " + index.name + ": " + index.problem);
      }
    }
  }
  for (const auto& entry : cleanup) {
    if (!entry.problem.empty()) lines.push_back("*Not4Rmv " + entry.table + ": " + entry.problem);
  }
  return lines;
}

RunPlan MakeRunPlan(platform::Env& env, install::InstallationFolders& folders) {
  RunPlan plan;
  const char sep = env.PathSeparator();
  const std::string dbsys = install::AddTrailingBackslash(folders.GetDBSysFolder(), sep);
  const std::string db = install::AddTrailingBackslash(folders.GetDBFolder(), sep);
  plan.definition_file = dbsys + std::string(kDefinitionFileName);
  plan.supplementary_file = dbsys + std::string(kSupplementaryFileName);
  plan.page_size_file = dbsys + std::string(kPageSizeFileName);
  plan.database_folder = folders.GetDBFolder();

  // The engine's creation: the supplementary and page-size files when they exist.
  plan.has_supplementary_file = env.FileExists(plan.supplementary_file);
  std::optional<platform::ProfileFile> supplementary;
  if (plan.has_supplementary_file) {
    platform::ProfileFile file;
    // A supplementary file that exists but fails to load gives no merge, while
    // has_supplementary_file stays true.
    if (platform::ProfileFile::Load(env, plan.supplementary_file, &file).ok()) {
      supplementary = std::move(file);
    }
  }
  plan.has_page_size_file = env.FileExists(plan.page_size_file);
  std::optional<PageSizeFile> page_sizes;
  // page_sizes stays empty when the file is absent, leaving every table at kNone; when present,
  // each Read parses the file anew.
  if (plan.has_page_size_file) page_sizes.emplace(env, plan.page_size_file);

  DefinitionFileLoad load;
  try {
    load = LoadDefinitionFile(env, plan.definition_file, supplementary ? &*supplementary : nullptr);
  } catch (const std::exception& e) {
    plan.file_problem = e.what();
    return plan;
  }
  if (load.refusal != DefinitionFileLoad::Refusal::kNone) {
    plan.file_problem = load.message;
    return plan;
  }

  const TableListLoad list = LoadTableList(load.definitions);
  plan.option_sections = list.option_sections;
  for (size_t i = 0; i < list.null_key_cleanup.Count(); ++i) {
    const std::string name = list.null_key_cleanup.NameAt(i);
    // "*Not4Rmv" as the last entry is the end marker and is not planned; anywhere else it is kept
    // as an ordinary entry.
    if (name == kNot4RmvSection && i + 1 == list.null_key_cleanup.Count()) break;  // end marker
    PlannedCleanupEntry entry;
    entry.table = name;
    entry.remove = util::YNToBool(list.null_key_cleanup.ValueAt(i));
    const std::string base = install::RemoveFileExt(name, '\\');
    // Only entries flagged Y are checked, as only they lead to a delete statement.
    if (entry.remove && !IsPlainIdentifier(base)) entry.problem = NotPlainStatementName(base);
    plan.cleanup.push_back(std::move(entry));
  }
  plan.cleanup_skipped = plan.cleanup.empty();
  if (!list.ok) {
    plan.file_problem = list.message + "\r\nUnusable section name: [" + list.unusable_section + "]";
    // The walk stopped at an unusable name: the run visits no table.
    return plan;
  }
  plan.would_start = true;

  for (size_t i = 0; i < list.tables.Count(); ++i) {
    PlannedTable table;
    table.section = list.tables.NameAt(i);
    table.table = list.tables.Value(table.section);
    // The name is cut at the full-text mark, dropping the mark and everything after it.
    const size_t fts = FullTextMarkPos(table.table);
    if (fts != std::string::npos) {
      table.full_text = true;
      table.table = table.table.substr(0, fts);
    }
    PlanIndexes(load.definitions, supplementary ? &*supplementary : nullptr,
                plan.option_sections, table);
    // This check comes after PlanIndexes, so the indexes are still listed for a table the run
    // would fail.
    if (!IsPlainFileName(table.table)) {
      table.problems.push_back(NotPlainFileName(table.table));
      // The run fails the table before any of its indexes.
      for (auto& index : table.indexes) index.problem.clear();
    } else {
      // Uses the same case-insensitive lookup the engine uses for its files; a missing file is a
      // problem only for ordinary tables.
      table.file_exists = env.FileExists(env.FindCaseInsensitive(db + table.table));
      if (!table.file_exists && !table.full_text) table.problems.push_back("table file not found");
    }
    if (!table.full_text) {
      // The dictionary table is recognised by its whole file name, extension included, ignoring
      // ASCII case.
      table.dictionary = util::UpperAscii(table.table) == util::UpperAscii(kDictionaryTable);
      plan.has_dictionary_table = plan.has_dictionary_table || table.dictionary;
      if (page_sizes) {
        table.page_size = page_sizes->Read(table.table);
        // A wrong size becomes a table problem marked as ignored, matching the run, which logs it
        // and keeps the page size.
        if (table.page_size.kind == PageSizeRequest::Kind::kWrong) {
          table.problems.push_back("wrong page size " + std::to_string(table.page_size.size) +
                                   " in " + std::string(kPageSizeFileName) + " (ignored)");
        }
      }
      for (const auto& index : table.indexes) {
        // Marks a table with a primary-RECID index whose name is not already a cleanup entry,
        // whatever that entry's flag.
        if (index.primary_recid && !InCleanupList(plan.cleanup, table.table)) {
          table.joins_cleanup = true;
        }
      }
    }
    plan.tables.push_back(std::move(table));
  }
  return plan;
}

}  // namespace inxbld::engine
