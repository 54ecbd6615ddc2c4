/*
 * Builds a definition file's table list, option-section list and null-key cleanup list from its
 * section names. Names are walked from last to first: the cleanup section is dropped, option
 * sections are moved aside, and every other name is rewritten as name=table. The first name with
 * no usable table stops the walk and fills the error fields.
 */
#include "engine/table_list.h"

#include "engine/definition_file.h"
#include "util/text.h"

namespace inxbld::engine {

util::NameValueList ReadSectionValues(const platform::ProfileFile& file, std::string_view section) {
  util::NameValueList list;
  for (const auto& key : file.KeyNames(section)) {
    // Each key read with default "", so a key without a value gives "key=".
    list.AddPair(key, file.ReadString(section, key, ""));
  }
  return list;
}

TableListLoad LoadTableList(const platform::ProfileFile& definitions) {
  TableListLoad load;
  load.null_key_cleanup = ReadSectionValues(definitions, kNot4RmvSection);
  // The end marker follows the section's own entries.
  load.null_key_cleanup.AddPair(kNot4RmvSection, kNot4RmvSection);

  std::vector<std::string> lines = definitions.SectionNames();
  // Walking backwards keeps the lower indexes valid across each erase; "i-- > 0" visits size-1
  // down to 0 and does nothing on an empty list.
  for (size_t i = lines.size(); i-- > 0;) {
    const std::string name = lines[i];
    if (util::SameTextAscii(name, kNot4RmvSection)) {
      lines.erase(lines.begin() + i);
    } else if (util::ContainsTextAscii(name, kOptionSectionMark)) {
      load.option_sections.push_back(name);
      lines.erase(lines.begin() + i);
    } else {
      // The trimmed name is used to find the table, but the entry keeps the name as read.
      const std::optional<std::string> table = StripVersionMarker(util::Trim(name));
      if (table) {
        lines[i] = util::MakeNameValue(name, *table);
        continue;
      }
      load.ok = false;
      load.message = OutOfDateMsg();
      load.unusable_section = name;
      std::string listed;
      // Lists the lines at the stop: names not yet visited as read, later ones already rewritten
      // as name=table.
      for (const auto& line : lines) listed += line + "\r\n";
      load.log_detail = load.message + "\r\n" + name + "\r\n" + "\r\n" + "\r\n" +
                        std::to_string(i) + "\r\n" + listed;
      break;
    }
  }
  load.tables = util::NameValueList(std::move(lines));
  return load;
}

}  // namespace inxbld::engine
