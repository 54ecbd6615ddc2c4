/*
 * Breaks text into upper-cased words and turns folded words into collation-weight keys and back,
 * one byte at a time, so a key always has the same length as its word.
 */
#include "dbengine/fulltext/word_splitter.h"

namespace inxbld::dbengine::fulltext {
namespace {

bool IsWordByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c == '_' || c >= 0x80;
}

}  // namespace

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (IsWordByte(c)) {
      // Only a-z are shifted to upper case; digits, underscore and bytes from 128 up are kept as
      // they are.
      current.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : ch);
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  // A word running to the end of the text has no separator after it, so it is flushed here.
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::string WordKey(const collation::Collation& collation, std::string_view folded_word) {
  std::string key(folded_word.size(), '\0');
  for (size_t i = 0; i < folded_word.size(); ++i) {
    key[i] = static_cast<char>(collation.Weight(static_cast<unsigned char>(folded_word[i])));
  }
  return key;
}

std::string KeyWord(const collation::Collation& collation, std::string_view key) {
  std::string word(key.size(), '\0');
  for (size_t i = 0; i < key.size(); ++i) {
    word[i] = static_cast<char>(collation.Unweigh(static_cast<unsigned char>(key[i])));
  }
  return word;
}

}  // namespace inxbld::dbengine::fulltext
