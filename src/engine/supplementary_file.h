// The supplementary definitions VeloraInx2.ini: extra index entries for a table section, found
// under the section name as written in VeloraInx.ini and under the bare table name.
//
// MergeExtraIndexes appends them to a table's index list and returns the "ADD-X" events that
// describe each addition, for the caller to log where the run writes them. Pure; safe from any
// thread.
#pragma once

#include <string>
#include <vector>

#include "platform/profile_file.h"
#include "util/name_value_list.h"

namespace inxbld::engine {

struct LogEventText {
  std::string tag;
  std::string detail;
};

// Appends added to target and returns the event describing it (nothing when added is empty):
// tag "ADD-X " + name_used + " " + section + " ", detail the list before, the addition and the
// list after.
std::vector<LogEventText> AddExtraIndexes(util::NameValueList& target,
                                          const util::NameValueList& added,
                                          const std::string& name_used,
                                          const std::string& section);

// The merge step for section (as written in VeloraInx.ini): the entries of that section of
// the supplementary file, then, when the bare table name differs from it, those of the bare
// name's section. Returns the events of both additions in that order.
std::vector<LogEventText> MergeExtraIndexes(const platform::ProfileFile& supplementary,
                                            const std::string& section,
                                            util::NameValueList& index_list);

struct TableIndexes {
  util::NameValueList entries;
  std::vector<LogEventText> events;  // the merge's "ADD-X" events, for the caller to log
};

// A table section's index entries as a run loads them: the entries of the section in the
// definition file, then, when there is a supplementary file, its merge.
TableIndexes LoadTableIndexes(const platform::ProfileFile& definitions,
                              const platform::ProfileFile* supplementary,
                              const std::string& section);

}  // namespace inxbld::engine
