// Full-text indexes: one CREATE INDEX statement per entry of a full-text table, run on
// AdsQuery1, with the noise words of the entry's option section.
#include "crash/report_manager.h"
#include "engine/build_index_dm.h"
#include "engine/definition_file.h"
#include "engine/table_list.h"
#include "log/event_service.h"
#include "util/text.h"

namespace inxbld::engine {

namespace {

std::string WithoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A quote inside a noise word would end the statement's text literal early.
std::string DoubleQuotes(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

}  // namespace

std::string TDatProgBuildIndex_DataModule::FullTextOptions(const std::string& base,
                                                           const std::string& index_name) {
  noise_word_list_.Clear();
  std::string result;
  const std::string key = std::string(kNoiseSectionPrefix) + base + "_" + index_name;
  const std::string* section = nullptr;
  for (const auto& name : option_section_list_) {
    if (util::SameTextAscii(name, key)) {
      section = &name;
      break;
    }
  }
  if (section == nullptr) return result;
  noise_word_list_ = ReadSectionValues(*definition_ini_, *section);
  for (size_t i = 0; i < noise_word_list_.Count(); ++i) {
    if (!result.empty()) result += " ";
    result += util::Trim(noise_word_list_.Value(noise_word_list_.NameAt(i)));
  }
  if (!result.empty()) result = "'" + DoubleQuotes(util::Trim(result)) + "'";
  return result;
}

void TDatProgBuildIndex_DataModule::BldFtxInx(const std::string& table_name) {
  const std::string base = WithoutExtension(table_name);
  for (size_t i = 0; i < index_list_.Count(); ++i) {
    const std::string name = index_list_.NameAt(i);
    try {
      const std::string value = IndexValueOf(i);
      progress_frm_->ShowProgress(base, name);
      if (!IsPlainIdentifier(base)) {
        throw std::invalid_argument("Not a plain table name for a statement: \"" + base + "\"");
      }
      const std::string statement = "CREATE INDEX " + name + " ON " + base + " ( " +
                                    IndexExpression(value) + " ) CONTENT " +
                                    IndexOptionsText(value) + " " + FullTextOptions(base, name);
      ads_query1_.SetSql(statement);
      ads_query1_.ExecuteSql();
      log::LogTimedText("  *BldFtxInx:" + base + " " + name);
    } catch (const std::exception& e) {
      run_failed_ = true;
      ShowError(std::string(e.what()) + " FTS " + "\r\n" + main_tbl_.TableName());
      std::string lines;
      for (const auto& line : ads_query1_.SqlLines()) lines += line + "\r\n";
      log::HandleEvent(nullptr, "BldFtxInx-Err",
                       lines + "\r\n" + main_tbl_.TableName() + " " + IndexName(name), &e);
      crash::WriteLastExceptionStack2Log("BldFtxInx-1.1");
    }
  }
}

}  // namespace inxbld::engine
