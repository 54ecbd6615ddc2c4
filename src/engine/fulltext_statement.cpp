/*
 * Builds the text of full-text CREATE INDEX statements from the definitions. The table name comes
 * from the file name without its extension. The noise words come from the option section whose
 * name matches the table and index, letter case ignored, read through ReadSectionValues. The
 * statement joins the entry's expression, its options text and those noise words.
 */
#include "engine/fulltext_statement.h"

#include "engine/definition_file.h"
#include "engine/table_list.h"
#include "util/text.h"

namespace inxbld::engine {

namespace {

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

std::string StatementTableName(const std::string& table_name) {
  // rfind strips only the last extension: "Acc.Old.ADT" gives "Acc.Old", and a name without a dot
  // is kept whole.
  const size_t dot = table_name.rfind('.');
  return dot == std::string::npos ? table_name : table_name.substr(0, dot);
}

std::string FullTextNoiseWords(const platform::ProfileFile& definitions,
                               const std::vector<std::string>& option_sections,
                               const std::string& base, const std::string& index_name,
                               util::NameValueList* words) {
  if (words != nullptr) words->Clear();
  const std::string key = std::string(kNoiseSectionPrefix) + base + "_" + index_name;
  const std::string* section = nullptr;
  for (const auto& name : option_sections) {
    if (util::SameTextAscii(name, key)) {
      section = &name;
      break;
    }
  }
  // With no matching section, words stays cleared and the result is empty, so the statement ends
  // with a blank after CONTENT's options.
  if (section == nullptr) return "";
  const util::NameValueList entries = ReadSectionValues(definitions, *section);
  std::string result;
  for (size_t i = 0; i < entries.Count(); ++i) {
    if (!result.empty()) result += " ";
    result += util::Trim(entries.Value(entries.NameAt(i)));
  }
  if (words != nullptr) *words = entries;
  // Example: values " stop " and "o'clock" are trimmed and joined to "stop o'clock", which becomes
  // 'stop o''clock'.
  if (!result.empty()) result = "'" + DoubleQuotes(util::Trim(result)) + "'";
  return result;
}

std::string FullTextStatement(const std::string& base, const std::string& entry_name,
                              const std::string& entry_value, const std::string& noise_words) {
  return "CREATE INDEX " + entry_name + " ON " + base + " ( " + IndexExpression(entry_value) +
         " ) CONTENT " + IndexOptionsText(entry_value) + " " + noise_words;
}

}  // namespace inxbld::engine
