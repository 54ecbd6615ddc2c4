// Splits a text into the words a full-text index holds and folds them into index keys.
//
// A word is a run of word characters: ASCII letters and digits, "_", and every byte from 128
// up (the letters of the code page's upper half are not told apart from its signs). Words are
// folded to upper case for ASCII letters only, as the engine's UPPER does; the key of a folded
// word is its collation weight string, so keys sort in collation order and two words share a
// key exactly when their folded texts are equal.
//
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dbengine/collation/collation.h"

namespace inxbld::dbengine::fulltext {

// The folded words of text, in order of appearance, repeats kept, every length kept.
std::vector<std::string> SplitWords(std::string_view text);

// The index key of a folded word.
std::string WordKey(const collation::Collation& collation, std::string_view folded_word);

// Back from a key to the folded word (for listings and checks).
std::string KeyWord(const collation::Collation& collation, std::string_view key);

}  // namespace inxbld::dbengine::fulltext
