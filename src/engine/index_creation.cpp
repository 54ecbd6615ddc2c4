// Index creation: every entry of IndexList on the open, exclusive MainTbl, with the on-the-spot
// repair of the primary key on RECID when keyless records make it fail (engine error 7059).
#include "crash/report_manager.h"
#include "engine/build_index_dm.h"
#include "engine/definition_file.h"
#include "install/path_text.h"
#include "log/event_service.h"
#include "util/flags.h"
#include "util/text.h"

namespace inxbld::engine {

namespace {
constexpr uint32_t kDuplicateKeyError = 7059;
constexpr uint32_t kRepairPauseMs = 2000;

std::string BaseName(const std::string& table_name) {
  return install::RemoveFileExt(table_name, '\\');
}
}  // namespace

std::string TDatProgBuildIndex_DataModule::IndexValueOf(size_t entry) const {
  return index_list_.Value(index_list_.NameAt(entry));
}

bool TDatProgBuildIndex_DataModule::InNullKeyCleanupList(const std::string& table_name) const {
  const std::string base = BaseName(table_name);
  for (size_t i = 0; i < null_key_cleanup_list_.Count(); ++i) {
    if (util::SameTextAscii(BaseName(null_key_cleanup_list_.NameAt(i)), base)) return true;
  }
  return false;
}

void TDatProgBuildIndex_DataModule::BuildOneIndex(size_t entry) {
  const std::string value = IndexValueOf(entry);
  main_tbl_.CreateIndex(IndexName(index_list_.NameAt(entry)), IndexExpression(value),
                        IndexOptions(IndexOptionsText(value)));
}

void TDatProgBuildIndex_DataModule::BuildIndexes(const std::string& table_name) {
  for (size_t i = 0; i < index_list_.Count(); ++i) {
    const std::string name = index_list_.NameAt(i);
    try {
      progress_frm_->ShowProgress(table_name, name);
      observer_->IndexStarted(IndexName(name), IndexExpression(IndexValueOf(i)));
      BuildOneIndex(i);
      observer_->IndexFinished(true, nullptr, main_tbl_.KeyCount(IndexName(name)));
      if (IsPrimaryRecIdIndex(IndexName(name), IndexExpression(IndexValueOf(i))) &&
          !InNullKeyCleanupList(table_name) && !main_tbl_.IsEncrypted()) {
        null_key_cleanup_list_.Add(util::MakeNameValue(table_name, "Y"));
      }
    } catch (const std::exception& e) {
      log::HandleEvent(nullptr, "BuildIndexes-ERR",
                       main_tbl_.TableName() + " " + IndexName(name), &e);
      crash::WriteLastExceptionStack2Log("BuildIndexes-1.1");
      if (RbldInxOnErr(e, i, table_name)) {
        observer_->IndexFinished(true, &e, main_tbl_.KeyCount(IndexName(name)));
      } else {
        observer_->IndexFinished(false, &e, std::nullopt);
        run_failed_ = true;
        ShowError(std::string(e.what()) + "\r\n" + main_tbl_.TableName());
      }
    }
  }
}

bool TDatProgBuildIndex_DataModule::RbldInxOnErr(const std::exception& e, size_t entry,
                                                 const std::string& table_name) {
  const std::string name = IndexName(index_list_.NameAt(entry));
  if (EngineErrorCode(e) != kDuplicateKeyError ||
      !IsPrimaryRecIdIndex(name, IndexExpression(IndexValueOf(entry)))) {
    return false;
  }
  // The repair deletes records through a statement: never on a table whose keyless records
  // must stay ("*Not4Rmv" flag N), and only when keyless records are what made the key fail.
  for (size_t i = 0; i < null_key_cleanup_list_.Count(); ++i) {
    if (util::SameTextAscii(BaseName(null_key_cleanup_list_.NameAt(i)), BaseName(table_name)) &&
        !util::YNToBool(null_key_cleanup_list_.ValueAt(i))) {
      return false;
    }
  }
  try {
    // Statements cannot open an encrypted table; a duplicate of a real key is no repair case.
    if (main_tbl_.IsEncrypted() || CountKeylessRecords(2) < 2) return false;
    RmvNullRecId(table_name);
    log::LogEvent("Bof-Fix", table_name);
    BuildOneIndex(entry);
    log::LogEvent("Eof-Fix", table_name);
    return true;
  } catch (const std::exception& repair_error) {
    log::HandleEvent(this, ".RbldInxOnErr-Err", "", &repair_error);
    return false;
  }
}

int TDatProgBuildIndex_DataModule::CountKeylessRecords(int enough) {
  int count = 0;
  main_tbl_.First();
  while (count < enough && !main_tbl_.Eof()) {
    if (util::Trim(main_tbl_.FieldText(std::string(kRecIdField))).empty()) ++count;
    main_tbl_.Next();
  }
  return count;
}

void TDatProgBuildIndex_DataModule::RmvNullRecId(const std::string& table_name) {
  std::exception_ptr failure;
  // Opening the table again takes the page size of its first index; the indexes still to be
  // built keep the size this table's run asked for.
  const uint16_t page_size = main_tbl_.IndexPageSize();
  try {
    main_tbl_.Close();
    log::LogEvent("RmvNullRecId-Bof (VlrUpgInd:RmvNullRecId)", table_name);
    Pause(kRepairPauseMs, "key repair");
    ads_query2_.SetSql(NullRecIdDeleteSql(table_name));
    ads_query2_.ExecuteSql();
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  Pause(kRepairPauseMs, "key repair");
  ads_query2_.ReleaseStatement();
  Pause(kRepairPauseMs, "key repair");
  main_tbl_.Open();
  main_tbl_.SetIndexPageSize(page_size);
  log::LogEvent("RmvNullRecId-Eof", table_name + " " + ads_query2_.SqlText());
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      observer_->KeyRepair(0, &e);
      throw;
    }
  }
  observer_->KeyRepair(ads_query2_.RowsAffected(), nullptr);
}

}  // namespace inxbld::engine
