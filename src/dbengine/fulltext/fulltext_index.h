// One full-text index: for every indexed word of one character column, the records that hold
// it. Kept by the table's structural index file as an opaque byte string (Encode/Decode) and
// maintained as records are added and deleted.
//
// Indexed words: the words of the column's text (word_splitter.h) whose length lies within
// the options' bounds and that are not noise words. A search for several words finds the
// records holding all of them; noise words and words outside the length bounds in the search
// text are skipped; a search with no word left finds nothing.
//
// Encoding (little-endian):
//   "FTX1"  magic                     u8  min word length   u8 max word length   u8 noise mode
//   u16 column name length, bytes     u32 noise word count, each u16 length + bytes
//   u32 word count, each: u16 key length + key bytes, u32 record count, u32 record numbers
//   u32 CRC-32 of everything before it
// Keys ascend, record numbers ascend within a word; Decode checks all of it.
//
// Thread safety: none; one thread at a time per object.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dbengine/collation/collation.h"
#include "dbengine/common/engine_status.h"
#include "dbengine/fulltext/fulltext_options.h"

namespace inxbld::dbengine::fulltext {

class FullTextIndex {
 public:
  // noise_words: folded, as NoiseWords() gives them.
  FullTextIndex(std::string column, Options options, std::set<std::string> noise_words,
                std::shared_ptr<const collation::Collation> collation);

  const std::string& Column() const { return column_; }
  const Options& options() const { return options_; }
  const std::set<std::string>& NoiseWordSet() const { return noise_; }

  // The distinct keys text contributes to the index.
  std::vector<std::string> Keys(const std::string& text) const;

  void AddRecord(uint32_t recno, const std::string& text);
  void RemoveRecord(uint32_t recno, const std::string& text);

  // Record numbers holding every searchable word of query, ascending.
  std::vector<uint32_t> Search(const std::string& query) const;

  size_t WordCount() const { return words_.size(); }
  // Visits (folded word, record numbers) in key order.
  void ForEachWord(const std::function<void(const std::string&, const std::set<uint32_t>&)>& visit) const;

  // Compares the index with the records: text_of is called for every record (recno, column
  // text). Each disagreement is one line in *problems.
  void Verify(const std::function<void(const std::function<void(uint32_t, const std::string&)>&)>& records,
              std::vector<std::string>* problems) const;

  std::string Encode() const;
  // Rebuilds an index from Encode's bytes. 5050 naming `where` when the bytes are damaged.
  static EngineStatus Decode(const std::string& bytes, const std::string& where,
                             std::shared_ptr<const collation::Collation> collation,
                             std::unique_ptr<FullTextIndex>* out);

 private:
  bool Indexable(const std::string& folded) const;

  std::string column_;
  Options options_;
  std::set<std::string> noise_;
  std::shared_ptr<const collation::Collation> collation_;
  std::map<std::string, std::set<uint32_t>> words_;  // key -> record numbers
};

}  // namespace inxbld::dbengine::fulltext
