/*
 * Builds the folded noise-word set of an index from the built-in list and the words a statement
 * lists. It also checks listed words against the 16-bit length that the index encoding gives each
 * noise word.
 */
#include "dbengine/fulltext/noise_words.h"

#include "dbengine/fulltext/word_splitter.h"

namespace inxbld::dbengine::fulltext {

const std::vector<std::string>& BuiltInNoiseWords() {
  static const std::vector<std::string> kWords = {
      "A",    "ABOUT", "AN",    "AND",  "ARE",  "AS",   "AT",    "BE",    "BUT",  "BY",
      "FOR",  "FROM",  "HAS",   "HAVE", "IF",   "IN",   "INTO",  "IS",    "IT",   "ITS",
      "NO",   "NOT",   "OF",    "ON",   "OR",   "SO",   "SUCH",  "THAT",  "THE",  "THEIR",
      "THEN", "THERE", "THESE", "THEY", "THIS", "TO",   "WAS",   "WERE",  "WILL", "WITH"};
  return kWords;
}

bool NoiseWordsFit(const std::string& listed, std::string* why) {
  // Splitting here matches NoiseWords below, so the words checked are exactly the ones that will
  // be stored.
  for (const std::string& w : SplitWords(listed)) {
    if (w.size() > kMaxNoiseWordLength) {
      *why = "a noise word of " + std::to_string(w.size()) + " characters is longer than the " +
             std::to_string(kMaxNoiseWordLength) + " an index holds";
      return false;
    }
  }
  return true;
}

std::set<std::string> NoiseWords(const Options& options, const std::string& listed) {
  std::set<std::string> words;
  if (options.noise == NoiseMode::kAdd) {
    // kReplace skips the built-in list; a word that is in both lists is kept once by the set.
    words.insert(BuiltInNoiseWords().begin(), BuiltInNoiseWords().end());
  }
  for (std::string& w : SplitWords(listed)) words.insert(std::move(w));
  return words;
}

}  // namespace inxbld::dbengine::fulltext
