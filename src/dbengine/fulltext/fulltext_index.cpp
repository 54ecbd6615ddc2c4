/*
 * Keeps an in-memory inverted index for one text column, mapping collation-derived word keys to
 * the sets of record numbers that hold them. Keys splits text into words and drops those outside
 * the length bounds or in the noise set. It maps the rest through the collation and removes
 * duplicates. Adding, removing and searching all go through Keys, so a record must be removed with
 * the same text it was added with. Search intersects the record sets of every query word. Encode
 * and Decode write and read a checksummed byte form, and Verify rebuilds the index from the
 * records to report differences.
 */
#include "dbengine/fulltext/fulltext_index.h"

#include <algorithm>

#include "dbengine/collation/crc32.h"
#include "dbengine/common/byte_coding.h"
#include "dbengine/fulltext/word_splitter.h"

namespace inxbld::dbengine::fulltext {

FullTextIndex::FullTextIndex(std::string column, Options options, std::set<std::string> noise_words,
                             std::shared_ptr<const collation::Collation> collation)
    : column_(std::move(column)),
      options_(options),
      noise_(std::move(noise_words)),
      collation_(std::move(collation)) {}

// The length limits are inclusive and count bytes of the word as SplitWords returns it; noise
// words are looked up by exact match.
bool FullTextIndex::Indexable(const std::string& folded) const {
  return folded.size() >= options_.min_word_length && folded.size() <= options_.max_word_length &&
         noise_.count(folded) == 0;
}

std::vector<std::string> FullTextIndex::Keys(const std::string& text) const {
  std::vector<std::string> keys;
  for (const std::string& w : SplitWords(text)) {
    if (Indexable(w)) keys.push_back(WordKey(*collation_, w));
  }
  // Sorting and removing duplicates means a word repeated within one text yields a single key.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

void FullTextIndex::AddRecord(uint32_t recno, const std::string& text) {
  // An entry is created on a key's first use; values are sets, so a record number appears at most
  // once per key.
  for (const std::string& k : Keys(text)) words_[k].insert(recno);
}

void FullTextIndex::RemoveRecord(uint32_t recno, const std::string& text) {
  for (const std::string& k : Keys(text)) {
    auto it = words_.find(k);
    if (it == words_.end()) continue;
    it->second.erase(recno);
    // A key left with no records is dropped, so no stored key has an empty set; Decode enforces
    // the same rule.
    if (it->second.empty()) words_.erase(it);
  }
}

std::vector<uint32_t> FullTextIndex::Search(const std::string& query) const {
  std::vector<std::string> keys = Keys(query);
  // A query with no indexable words matches nothing, not everything.
  if (keys.empty()) return {};
  std::vector<uint32_t> result;
  bool first = true;
  for (const std::string& k : keys) {
    auto it = words_.find(k);
    // Search is an AND over all words, so one unknown word empties the result.
    if (it == words_.end()) return {};
    if (first) {
      result.assign(it->second.begin(), it->second.end());
      first = false;
    } else {
      std::vector<uint32_t> both;
      // Both ranges are ascending, as set_intersection requires: the first comes from a std::set
      // and later ones from earlier intersections. The result therefore stays in ascending record
      // order.
      std::set_intersection(result.begin(), result.end(), it->second.begin(), it->second.end(),
                            std::back_inserter(both));
      result.swap(both);
    }
  }
  return result;
}

void FullTextIndex::ForEachWord(
    const std::function<void(const std::string&, const std::set<uint32_t>&)>& visit) const {
  // Words are visited in key order and turned back into text with KeyWord.
  for (const auto& [key, recnos] : words_) visit(KeyWord(*collation_, key), recnos);
}

void FullTextIndex::Verify(
    const std::function<void(const std::function<void(uint32_t, const std::string&)>&)>& records,
    std::vector<std::string>* problems) const {
  // Builds the index the records should give, with the same options, noise words and collation,
  // and then compares the two both ways; problems are appended and never cleared.
  FullTextIndex expected(column_, options_, noise_, collation_);
  records([&](uint32_t recno, const std::string& text) { expected.AddRecord(recno, text); });
  for (const auto& [key, recnos] : expected.words_) {
    auto it = words_.find(key);
    for (uint32_t r : recnos) {
      if (it == words_.end() || it->second.count(r) == 0) {
        problems->push_back("full-text index on " + column_ + ": word \"" +
                            KeyWord(*collation_, key) + "\" of record " + std::to_string(r) +
                            " is missing");
      }
    }
  }
  // The second pass finds entries in this index that the rebuilt one lacks.
  for (const auto& [key, recnos] : words_) {
    auto it = expected.words_.find(key);
    for (uint32_t r : recnos) {
      if (it == expected.words_.end() || it->second.count(r) == 0) {
        problems->push_back("full-text index on " + column_ + ": word \"" +
                            KeyWord(*collation_, key) + "\" names record " + std::to_string(r) +
                            " that does not hold it");
      }
    }
  }
}

namespace {

// A word or column name: a u16 length, then the bytes.
void PutText(ByteWriter* out, const std::string& s) {
  // The length is stored in 16 bits.
  out->U16(static_cast<uint16_t>(s.size()));
  out->Raw(s);
}
bool ReadText(ByteReader* r, std::string* s) {
  uint16_t n = 0;
  std::string_view bytes;
  // Fails when the length, or the bytes it announces, run past the end of the input.
  if (!r->U16(&n) || !r->Raw(n, &bytes)) return false;
  s->assign(bytes);
  return true;
}

}  // namespace

std::string FullTextIndex::Encode() const {
  ByteWriter out;
  // Layout: "FTX1", three option bytes, the column, a counted list of noise words, and a counted
  // list of words, each followed by its counted record numbers in ascending order. A CRC-32 of all
  // preceding bytes closes it.
  out.Raw("FTX1");
  out.U8(static_cast<uint8_t>(options_.min_word_length));
  out.U8(static_cast<uint8_t>(options_.max_word_length));
  out.U8(static_cast<uint8_t>(options_.noise));
  PutText(&out, column_);
  out.U32(static_cast<uint32_t>(noise_.size()));
  for (const std::string& w : noise_) PutText(&out, w);
  out.U32(static_cast<uint32_t>(words_.size()));
  for (const auto& [key, recnos] : words_) {
    PutText(&out, key);
    out.U32(static_cast<uint32_t>(recnos.size()));
    for (uint32_t r : recnos) out.U32(r);
  }
  // The checksum covers the magic too, the same range that Decode checks.
  out.U32(Crc32(out.data().data(), out.data().size()));
  return out.Take();
}

EngineStatus FullTextIndex::Decode(const std::string& bytes, const std::string& where,
                                   std::shared_ptr<const collation::Collation> collation,
                                   std::unique_ptr<FullTextIndex>* out) {
  auto corrupt = [&](const std::string& what) {
    return EngineStatus::Error(code::kCorruptFile, "full-text index " + where + ": " + what);
  };
  // Eight bytes are the least that can hold the magic and the checksum.
  if (bytes.size() < 8 || bytes.compare(0, 4, "FTX1") != 0) return corrupt("unknown format");
  const size_t body = bytes.size() - 4;
  // The checksum is the last 4 bytes, read little-endian, and it is compared only when
  // kChecksumsEnforced is set.
  const uint32_t stored_crc = GetLe32(bytes.data() + body);
  if (kChecksumsEnforced && Crc32(bytes.data(), body) != stored_crc)
    return corrupt("checksum mismatch");
  // Parsing continues on the bytes between the magic and the checksum.
  const std::string content = bytes.substr(4, body - 4);
  ByteReader r(content);
  uint8_t min_len, max_len, mode;
  uint32_t noise_count, word_count;
  Options options;
  std::string column;
  if (!r.U8(&min_len) || !r.U8(&max_len) || !r.U8(&mode) || !ReadText(&r, &column)) {
    return corrupt("truncated header");
  }
  // mode must be 0 or 1 to fit NoiseMode; min must be at least 1 and not above max, and max at
  // most kLongestWord.
  if (min_len < 1 || max_len > kLongestWord || min_len > max_len || mode > 1) {
    return corrupt("options out of range");
  }
  options.min_word_length = min_len;
  options.max_word_length = max_len;
  options.noise = static_cast<NoiseMode>(mode);
  std::set<std::string> noise;
  if (!r.U32(&noise_count)) return corrupt("truncated noise words");
  for (uint32_t i = 0; i < noise_count; ++i) {
    std::string w;
    if (!ReadText(&r, &w)) return corrupt("truncated noise words");
    noise.insert(std::move(w));
  }
  auto index = std::make_unique<FullTextIndex>(column, options, std::move(noise), collation);
  if (!r.U32(&word_count)) return corrupt("truncated word list");
  std::string previous;
  for (uint32_t i = 0; i < word_count; ++i) {
    std::string key;
    uint32_t n;
    // An empty record list counts as corrupt because RemoveRecord never leaves one. The
    // remaining()/4 check ensures all n record numbers are present, so the reads below need no
    // further check.
    if (!ReadText(&r, &key) || !r.U32(&n) || n == 0 || r.remaining() / 4 < n) return corrupt("truncated word list");
    // Keys must be non-empty and strictly ascending, which also rejects duplicates.
    if (key.empty() || (i > 0 && key <= previous)) return corrupt("words out of order");
    std::set<uint32_t>& recnos = index->words_[key];
    uint32_t last = 0;
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t recno;
      r.U32(&recno);
      // Record numbers must rise strictly and be above 0, since last starts at 0.
      if (recno <= last) return corrupt("record numbers out of order");
      // Inserting at end() with ascending values makes each insertion amortized constant time.
      recnos.insert(recnos.end(), recno);
      last = recno;
    }
    previous = std::move(key);
  }
  // *out is set only after the whole input has been consumed without error.
  if (r.remaining() != 0) return corrupt("bytes after the word list");
  *out = std::move(index);
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine::fulltext
