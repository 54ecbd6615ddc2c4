// Full-text indexes: one CREATE INDEX statement per entry of a full-text table, run on
// AdsQuery1, with the noise words of the entry's option section.
#include "crash/report_manager.h"
#include "engine/build_index_dm.h"
#include "engine/definition_file.h"
#include "engine/fulltext_statement.h"
#include "log/event_service.h"

namespace inxbld::engine {

std::string TDatProgBuildIndex_DataModule::FullTextOptions(const std::string& base,
                                                           const std::string& index_name) {
  // Also refills noise_word_list_ with the section's entries, so after each call it holds the
  // words of the last index asked for.
  return FullTextNoiseWords(*definition_ini_, option_section_list_, base, index_name,
                            &noise_word_list_);
}

void TDatProgBuildIndex_DataModule::BldFtxInx(const std::string& table_name) {
  const std::string base = StatementTableName(table_name);
  // Each entry is built on its own: a failure marks the run failed, is shown and logged, and the
  // loop goes on with the next entry.
  for (size_t i = 0; i < index_list_.Count(); ++i) {
    const std::string name = index_list_.NameAt(i);
    try {
      const std::string value = IndexValueOf(i);
      progress_frm_->ShowProgress(base, name);
      observer_->IndexStarted(name, IndexExpression(value));
      // base is put straight into the statement text, so a base that is not a plain identifier
      // fails every entry here instead of reaching the statement.
      if (!IsPlainIdentifier(base)) {
        throw std::invalid_argument("Not a plain table name for a statement: \"" + base + "\"");
      }
      const std::string statement =
          FullTextStatement(base, name, value, FullTextOptions(base, name));
      ads_query1_.SetSql(statement);
      ads_query1_.ExecuteSql();
      observer_->IndexFinished(true, nullptr, std::nullopt);
      log::LogTimedText("  *BldFtxInx:" + base + " " + name);
    } catch (const std::exception& e) {
      observer_->IndexFinished(false, &e, std::nullopt);
      run_failed_ = true;
      ShowError(std::string(e.what()) + " FTS " + "\r\n" + main_tbl_.TableName());
      // The failing statement's text is logged line by line with the table and index name, so the
      // event log shows exactly what was sent.
      std::string lines;
      for (const auto& line : ads_query1_.SqlLines()) lines += line + "\r\n";
      log::HandleEvent(nullptr, "BldFtxInx-Err",
                       lines + "\r\n" + main_tbl_.TableName() + " " + IndexName(name), &e);
      crash::WriteLastExceptionStack2Log("BldFtxInx-1.1");
    }
  }
}

}  // namespace inxbld::engine
