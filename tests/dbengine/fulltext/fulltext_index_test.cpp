/*
 * Builds a full-text index over four short texts and checks word search, record removal,
 * verification against the records and the encoded form. Make creates an index on column BODY with
 * the given options and noise words under the binary collation, and adds texts_ as records 1 to 4.
 * Verify receives a callback that hands each live record's number and text to its argument, and it
 * reports each disagreement as a message with the word shown upper-cased.
 */
#include "dbengine/fulltext/fulltext_index.h"

#include <gtest/gtest.h>

#include "dbengine/fulltext/noise_words.h"

namespace inxbld::dbengine::fulltext {
namespace {

class FullTextIndexTest : public ::testing::Test {
 protected:
  FullTextIndex Make(Options o = {}, const std::string& noise = "") {
    FullTextIndex index("BODY", o, NoiseWords(o, noise), collation::Collation::Binary());
    for (size_t i = 0; i < texts_.size(); ++i) index.AddRecord(static_cast<uint32_t>(i + 1), texts_[i]);
    return index;
  }
  // Record numbers follow the vector: "The red apple" is record 1 and "ox" is record 4.
  std::vector<std::string> texts_ = {"The red apple", "a red red cherry", "Green apples", "ox"};
};

TEST_F(FullTextIndexTest, SearchNeedsEveryWordAndSkipsNoiseAndShortWords) {
  FullTextIndex index = Make();
  // Search returns the records whose text holds every remaining query word, ignoring case; "RED
  // apple" keeps only record 1, the one that has both.
  const std::pair<const char*, std::vector<uint32_t>> cases[] = {
      {"red", {1, 2}},
      {"RED apple", {1}},
      {"the red", {1, 2}},  // "the" is noise
      {"apple", {1}},       // whole words only
      {"ox", {}},           // shorter than the minimum: never indexed, never searched
      {"the a", {}},        // nothing left to search for
      {"plum red", {}},
      {"", {}},
  };
  for (const auto& [q, want] : cases) EXPECT_EQ(index.Search(q), want) << q;
}

TEST_F(FullTextIndexTest, RemoveTakesOnlyThatRecordsWords) {
  FullTextIndex index = Make();
  // The removed record's text has to be passed so that its words can be taken out.
  index.RemoveRecord(2, texts_[1]);
  EXPECT_EQ(index.Search("red"), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(index.Search("cherry").empty());
  std::vector<std::string> problems;
  index.Verify(
      [&](const auto& each) {
        // Only the live records 1, 3 and 4 are fed, matching the index after the removal.
        for (uint32_t r : {1u, 3u, 4u}) each(r, texts_[r - 1]);
      },
      &problems);
  EXPECT_TRUE(problems.empty()) << problems[0];
}

TEST_F(FullTextIndexTest, VerifyNamesMissingAndStrayEntries) {
  FullTextIndex index = Make();
  std::vector<std::string> problems;
  index.Verify(
      [&](const auto& each) {
        each(1, texts_[0]);
        each(2, "red plum");  // changed behind the index's back; 3 deleted
        each(4, texts_[3]);
      },
      &problems);
  auto has = [&](const std::string& s) {
    for (const auto& p : problems) {
      if (p.find(s) != std::string::npos) return true;
    }
    return false;
  };
  // Each message names the upper-cased word and the record: a word the index lacks is reported as
  // missing, and an entry for a record that no longer holds the word is reported as naming that
  // record.
  EXPECT_TRUE(has("\"PLUM\" of record 2 is missing"));
  EXPECT_TRUE(has("\"CHERRY\" names record 2"));
  EXPECT_TRUE(has("\"GREEN\" names record 3"));
  EXPECT_EQ(problems.size(), 4u);  // CHERRY/2, GREEN/3, APPLES/3, PLUM/2
}

TEST_F(FullTextIndexTest, EncodeDecodeRoundTripAndDamageIsCorruption) {
  Options o;
  // A minimum of 2 lets "ox" be indexed, and replace mode with the list "green" makes GREEN the
  // only noise word, so GREEN cannot be searched after decoding.
  o.min_word_length = 2;
  o.noise = NoiseMode::kReplace;
  FullTextIndex index = Make(o, "green");
  const std::string bytes = index.Encode();
  std::unique_ptr<FullTextIndex> back;
  ASSERT_TRUE(FullTextIndex::Decode(bytes, "Docs.adi", collation::Collation::Binary(), &back).ok());
  EXPECT_EQ(back->Column(), "BODY");
  EXPECT_EQ(back->options().min_word_length, 2u);
  // Re-encoding the decoded index reproduces the same bytes.
  EXPECT_EQ(back->Encode(), bytes);
  EXPECT_EQ(back->Search("ox"), (std::vector<uint32_t>{4}));
  EXPECT_TRUE(back->Search("green").empty());

  // Every truncation and every single flipped byte is refused, never misread.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::unique_ptr<FullTextIndex> out;
    EXPECT_EQ(FullTextIndex::Decode(bytes.substr(0, n), "x", collation::Collation::Binary(), &out).code(),
              code::kCorruptFile) << n;
    std::string flipped = bytes;
    // XOR with 0x41 always changes the byte, so every position is tested with a value other than
    // its own.
    flipped[n] = static_cast<char>(flipped[n] ^ 0x41);
    EngineStatus s = FullTextIndex::Decode(flipped, "Docs.adi", collation::Collation::Binary(), &out);
    EXPECT_EQ(s.code(), code::kCorruptFile) << n;
    // The corruption message names the file given to Decode.
    EXPECT_NE(s.text().find("Docs.adi"), std::string::npos);
    EXPECT_EQ(out, nullptr);
  }
}

}  // namespace
}  // namespace inxbld::dbengine::fulltext
