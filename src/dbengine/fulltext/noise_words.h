// The noise words of a full-text index: words that are never indexed and are skipped in
// searches. The built-in list holds common English words (docs/dbengine-sql.md lists them);
// a CREATE INDEX statement may add to it or replace it (fulltext_options.h).
//
// Pure functions; thread-safe.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "dbengine/fulltext/fulltext_options.h"

namespace inxbld::dbengine::fulltext {

// An index stores each noise word with a 16-bit length.
inline constexpr size_t kMaxNoiseWordLength = 0xFFFF;

// True when every word of listed fits an index; else false with *why naming the word's length.
bool NoiseWordsFit(const std::string& listed, std::string* why);

// The built-in noise words, folded.
const std::vector<std::string>& BuiltInNoiseWords();

// The folded noise words of an index: the built-in ones unless options.noise is kReplace, plus
// the words of listed (split and folded like record text).
std::set<std::string> NoiseWords(const Options& options, const std::string& listed);

}  // namespace inxbld::dbengine::fulltext
