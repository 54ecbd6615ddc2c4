// Index removal: a table's index file goes as a whole before the table is opened, with a few
// attempts when someone else holds it.
#include "engine/build_index_dm.h"
#include "engine/definition_file.h"
#include "install/path_text.h"
#include "log/event_service.h"
#include "util/flags.h"

namespace inxbld::engine {

namespace {
constexpr int kMaxDeleteAttempts = 4;
constexpr uint32_t kDeleteRetryPauseMs = 1000;
}  // namespace

std::string TDatProgBuildIndex_DataModule::IndexFilePath(const std::string& table_name) const {
  if (!IsPlainFileName(table_name)) {
    throw std::invalid_argument("Not a plain table file name: \"" + table_name + "\"");
  }
  const char sep = services_.env.PathSeparator();
  const std::string wanted = install::AddTrailingBackslash(services_.folders.GetDBFolder(), sep) +
                             install::RemoveFileExt(table_name, sep) + ".Adi";
  // The engine finds its files regardless of letter case: delete the one it would use.
  return services_.env.FindCaseInsensitive(wanted);
}

bool TDatProgBuildIndex_DataModule::DelInxFile(const std::string& path,
                                               std::string* error_codes) {
  platform::Env& env = services_.env;
  error_codes->clear();
  bool gone = false;
  int attempts = 0;
  while (attempts < kMaxDeleteAttempts && !gone) {
    const platform::Status s = env.DeleteFile(path);
    const uint32_t code = env.LastError();
    if (s.ok() || !env.FileExists(path)) {
      gone = true;
    } else {
      env.SetLastError(code);  // the existence test must not hide why the delete failed
      if (error_codes->empty()) *error_codes = "ErrorCodes:";
      *error_codes += std::to_string(code) + " ";
      Pause(kDeleteRetryPauseMs, "index file");
    }
    ++attempts;
  }
  if (!error_codes->empty()) {
    log::LogEvent("DelInxFile " + path,
                  *error_codes + " " + util::BoolToYN(gone) + " " + std::to_string(attempts));
  }
  return gone;
}

void TDatProgBuildIndex_DataModule::DeleteIndexes(const std::string& table_name) {
  const std::string path = IndexFilePath(table_name);
  std::string error_codes;
  const bool removed = DelInxFile(path, &error_codes);
  observer_->IndexFileRemoved(path, removed);
  if (removed) return;
  ShowError("Table " + table_name + " is in use");
  log::HandleEvent(nullptr,
                   "DeleteIndexes " + error_codes + " " + std::to_string(services_.env.LastError()),
                   "the " + path + " not deleted", nullptr);
  run_failed_ = true;
}

}  // namespace inxbld::engine
