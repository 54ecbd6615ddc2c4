#include "dbengine/fulltext/fulltext_index.h"

#include <algorithm>

#include "dbengine/collation/crc32.h"
#include "dbengine/fulltext/word_splitter.h"

namespace inxbld::dbengine::fulltext {

FullTextIndex::FullTextIndex(std::string column, Options options, std::set<std::string> noise_words,
                             std::shared_ptr<const collation::Collation> collation)
    : column_(std::move(column)),
      options_(options),
      noise_(std::move(noise_words)),
      collation_(std::move(collation)) {}

bool FullTextIndex::Indexable(const std::string& folded) const {
  return folded.size() >= options_.min_word_length && folded.size() <= options_.max_word_length &&
         noise_.count(folded) == 0;
}

std::vector<std::string> FullTextIndex::Keys(const std::string& text) const {
  std::vector<std::string> keys;
  for (const std::string& w : SplitWords(text)) {
    if (Indexable(w)) keys.push_back(WordKey(*collation_, w));
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

void FullTextIndex::AddRecord(uint32_t recno, const std::string& text) {
  for (const std::string& k : Keys(text)) words_[k].insert(recno);
}

void FullTextIndex::RemoveRecord(uint32_t recno, const std::string& text) {
  for (const std::string& k : Keys(text)) {
    auto it = words_.find(k);
    if (it == words_.end()) continue;
    it->second.erase(recno);
    if (it->second.empty()) words_.erase(it);
  }
}

std::vector<uint32_t> FullTextIndex::Search(const std::string& query) const {
  std::vector<std::string> keys = Keys(query);
  if (keys.empty()) return {};
  std::vector<uint32_t> result;
  bool first = true;
  for (const std::string& k : keys) {
    auto it = words_.find(k);
    if (it == words_.end()) return {};
    if (first) {
      result.assign(it->second.begin(), it->second.end());
      first = false;
    } else {
      std::vector<uint32_t> both;
      std::set_intersection(result.begin(), result.end(), it->second.begin(), it->second.end(),
                            std::back_inserter(both));
      result.swap(both);
    }
  }
  return result;
}

void FullTextIndex::ForEachWord(
    const std::function<void(const std::string&, const std::set<uint32_t>&)>& visit) const {
  for (const auto& [key, recnos] : words_) visit(KeyWord(*collation_, key), recnos);
}

void FullTextIndex::Verify(
    const std::function<void(const std::function<void(uint32_t, const std::string&)>&)>& records,
    std::vector<std::string>* problems) const {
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

void PutU16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xff));
  out->push_back(static_cast<char>((v >> 8) & 0xff));
}
void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutText(std::string* out, const std::string& s) {
  PutU16(out, static_cast<uint32_t>(s.size()));
  out->append(s);
}

// Bounds-checked reader over the encoded bytes.
class Reader {
 public:
  explicit Reader(const std::string& b) : b_(b) {}
  bool U8(uint32_t* v) {
    if (at_ + 1 > b_.size()) return false;
    *v = static_cast<unsigned char>(b_[at_++]);
    return true;
  }
  bool U16(uint32_t* v) {
    uint32_t lo, hi;
    if (!U8(&lo) || !U8(&hi)) return false;
    *v = lo | (hi << 8);
    return true;
  }
  bool U32(uint32_t* v) {
    uint32_t a, b;
    if (!U16(&a) || !U16(&b)) return false;
    *v = a | (b << 16);
    return true;
  }
  bool Text(std::string* s) {
    uint32_t n;
    if (!U16(&n) || at_ + n > b_.size()) return false;
    *s = b_.substr(at_, n);
    at_ += n;
    return true;
  }
  size_t Left() const { return b_.size() - at_; }

 private:
  const std::string& b_;
  size_t at_ = 0;
};

}  // namespace

std::string FullTextIndex::Encode() const {
  std::string out = "FTX1";
  out.push_back(static_cast<char>(options_.min_word_length));
  out.push_back(static_cast<char>(options_.max_word_length));
  out.push_back(static_cast<char>(options_.noise));
  PutText(&out, column_);
  PutU32(&out, static_cast<uint32_t>(noise_.size()));
  for (const std::string& w : noise_) PutText(&out, w);
  PutU32(&out, static_cast<uint32_t>(words_.size()));
  for (const auto& [key, recnos] : words_) {
    PutText(&out, key);
    PutU32(&out, static_cast<uint32_t>(recnos.size()));
    for (uint32_t r : recnos) PutU32(&out, r);
  }
  PutU32(&out, Crc32(out.data(), out.size()));
  return out;
}

EngineStatus FullTextIndex::Decode(const std::string& bytes, const std::string& where,
                                   std::shared_ptr<const collation::Collation> collation,
                                   std::unique_ptr<FullTextIndex>* out) {
  auto corrupt = [&](const std::string& what) {
    return EngineStatus::Error(code::kCorruptFile, "full-text index " + where + ": " + what);
  };
  if (bytes.size() < 8 || bytes.compare(0, 4, "FTX1") != 0) return corrupt("unknown format");
  const size_t body = bytes.size() - 4;
  const std::string crc_bytes = bytes.substr(body);
  Reader tail(crc_bytes);
  uint32_t stored_crc = 0;
  tail.U32(&stored_crc);
  if (kChecksumsEnforced && Crc32(bytes.data(), body) != stored_crc)
    return corrupt("checksum mismatch");
  const std::string content = bytes.substr(4, body - 4);
  Reader r(content);
  uint32_t min_len, max_len, mode, noise_count, word_count;
  Options options;
  std::string column;
  if (!r.U8(&min_len) || !r.U8(&max_len) || !r.U8(&mode) || !r.Text(&column)) {
    return corrupt("truncated header");
  }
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
    if (!r.Text(&w)) return corrupt("truncated noise words");
    noise.insert(std::move(w));
  }
  auto index = std::make_unique<FullTextIndex>(column, options, std::move(noise), collation);
  if (!r.U32(&word_count)) return corrupt("truncated word list");
  std::string previous;
  for (uint32_t i = 0; i < word_count; ++i) {
    std::string key;
    uint32_t n;
    if (!r.Text(&key) || !r.U32(&n) || n == 0 || r.Left() / 4 < n) return corrupt("truncated word list");
    if (key.empty() || (i > 0 && key <= previous)) return corrupt("words out of order");
    std::set<uint32_t>& recnos = index->words_[key];
    uint32_t last = 0;
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t recno;
      r.U32(&recno);
      if (recno <= last) return corrupt("record numbers out of order");
      recnos.insert(recnos.end(), recno);
      last = recno;
    }
    previous = std::move(key);
  }
  if (r.Left() != 0) return corrupt("bytes after the word list");
  *out = std::move(index);
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine::fulltext
