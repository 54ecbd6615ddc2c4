// The post-rebuild step: records whose RECID is null or empty are deleted from the tables
// flagged in "*Not4Rmv" and from those that got their primary key on RECID during the run.
#include "engine/build_index_dm.h"
#include "engine/definition_file.h"
#include "install/path_text.h"
#include "log/event_service.h"
#include "util/flags.h"
#include "util/text.h"

namespace inxbld::engine {

namespace {
constexpr uint32_t kCleanupPauseMs = 50;
}  // namespace

std::string TDatProgBuildIndex_DataModule::NullRecIdDeleteSql(const std::string& table_name) {
  const std::string base = install::RemoveFileExt(table_name, '\\');
  // The name goes into the statement as it stands: only a plain identifier may.
  if (!IsPlainIdentifier(base)) {
    throw std::invalid_argument("Not a plain table name for a statement: \"" + base + "\"");
  }
  return "delete from " + base + " where " + "RECID" + " is null " + " or " + "RECID" + " = " +
         "'" + "'";
}

bool TDatProgBuildIndex_DataModule::MakeAfReInx() {
  log::HandleEvent(nullptr, "MakeAfReInx-Bld-Bof", "N", nullptr);
  const bool result = MakeAfReInxDelNullRecId();
  log::HandleEvent(nullptr, "MakeAfReInx-Bld-Eof", util::BoolToYN(result), nullptr);
  return result;
}

bool TDatProgBuildIndex_DataModule::MakeAfReInxDelNullRecId() {
  bool result = false;
  int cleaned = 0;
  const std::optional<size_t> marker = null_key_cleanup_list_.IndexOfName(kNot4RmvSection);
  const long m = marker ? static_cast<long>(*marker) : -1;
  auto state = [&] {
    return util::BoolToYN(result) + " " + util::BoolToYN(ads_query2_.Active()) + " " +
           std::to_string(null_key_cleanup_list_.Count()) + " " + std::to_string(cleaned) + " " +
           std::to_string(m);
  };
  log::HandleEvent(nullptr, "MakeAfReInxDelNullRecId-Bld-Bof", state(), nullptr);

  if (!null_key_cleanup_list_.Empty()) {
    if (null_key_cleanup_list_.NameAt(0) == kNot4RmvSection) {
      result = true;
      log::LogEvent("NOT FOR DEL", "");
    } else {
      progress_frm_->SetProgressPosition(0);
      progress_frm_->SetProgressMax(static_cast<int>(null_key_cleanup_list_.Count()));
      if (ads_query2_.Active()) ads_query2_.Close();
      int executed = 0;
      for (size_t i = 0; i < null_key_cleanup_list_.Count(); ++i) {
        Pause(kCleanupPauseMs, "cleanup");
        const std::string name = null_key_cleanup_list_.NameAt(i);
        const bool flag = util::YNToBool(null_key_cleanup_list_.ValueAt(i));
        log::LogTimedText(null_key_cleanup_list_.Line(i) + " " + name + " " +
                          util::BoolToYN(flag));
        progress_frm_->ShowProgress(name, "");
        if (!flag) {
          observer_->CleanupDelete(name, false, false, 0, nullptr);
          continue;
        }
        ++executed;
        try {
          ads_query2_.SetSql(NullRecIdDeleteSql(name));
          ads_query2_.ExecuteSql();
          ++cleaned;
          observer_->CleanupDelete(name, true, true, ads_query2_.RowsAffected(), nullptr);
        } catch (const std::exception& e) {
          observer_->CleanupDelete(name, true, false, 0, &e);
          log::HandleEvent(this, "MakeAfReInxDelNullRecId-Err", ads_query2_.SqlText(), &e);
          ShowError(null_key_cleanup_list_.Line(i) + " - ");
        }
      }
      // True exactly when every delete that was run succeeded (a "*Not4Rmv" entry flagged Y
      // is counted among them, wherever it stands in the list).
      result = executed == cleaned;
    }
  }
  log::HandleEvent(nullptr, "MakeAfReInxDelNullRecId-Bld-Eof", state(), nullptr);
  return result;
}

}  // namespace inxbld::engine
