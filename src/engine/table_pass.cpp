// The table pass: both passes of a run (definition pass, dictionary pass) are RunTablePass with
// their own list loader, step counter and per-table loader.
#include "crash/report_manager.h"
#include "engine/build_index_dm.h"
#include "engine/definition_file.h"
#include "engine/supplementary_file.h"
#include "engine/table_list.h"
#include "log/event_service.h"
#include "util/text.h"

namespace inxbld::engine {

// One pass: list_loader fills table_list_, and a false result stops the pass before any table.
// step_counter, when given, sets the progress maximum, and table_loader loads each section's index
// list. Returns false when any table failed or run_failed_ was already set.
bool TDatProgBuildIndex_DataModule::RunTablePass(const std::string& dictionary_table,
                                                 ListLoader list_loader, StepCounter step_counter,
                                                 TableLoader table_loader) {
  bool pass_failed = false;
  std::string message;
  if (!(this->*list_loader)(&message)) {
    services_.ui.ShowAppMessage(message);
    run_failed_ = true;
    return false;
  }
  // CountIndexSteps loads each table's indexes, so the merge events are logged here as well as in
  // the loop.
  if (step_counter != nullptr) progress_frm_->SetProgressMax((this->*step_counter)());
  log::LogText("\r\nRbldInx:" + std::to_string(table_list_.Count()));

  for (size_t i = 0; i < table_list_.Count(); ++i) {
    try {
      bool full_text = false;
      uint32_t page_size = 0;
      bool need_page_size = false;

      // The line's value is the table name; its name, the section, goes to table_loader.
      main_tbl_.SetTableName(table_list_.Value(table_list_.NameAt(i)));
      // An empty dictionary_table marks the dictionary pass.
      observer_->TableStarted(dictionary_table.empty() ? "dictionary" : "definition",
                              table_list_.NameAt(i), main_tbl_.TableName());
      (this->*table_loader)(table_list_.NameAt(i));
      log::LogTimedText(table_list_.Line(i));

      std::string table_name = main_tbl_.TableName();
      const size_t fts = FullTextMarkPos(table_name);
      // The full-text part is cut off before the file-name check, and the observer trims its own
      // copy.
      if (fts != std::string::npos) {
        full_text = true;
        table_name = table_name.substr(0, fts);
        main_tbl_.SetTableName(table_name);
        observer_->TableIsFullText();
      }
      // Table names reach file paths and statements: only plain file names are rebuilt.
      if (!IsPlainFileName(table_name)) {
        throw std::invalid_argument("Not a plain table file name: \"" + table_name + "\"");
      }

      // Full-text tables are neither opened here nor checked for page size.
      if (full_text) {
        BldFtxInx(table_name);
        observer_->TableFinished();
        continue;
      }
      DeleteIndexes(table_name);
      main_tbl_.SetExclusive(true);
      main_tbl_.Open();
      const bool encrypted = main_tbl_.IsEncrypted();
      observer_->TableOpened(encrypted);
      if (encrypted) main_tbl_.EnableTableEncryption();
      // The need for a new page size is read before BuildIndexes and handled after it. A failure
      // there fails the pass but lets this table close normally.
      if (has_page_size_file_) need_page_size = IsNeedNewPageSize(table_name, &page_size);
      BuildIndexes(table_name);
      if (has_page_size_file_ && need_page_size && !HandlePageSizeInx(table_name, page_size)) {
        pass_failed = true;
      }
      if (encrypted) main_tbl_.DisableTableEncryption();
      // The dictionary table's user tables are read while it is still open, and their count is
      // added to the progress maximum.
      if (util::UpperAscii(table_name) == util::UpperAscii(dictionary_table)) {
        progress_frm_->AddProgressMax(LoadDicTables());
      }
      main_tbl_.Close();
      main_tbl_.SetExclusive(false);
      observer_->TableFinished();
    } catch (const std::exception& e) {
      // TableFinished follows TableFailed so that the report closes this table's entry before the
      // next one starts.
      observer_->TableFailed(e);
      observer_->TableFinished();
      run_failed_ = true;
      ShowError(std::string(e.what()) + "\r\n" + main_tbl_.TableName());
      log::HandleEvent(nullptr, "AddIndexes-ERR", main_tbl_.TableName(), &e);
      ResetAfterTableFailure();
      crash::WriteLastExceptionStack2Log("AddIndexes-1.1-ERR");
      pass_failed = true;
    }
  }
  return !pass_failed && !run_failed_;
}

void TDatProgBuildIndex_DataModule::ResetAfterTableFailure() {
  // A table that failed while open (encryption, reindex, dictionary read) is closed first, so
  // that the exclusive settings can be reset and the pass goes on with the next table.
  main_tbl_.Close();
  SetTablesExclusive(false);
}

bool TDatProgBuildIndex_DataModule::LoadTblNamesToLst(std::string* message) {
  TableListLoad load = LoadTableList(*definition_ini_);
  null_key_cleanup_list_ = std::move(load.null_key_cleanup);
  option_section_list_ = std::move(load.option_sections);
  table_list_ = std::move(load.tables);
  *message = load.message;
  // The message is handed back even when ok, when it stays empty.
  if (!load.ok) log::LogEvent("LoadTblNamesToLst", load.log_detail);
  return load.ok;
}

bool TDatProgBuildIndex_DataModule::LoadDicTblNamesToLst(std::string* message) {
  message->clear();
  // Reuses the names that LoadDicTables gathered when the dictionary table was reached.
  table_list_ = dic_table_list_;
  return true;
}

int TDatProgBuildIndex_DataModule::CountIndexSteps() {
  int steps = 0;
  for (size_t i = 0; i < table_list_.Count(); ++i) {
    // Each call replaces index_list_, so only its count is kept.
    LoadTblIndexes(table_list_.NameAt(i));
    steps += static_cast<int>(index_list_.Count());
  }
  return steps;
}

void TDatProgBuildIndex_DataModule::LoadTblIndexes(const std::string& section) {
  extra_index_list_.Clear();
  extra_bare_index_list_.Clear();
  TableIndexes loaded = LoadTableIndexes(
      *definition_ini_,
      has_supplementary_file_ && supplementary_ini_ ? &*supplementary_ini_ : nullptr, section);
  index_list_ = std::move(loaded.entries);
  for (const LogEventText& event : loaded.events) log::LogEvent(event.tag, event.detail);
}

void TDatProgBuildIndex_DataModule::LoadPrimaryKeyIndex(const std::string& section) {
  (void)section;
  index_list_.Clear();
  index_list_.Add(std::string(kPrimaryKeyEntry));
}

// Counts the rows of type 'U' and adds each Table_Name as name=name. The filter is cleared on both
// the normal and the failing path, and the error is rethrown.
int TDatProgBuildIndex_DataModule::LoadDicTables() {
  int n = 0;
  main_tbl_.SetFiltered(true);
  try {
    main_tbl_.SetFilter("Type = 'U' ");
    main_tbl_.First();
    while (!main_tbl_.Eof()) {
      ++n;
      const std::string name = main_tbl_.FieldText("Table_Name");
      dic_table_list_.AddPair(name, name);
      main_tbl_.Next();
    }
  } catch (...) {
    main_tbl_.SetFilter("");
    main_tbl_.SetFiltered(false);
    throw;
  }
  main_tbl_.SetFilter("");
  main_tbl_.SetFiltered(false);
  return n;
}

void TDatProgBuildIndex_DataModule::SetTablesExclusive(bool exclusive) {
  // Only the name and the exclusive flag change, so main_tbl_ ends set to the list's last table.
  for (size_t i = 0; i < table_list_.Count(); ++i) {
    main_tbl_.SetTableName(table_list_.Value(table_list_.NameAt(i)));
    main_tbl_.SetExclusive(exclusive);
  }
}

}  // namespace inxbld::engine
