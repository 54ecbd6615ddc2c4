// The text of a full-text table's CREATE INDEX statements: the table's name for statements, the
// noise words of an index from its option section, and the statement of one index entry.
// Pure functions of their arguments; safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/profile_file.h"
#include "util/name_value_list.h"

namespace inxbld::engine {

// The table file name without its extension: the name statements use.
std::string StatementTableName(const std::string& table_name);

// The noise words of the full-text index index_name of the table base: the values of the
// option section "*OP_FtsNoise_<base>_<index_name>" (found among option_sections, letter case
// ignored), trimmed and joined by blanks, in quotes with every "'" doubled; empty when the
// section is not there or has no words. words (may be nullptr) receives the section's entries.
std::string FullTextNoiseWords(const platform::ProfileFile& definitions,
                               const std::vector<std::string>& option_sections,
                               const std::string& base, const std::string& index_name,
                               util::NameValueList* words = nullptr);

// "CREATE INDEX <name> ON <base> ( <expression> ) CONTENT <options text> <noise words>", for
// the entry name=value of a full-text section.
std::string FullTextStatement(const std::string& base, const std::string& entry_name,
                              const std::string& entry_value, const std::string& noise_words);

}  // namespace inxbld::engine
