/*
 * Renders a RunPlan two ways: PlanText as a readable listing and PlanJson as one JSON object with
 * the same content. Both walk the plan in one order: the files, whether the run would start, the
 * definition-pass tables with their indexes, the dictionary pass, the cleanup entries, the option
 * sections and the problems. Shared helpers turn option sets into words and page-size kinds into
 * "valid", "wrong" or "none". The dictionary pass is never read, so both only say whether it has
 * tables.
 */
#include "engine/run_plan_output.h"

#include "util/json_writer.h"
#include "util/text.h"

namespace inxbld::engine {

namespace {

constexpr char kDictionaryNotRead[] =
    "not read: its tables come from DicTables.ADT, which needs the database";

// Words come in a fixed order: primary, unique, descending, case-insensitive; an empty set gives
// no words, and the listing then prints no parentheses.
std::vector<std::string> OptionWords(const IndexOptionSet& o) {
  std::vector<std::string> words;
  if (o.primary) words.push_back("primary");
  if (o.unique) words.push_back("unique");
  if (o.descending) words.push_back("descending");
  if (o.case_insensitive) words.push_back("case-insensitive");
  return words;
}

std::string PageSizeKind(const PageSizeRequest& r) {
  switch (r.kind) {
    case PageSizeRequest::Kind::kValid: return "valid";
    case PageSizeRequest::Kind::kWrong: return "wrong";
    // kNone leaves the switch and reaches the final return, as would any value outside the
    // enumeration.
    case PageSizeRequest::Kind::kNone: break;
  }
  return "none";
}

std::string Join(const std::vector<std::string>& words, const std::string& between) {
  std::string out;
  // The separator goes only between words: {"a", "b"} with ", " gives "a, b".
  for (const auto& w : words) out += (out.empty() ? "" : between) + w;
  return out;
}

// Message texts use CR and LF pairs; one line of the listing each.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    // CR is dropped and LF becomes " | ", so "a\r\nb" turns into "a | b".
    if (c == '\r') continue;
    out += c == '\n' ? std::string(" | ") : std::string(1, c);
  }
  return out;
}

std::string Present(bool present) { return present ? "present" : "absent"; }

}  // namespace

std::string PlanText(const RunPlan& plan) {
  std::string t;
  t += "Definition file: " + plan.definition_file + "\n";
  t += "Supplementary file: " + plan.supplementary_file + " (" +
       Present(plan.has_supplementary_file) + ")\n";
  t += "Page-size file: " + plan.page_size_file + " (" + Present(plan.has_page_size_file) + ")\n";
  t += "Database folder: " + plan.database_folder + "\n";
  t += std::string("Run: ") + (plan.would_start ? "would start" : "would stop at the files") + "\n";
  if (!plan.file_problem.empty()) t += "  " + OneLine(plan.file_problem) + "\n";

  t += "\nDefinition pass: " + std::to_string(plan.tables.size()) + " table(s)\n";
  size_t n = 0;
  for (const auto& table : plan.tables) {
    std::vector<std::string> traits;
    traits.push_back(table.full_text ? "full-text" : "table");
    if (table.dictionary) traits.push_back("dictionary");
    traits.push_back(table.file_exists ? "file exists" : "file missing");
    if (table.joins_cleanup) traits.push_back("joins the cleanup unless encrypted");
    t += "  " + std::to_string(++n) + ". [" + table.section + "] " + table.table + " (" +
         Join(traits, ", ") + ")\n";
    // The page-size line appears only for ordinary tables and only when the page-size file exists;
    // the number follows for valid and wrong requests, not for none.
    if (!table.full_text && plan.has_page_size_file) {
      t += "     page size: " + PageSizeKind(table.page_size);
      if (table.page_size.kind != PageSizeRequest::Kind::kNone) {
        t += " " + std::to_string(table.page_size.size);
      }
      t += "\n";
    }
    for (const auto& index : table.indexes) {
      t += "     " + index.name + " = " + index.expression;
      // Full-text indexes show their content text, any noise words and, on a line of their own,
      // the statement; other indexes show their option words.
      if (table.full_text) {
        t += "  content: " + index.options_text;
        if (!index.noise_words.empty()) t += "  noise words: " + index.noise_words;
      } else {
        const std::string options = Join(OptionWords(index.options), ", ");
        if (!options.empty()) t += "  (" + options + ")";
      }
      if (index.supplementary) t += "  [" + std::string(kSupplementaryFileName) + "]";
      if (index.repeated) t += "  [again, with the first entry's value]";
      t += "\n";
      if (table.full_text) t += "       " + index.statement + "\n";
    }
  }

  t += "\nDictionary pass: ";
  // With dictionary tables the listing says the pass is not read and names the entry each user
  // table gets; otherwise it says there are none.
  t += plan.has_dictionary_table
           ? std::string(kDictionaryNotRead) + "; each of its user tables gets " +
                 std::string(kPrimaryKeyEntry) + "\n"
           : std::string("no tables (no section for DicTables.ADT)\n");

  t += "\nCleanup (*Not4Rmv): ";
  // Skipped means no entries apart from an end marker; otherwise "entry" is used only for exactly
  // one, so 2 gives "2 entries".
  if (plan.cleanup_skipped) {
    t += "skipped (no entries)\n";
  } else {
    t += std::to_string(plan.cleanup.size()) + " entr" + (plan.cleanup.size() == 1 ? "y" : "ies") +
         "\n";
    for (const auto& entry : plan.cleanup) {
      t += "  " + entry.table + " " + (entry.remove ? "Y (records without a key removed)" : "N") +
           "\n";
    }
  }
  // The option-sections line is left out when there are none.
  if (!plan.option_sections.empty()) {
    t += "\nOption sections: " + Join(plan.option_sections, ", ") + "\n";
  }

  // Problems is computed from the plan here, and each problem is folded onto one line.
  const std::vector<std::string> problems = plan.Problems();
  t += "\nProblems: " + std::to_string(problems.size()) + "\n";
  for (const auto& p : problems) t += "  " + OneLine(p) + "\n";
  return t;
}

// Members are written in a fixed order, and every field is written even when empty, false or zero;
// page_size.size is 0 for a table with no request.
std::string PlanJson(const RunPlan& plan) {
  util::JsonWriter w;
  w.BeginObject();
  w.Member("format", kPlanJsonFormat);
  w.Member("definition_file", plan.definition_file);
  w.Key("supplementary_file");
  w.BeginObject();
  w.Member("path", plan.supplementary_file);
  w.Member("present", plan.has_supplementary_file);
  w.EndObject();
  w.Key("page_size_file");
  w.BeginObject();
  w.Member("path", plan.page_size_file);
  w.Member("present", plan.has_page_size_file);
  w.EndObject();
  w.Member("database_folder", plan.database_folder);
  w.Member("would_start", plan.would_start);
  w.Member("file_problem", plan.file_problem);

  w.Key("tables");
  w.BeginArray();
  for (const auto& table : plan.tables) {
    w.BeginObject();
    w.Member("section", table.section);
    w.Member("table", table.table);
    w.Member("full_text", table.full_text);
    w.Member("dictionary", table.dictionary);
    w.Member("file_exists", table.file_exists);
    w.Key("page_size");
    w.BeginObject();
    w.Member("asked", PageSizeKind(table.page_size));
    w.Member("size", table.page_size.size);
    w.EndObject();
    w.Member("joins_cleanup", table.joins_cleanup);
    w.Key("indexes");
    w.BeginArray();
    for (const auto& index : table.indexes) {
      w.BeginObject();
      w.Member("entry_name", index.entry_name);
      w.Member("entry_value", index.entry_value);
      w.Member("name", index.name);
      w.Member("expression", index.expression);
      w.Member("options_text", index.options_text);
      w.Key("options");
      w.BeginArray();
      for (const auto& word : OptionWords(index.options)) w.String(word);
      w.EndArray();
      w.Member("primary_recid", index.primary_recid);
      w.Member("supplementary", index.supplementary);
      w.Member("repeated", index.repeated);
      w.Member("noise_words", index.noise_words);
      w.Member("statement", index.statement);
      w.Member("problem", index.problem);
      w.EndObject();
    }
    w.EndArray();
    w.Key("problems");
    w.BeginArray();
    for (const auto& p : table.problems) w.String(p);
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();

  w.Key("dictionary_pass");
  w.BeginObject();
  // read is written as false, since the dictionary pass's tables are known only during the run.
  w.Member("read", false);
  w.Member("has_tables", plan.has_dictionary_table);
  w.Member("reason", plan.has_dictionary_table ? std::string(kDictionaryNotRead)
                                               : std::string("no section for DicTables.ADT"));
  w.Member("index_entry", kPrimaryKeyEntry);
  w.EndObject();

  w.Key("cleanup");
  w.BeginObject();
  w.Member("skipped", plan.cleanup_skipped);
  w.Key("entries");
  w.BeginArray();
  for (const auto& entry : plan.cleanup) {
    w.BeginObject();
    w.Member("table", entry.table);
    w.Member("remove", entry.remove);
    w.Member("problem", entry.problem);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();

  w.Key("option_sections");
  w.BeginArray();
  for (const auto& s : plan.option_sections) w.String(s);
  w.EndArray();
  w.Key("problems");
  w.BeginArray();
  // Problems is called again, as in PlanText, so both outputs list the same problems.
  for (const auto& p : plan.Problems()) w.String(p);
  w.EndArray();
  w.EndObject();
  return w.Text();
}

}  // namespace inxbld::engine
