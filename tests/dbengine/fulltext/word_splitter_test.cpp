#include "dbengine/fulltext/word_splitter.h"

#include <gtest/gtest.h>

namespace inxbld::dbengine::fulltext {
namespace {

TEST(WordSplitterTest, SplitsOnNonWordCharactersAndFoldsAsciiCase) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}},
      {"  ,;  ", {}},
      {"Red apple", {"RED", "APPLE"}},
      {"quick-witted, well_known;x9 2024", {"QUICK", "WITTED", "WELL_KNOWN", "X9", "2024"}},
      {"it's", {"IT", "S"}},
      {"tab\there\r\nline", {"TAB", "HERE", "LINE"}},
      // Bytes of the upper half are word characters, kept as they are (no case folding).
      {"caf\xE9 \xE0\xE1", {"CAF\xE9", "\xE0\xE1"}},
      {"red red", {"RED", "RED"}},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(SplitWords(text), words) << text;
}

TEST(WordSplitterTest, KeysAreCollationWeightsAndTurnBack) {
  std::array<uint8_t, 256> w{};
  for (int i = 0; i < 256; ++i) w[i] = static_cast<uint8_t>(255 - i);  // reversed order
  std::shared_ptr<const collation::Collation> c;
  ASSERT_TRUE(collation::Collation::Load("rev", collation::Collation::Encode("rev", w), &c).ok());
  const std::string key = WordKey(*c, "AB");
  EXPECT_EQ(static_cast<uint8_t>(key[0]), 255 - 'A');
  EXPECT_GT(WordKey(*c, "A"), WordKey(*c, "B"));  // keys sort in collation order
  EXPECT_EQ(KeyWord(*c, key), "AB");
}

}  // namespace
}  // namespace inxbld::dbengine::fulltext
