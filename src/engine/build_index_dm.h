// The rebuild engine TDatProgBuildIndex_DataModule: one object performs one complete index
// rebuild of the database. AddIndexes runs it: the definition file is checked, the database is
// taken from the main connection onto an exclusive one, the definition pass and the dictionary
// pass rebuild every table, the post-rebuild step removes the records without a key, and the
// main connection gets the database back. The result is true only when every step succeeded.
//
// A run reads top to bottom:
//   definition files (definition_file.h, table_list.h, supplementary_file.h, page_size_file.h)
//   → the list of table jobs → each job's calls through the database port → log and progress.
// The user is reached only through the user-interface port, time only through the Env (the
// pauses of 1000, 2000 and 50 ms are the Env's SleepMs), the database only through the port.
//
// The engine is created for one run and freed afterwards; it owns its lists, readers and the
// progress window. Every failure of a table, index file or index is shown at once in an error
// box, logged, and recorded in RunFailed; the run goes on with the next item.
//
// Thread safety: user-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/database_port.h"
#include "engine/page_size_file.h"
#include "engine/run_observer.h"
#include "install/installation_folders.h"
#include "platform/env.h"
#include "platform/profile_file.h"
#include "uiport/object_description.h"
#include "uiport/user_interface.h"
#include "util/name_value_list.h"

namespace inxbld::engine {

struct RebuildServices {
  platform::Env& env;
  install::InstallationFolders& folders;
  uiport::UserInterface& ui;
  DatabasePort& db;
};

// Makes the engine's database objects (MainTbl, AdsQuery1, AdsQuery2) as components of the
// given owner, the engine itself.
using DatabasePortFactory = std::function<std::unique_ptr<DatabasePort>(uiport::Component& owner)>;

class TDatProgBuildIndex_DataModule : public uiport::Component {
 public:
  // Creation: the eight lists, the supplementary file and the page-size file when they exist
  // in the DBSys folder. services must outlive the engine.
  explicit TDatProgBuildIndex_DataModule(const RebuildServices& services,
                                         uiport::Component* owner = nullptr);
  // The same with database objects the engine makes and owns (the product's form:
  // [](uiport::Component& owner) { return std::make_unique<AdsDatabase>(ads, &owner); }).
  TDatProgBuildIndex_DataModule(platform::Env& env, install::InstallationFolders& folders,
                                uiport::UserInterface& ui, const DatabasePortFactory& make_db,
                                uiport::Component* owner = nullptr);
  ~TDatProgBuildIndex_DataModule() override;

  // AddIndexesByFullPath of DBSys + "VeloraInx.ini".
  bool AddIndexes();
  // The whole run over the given definition file. Never raises.
  bool AddIndexesByFullPath(const std::string& file_name);

  bool RunFailed() const { return run_failed_; }

  // Who hears of each step of the run (nullptr: nobody); must outlive the run.
  void SetObserver(RunObserver* observer) { observer_ = observer ? observer : &quiet_; }

  // --- the lists, for inspection after a run ----------------------------------------------
  const util::NameValueList& TableList() const { return table_list_; }
  const util::NameValueList& DicTableList() const { return dic_table_list_; }
  const util::NameValueList& NullKeyCleanupList() const { return null_key_cleanup_list_; }
  const std::vector<std::string>& OptionSectionList() const { return option_section_list_; }

  // --- pieces of the run, public for their tests ---------------------------------------------
  using ListLoader = bool (TDatProgBuildIndex_DataModule::*)(std::string* message);
  using StepCounter = int (TDatProgBuildIndex_DataModule::*)();
  using TableLoader = void (TDatProgBuildIndex_DataModule::*)(const std::string& section);

  // Table pass (both passes are this loop).
  bool RunTablePass(const std::string& dictionary_table, ListLoader list_loader,
                    StepCounter step_counter, TableLoader table_loader);
  bool LoadTblNamesToLst(std::string* message);
  bool LoadDicTblNamesToLst(std::string* message);
  int CountIndexSteps();
  void LoadTblIndexes(const std::string& section);
  void LoadPrimaryKeyIndex(const std::string& section);
  int LoadDicTables();
  void SetTablesExclusive(bool exclusive);

  // Index removal.
  std::string IndexFilePath(const std::string& table_name) const;
  bool DelInxFile(const std::string& path, std::string* error_codes);
  void DeleteIndexes(const std::string& table_name);

  // Index creation.
  void BuildIndexes(const std::string& table_name);
  void BuildOneIndex(size_t entry);
  bool RbldInxOnErr(const std::exception& e, size_t entry, const std::string& table_name);
  void RmvNullRecId(const std::string& table_name);
  // Records of the open MainTbl whose RECID is null or empty, counted up to enough.
  int CountKeylessRecords(int enough);

  // Full-text indexes.
  void BldFtxInx(const std::string& table_name);
  std::string FullTextOptions(const std::string& base, const std::string& index_name);

  // Page sizes.
  bool IsNeedNewPageSize(const std::string& table_name, uint32_t* page_size);
  bool HandlePageSizeInx(const std::string& table_name, uint32_t page_size);

  // Null-key cleanup. NullRecIdDeleteSql raises for a table whose name is no plain identifier.
  static std::string NullRecIdDeleteSql(const std::string& table_name);
  bool MakeAfReInx();
  bool MakeAfReInxDelNullRecId();

 private:
  // DatProgBuildIndex_DataModuleCreate: opens the supplementary and page-size files.
  void Create();
  // The error box of the engine (error icon, OK).
  void ShowError(const std::string& text);
  // The value of entry i of IndexList as the engine looks it up: the first entry of its name.
  std::string IndexValueOf(size_t entry) const;
  // True when the table named in "*Not4Rmv" or added during the run is already in the
  // null-key cleanup list (base names compared, extension and letter case ignored).
  bool InNullKeyCleanupList(const std::string& table_name) const;
  // Closes MainTbl and resets the table list's exclusive settings after a table failed.
  void ResetAfterTableFailure();
  // One of the run's fixed pauses, through the Env, told to the observer.
  void Pause(uint32_t ms, std::string_view reason);

  // Declared before services_, which may refer to it.
  std::unique_ptr<DatabasePort> owned_db_;
  const RebuildServices services_;
  RebuildTable& main_tbl_;
  RebuildQuery& ads_query1_;
  RebuildQuery& ads_query2_;

  util::NameValueList table_list_;
  util::NameValueList dic_table_list_;
  util::NameValueList index_list_;
  util::NameValueList extra_index_list_;
  util::NameValueList extra_bare_index_list_;
  util::NameValueList noise_word_list_;
  std::vector<std::string> option_section_list_;
  util::NameValueList null_key_cleanup_list_;

  std::optional<platform::ProfileFile> definition_ini_;
  bool has_supplementary_file_ = false;
  std::optional<platform::ProfileFile> supplementary_ini_;
  bool has_page_size_file_ = false;
  std::unique_ptr<PageSizeFile> page_size_ini_;

  std::unique_ptr<uiport::ProgressWindow> progress_frm_;
  bool run_failed_ = false;
  RunObserver quiet_;
  RunObserver* observer_ = &quiet_;
};

}  // namespace inxbld::engine
