/*
 * Adds a table section's extra index entries from the supplementary profile file to its index list
 * and builds the log events that describe each addition. LoadTableIndexes reads the section from
 * the definition file and, when a supplementary file is given, calls MergeExtraIndexes. The merge
 * appends that file's entries for the section as written, then those under the bare name. Each
 * non-empty addition goes through AddExtraIndexes and yields one event; nothing is logged here.
 */
#include "engine/supplementary_file.h"

#include "engine/definition_file.h"
#include "engine/table_list.h"

namespace inxbld::engine {

std::vector<LogEventText> AddExtraIndexes(util::NameValueList& target,
                                          const util::NameValueList& added,
                                          const std::string& name_used,
                                          const std::string& section) {
  if (added.Empty()) return {};
  // Snapshot taken before appending: the count, a CRLF, then the list's text.
  const std::string before = std::to_string(target.Count()) + "\r\n" + target.Text();
  for (const auto& line : added.Lines()) target.Add(line);
  LogEventText event;
  event.tag = "ADD-X " + name_used + " " + section + " ";
  event.detail = "\r\n*GEN-BF*" + before + "\r\n" + "*Add*" + std::to_string(added.Count()) +
                 "\r\n" + added.Text() + "\r\n" + "*GEN-AF*" + std::to_string(target.Count()) +
                 "\r\n" + target.Text();
  return {event};
}

std::vector<LogEventText> MergeExtraIndexes(const platform::ProfileFile& supplementary,
                                            const std::string& section,
                                            util::NameValueList& index_list) {
  const std::string bare = StripVersionMarker(section).value_or("");
  const util::NameValueList extra = ReadSectionValues(supplementary, section);
  util::NameValueList extra_bare;
  // The bare section is read only when it differs from section, so an already bare name does not
  // add its entries twice.
  if (section != bare) extra_bare = ReadSectionValues(supplementary, bare);
  std::vector<LogEventText> events = AddExtraIndexes(index_list, extra, section, section);
  // The bare-name event's tag names the bare name, then the section, so the two events can be told
  // apart.
  for (auto& e : AddExtraIndexes(index_list, extra_bare, bare, section)) events.push_back(e);
  return events;
}

TableIndexes LoadTableIndexes(const platform::ProfileFile& definitions,
                              const platform::ProfileFile* supplementary,
                              const std::string& section) {
  TableIndexes loaded;
  loaded.entries = ReadSectionValues(definitions, section);
  // Without a supplementary file no merge runs and events stays empty.
  if (supplementary != nullptr) {
    loaded.events = MergeExtraIndexes(*supplementary, section, loaded.entries);
  }
  return loaded;
}

}  // namespace inxbld::engine
