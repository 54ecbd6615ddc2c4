// Creation, destruction and the run itself (AddIndexes, AddIndexesByFullPath).
#include "engine/build_index_dm.h"

#include "crash/report_manager.h"
#include "engine/definition_file.h"
#include "engine/definition_load.h"
#include "engine/engine_texts.h"
#include "install/file_helpers.h"
#include "install/path_text.h"
#include "log/event_service.h"
#include "uiport/exception.h"
#include "util/date_time.h"

namespace inxbld::engine {

namespace {

// The component's class name; it also starts the log event name written by AddIndexesByFullPath.
constexpr char kClassName[] = "TDatProgBuildIndex_DataModule";

// The file's last-write time in the user's short-date and long-time formats.
std::string FileTimeText(platform::Env& env, const std::string& path) {
  // The locale formats are read on each call, so the text follows the user's current settings. The
  // date and time parts are joined by one space.
  const platform::LocaleFormats f = env.GetLocaleFormats();
  return util::FormatDateTime(f.short_date + " " + f.long_time,
                              install::GetFileDateTime(env, path), f.date_separator,
                              f.time_separator);
}

}  // namespace

// The code is read from the exception's description, not from its type. Any exception whose extra
// data carries database fields gives its engine code, and every other exception gives nullopt.
std::optional<uint32_t> EngineErrorCode(const std::exception& e) {
  const uiport::ExceptionInfo info = uiport::DescribeException(e);
  if (!info.extra.database) return std::nullopt;
  return info.extra.database->engine_code;
}

// Uses the services' database port without owning it, so owned_db_ stays empty.
TDatProgBuildIndex_DataModule::TDatProgBuildIndex_DataModule(const RebuildServices& services,
                                                             uiport::Component* owner)
    : uiport::Component(kClassName, "DatProgBuildIndex_DM", "DatProgBuildIndex_DataModule", owner,
                        uiport::ComponentKind{false, false, true}),
      services_(services),
      main_tbl_(services.db.MainTbl()),
      ads_query1_(services.db.AdsQuery1()),
      ads_query2_(services.db.AdsQuery2()) {
  Create();
}

// The Component base is already built when make_db receives *this. owned_db_ is declared before
// services_, so *owned_db_ exists when services_ and the three references are set from it.
TDatProgBuildIndex_DataModule::TDatProgBuildIndex_DataModule(
    platform::Env& env, install::InstallationFolders& folders, uiport::UserInterface& ui,
    const DatabasePortFactory& make_db, uiport::Component* owner)
    : uiport::Component(kClassName, "DatProgBuildIndex_DM", "DatProgBuildIndex_DataModule", owner,
                        uiport::ComponentKind{false, false, true}),
      owned_db_(make_db(*this)),
      services_{env, folders, ui, *owned_db_},
      main_tbl_(owned_db_->MainTbl()),
      ads_query1_(owned_db_->AdsQuery1()),
      ads_query2_(owned_db_->AdsQuery2()) {
  Create();
}

void TDatProgBuildIndex_DataModule::Create() {
  const char sep = services_.env.PathSeparator();
  const std::string dbsys = install::AddTrailingBackslash(services_.folders.GetDBSysFolder(), sep);

  // OpenSupplementaryFile: present or not, nothing is logged.
  const std::string supplementary = dbsys + std::string(kSupplementaryFileName);
  // This flag records that the file is present even when it fails to load. In that case
  // supplementary_ini_ stays empty, and the run passes nullptr to the definition loader.
  has_supplementary_file_ = services_.env.FileExists(supplementary);
  if (has_supplementary_file_) {
    platform::ProfileFile file;
    if (platform::ProfileFile::Load(services_.env, supplementary, &file).ok()) {
      supplementary_ini_ = std::move(file);
    }
  }

  // OpenPageSizeFile.
  const std::string page_sizes = dbsys + std::string(kPageSizeFileName);
  has_page_size_file_ = services_.env.FileExists(page_sizes);
  if (has_page_size_file_) {
    page_size_ini_ = std::make_unique<PageSizeFile>(services_.env, page_sizes);
    // Only an existing page-size file is logged; the supplementary file is never logged.
    log::LogEvent("HandlePageSizeInxIniFile", page_sizes);
  }
}

TDatProgBuildIndex_DataModule::~TDatProgBuildIndex_DataModule() = default;

void TDatProgBuildIndex_DataModule::Pause(uint32_t ms, std::string_view reason) {
  services_.env.SleepMs(ms);
  // observer_ is never null, because SetObserver replaces nullptr with quiet_.
  observer_->PauseTaken(ms, reason);
}

void TDatProgBuildIndex_DataModule::ShowError(const std::string& text) {
  services_.ui.ShowErrorMessage(text);
}

bool TDatProgBuildIndex_DataModule::AddIndexes() {
  const char sep = services_.env.PathSeparator();
  return AddIndexesByFullPath(
      install::AddTrailingBackslash(services_.folders.GetDBSysFolder(), sep) +
      std::string(kDefinitionFileName));
}

bool TDatProgBuildIndex_DataModule::AddIndexesByFullPath(const std::string& file_name) {
  platform::Env& env = services_.env;
  uiport::UserInterface& ui = services_.ui;
  DatabasePort& db = services_.db;
  bool result = false;
  // Reset at the start so that a second run on the same engine does not report the previous run's
  // failures.
  run_failed_ = false;

  try {
    // 1. The definition file: present, of this version, and readable as a whole.
    DefinitionFileLoad load =
        LoadDefinitionFile(env, file_name, supplementary_ini_ ? &*supplementary_ini_ : nullptr);
    const std::string& refusal = load.message;
    platform::ProfileFile& definitions = load.definitions;
    // A refusal ends the run before the busy cursor, the progress window or any connection change,
    // so none of the clean-up below is needed.
    if (!refusal.empty()) {
      log::HandleEvent(this, "1.", refusal, nullptr);
      ShowError(refusal);
      return false;
    }

    bool inner_failed = false;
    try {
      // 2. Preparation.
      ui.SetBusyCursor(true);
      definition_ini_ = std::move(definitions);
      progress_frm_ = ui.CreateProgressWindow();
      progress_frm_->ShowProgress("", "");
      // Closed first because SetDatabaseName is refused while the table is open.
      main_tbl_.Close();
      db.EnsureConnectionModule();
      log::LogEvent(std::string(kClassName) + ".AddIndexesByFullPath",
                    "\r\n" + file_name + " " + FileTimeText(env, file_name) + " Y\r\n\r\n" +
                        db.MainConnectionInfo());

      // 3. Exclusive access.
      db.SetMainConnected(false);
      std::string exclusive_name;
      // The main connection is dropped before this call so the exclusive one can take the
      // database. A failed connect marks the run failed and skips every pass, leaving result
      // false; the clean-up below still runs.
      if (!db.CreateExclusiveConnection(db.MainConnectPath(), &exclusive_name)) {
        run_failed_ = true;
      } else {
        main_tbl_.SetDatabaseName("CONNECTEXCLUSIVE");
        main_tbl_.SetDatabaseName(exclusive_name);

        // 4. The passes, each only after the previous one succeeded.
        result = RunTablePass(std::string(kDictionaryTable),
                              &TDatProgBuildIndex_DataModule::LoadTblNamesToLst,
                              &TDatProgBuildIndex_DataModule::CountIndexSteps,
                              &TDatProgBuildIndex_DataModule::LoadTblIndexes) &&
                 RunTablePass("", &TDatProgBuildIndex_DataModule::LoadDicTblNamesToLst, nullptr,
                              &TDatProgBuildIndex_DataModule::LoadPrimaryKeyIndex) &&
                 MakeAfReInx();
      }
    } catch (const std::exception& e) {
      // The flag lets the clean-up below run after a failure, because the handler does not return.
      inner_failed = true;
      log::HandleEvent(this, ".AddIndexes-1-ERR", "", &e);
      crash::WriteLastExceptionStack2Log("AddIndexes-2.1-ERR");
    }
    // A failure that comes after some passes already succeeded still makes the whole run false.
    if (inner_failed) result = false;

    // 5. Clean-up, always.
    ui.SetBusyCursor(false);
    // Releasing the progress window destroys it, on the success path and on the failure path of
    // the inner block alike.
    progress_frm_.reset();
    db.FreeExclusiveConnection();
    // Reconnecting can raise. The outer handler then logs the error, and the run returns false.
    db.SetMainConnected(true);
  } catch (const std::exception& e) {
    // An exception raised while loading the definition file or during clean-up ends up here.
    result = false;
    log::HandleEvent(this, "AddIndexes-2-ERR", "", &e);
    crash::WriteLastExceptionStack2Log("AddIndexes-2.2-ERR");
  }
  return result;
}

}  // namespace inxbld::engine
