// The table jobs of a definition file as plain data: the list of tables of the definition pass,
// the option sections, the null-key cleanup list's start, and a table section's index entries.
//
// LoadTableList reads only section names and the "*Not4Rmv" section; nothing is logged here,
// the caller writes what the load reports. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/profile_file.h"
#include "util/name_value_list.h"

namespace inxbld::engine {

struct TableListLoad {
  bool ok = true;
  // When not ok: the out-of-date message for the user and the detail of the
  // "LoadTblNamesToLst" event.
  std::string message;
  std::string log_detail;
  std::string unusable_section;  // the section name that stopped the walk
  // One line per table section, in file order: the section name as read, "=", the table name
  // (marker removed; a full-text table keeps its "*VlrFts" part).
  util::NameValueList tables;
  // Option section names, in reverse file order.
  std::vector<std::string> option_sections;
  // The "*Not4Rmv" entries in file order, then the end marker "*Not4Rmv=*Not4Rmv".
  util::NameValueList null_key_cleanup;
};

// Builds the lists from the definition file. The section names are walked from last to first
// and the walk stops at the first unusable name (ok false; the lists keep what the walk had
// reached, which the run never uses).
TableListLoad LoadTableList(const platform::ProfileFile& definitions);

// Every entry of a section as name=value, the way the profile functions list it: the key names
// in file order, each with the value of the first entry of that name.
util::NameValueList ReadSectionValues(const platform::ProfileFile& file, std::string_view section);

}  // namespace inxbld::engine
