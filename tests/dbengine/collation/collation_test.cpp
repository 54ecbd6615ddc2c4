/*
 * Checks the CRC-32 helper and the collation loaded from the shipped Ansi.chr table. Load turns
 * serialized bytes into a shared Collation. Compare orders strings by byte weight and ignores
 * trailing blanks. WriteKey fills a fixed-width key that Unweigh maps back to bytes. Load refuses
 * short, altered or non-permutation tables. ShippedTable reads the file under INXBLD_SOURCE_DIR at
 * test time, and Encode builds tables so a test can load weights of its own.
 */
#include "dbengine/collation/collation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dbengine/collation/crc32.h"

namespace inxbld::dbengine::collation {
namespace {

// Reads the whole file as binary bytes, so weights such as 0x00 or 0x1A survive unchanged.
std::string ShippedTable() {
  std::ifstream in(std::string(INXBLD_SOURCE_DIR) + "/data/Ansi.chr", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fails the calling test, without stopping it, when loading fails; callers then get an empty
// pointer.
std::shared_ptr<const Collation> Ansi() {
  std::shared_ptr<const Collation> c;
  EngineStatus s = Collation::Load("Ansi.chr", ShippedTable(), &c);
  EXPECT_TRUE(s.ok()) << s.text();
  return c;
}

TEST(Crc32Test, MatchesTheStandardCheckValue) {
  // 0xCBF43926 is the well-known CRC-32 check value for the nine ASCII digits.
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  // Continuing a checksum equals checksumming at once (the long path and the byte path).
  const std::string text(1000, 'x');
  // The third argument carries the running value, so 13 bytes followed by the remaining 987 must
  // equal all 1000 bytes at once.
  EXPECT_EQ(Crc32(text.data() + 13, text.size() - 13, Crc32(text.data(), 13)),
            Crc32(text.data(), text.size()));
}

TEST(CollationTest, ShippedTableOrdersLettersDictionaryStyle) {
  auto c = Ansi();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Name(), "ANSI");
  // Each row: a sorts strictly before b.
  const std::pair<const char*, const char*> before[] = {
      {"A", "a"},        {"a", "B"},        {"apple", "Zebra"},
      {" ", "!"},        {"9", "A"},        {"ab", "abc"},
      {"e", "\xE9"} /* e < e-acute */, {"\xE9", "f"}, {"\x01", " "},
  };
  // Each pair is checked in both directions, so a Compare that returns the same sign both ways
  // fails.
  for (auto [a, b] : before) {
    EXPECT_LT(c->Compare(a, b), 0) << a << " vs " << b;
    EXPECT_GT(c->Compare(b, a), 0) << b << " vs " << a;
  }
  EXPECT_EQ(c->Compare("abc", "abc   "), 0) << "trailing blanks do not count";
}

TEST(CollationTest, KeysArePaddedAndReversible) {
  auto c = Ansi();
  char key[6];
  c->WriteKey("ab", sizeof key, key);
  // Two letters in a six-byte key leave positions 2 to 5 filled with the blank's weight; the last
  // of them is checked here.
  EXPECT_EQ(uint8_t(key[5]), c->Weight(' '));
  std::string back;
  // Unweigh inverts Weight, so the six weights read back as "ab" followed by four blanks.
  for (char k : key) back += char(c->Unweigh(uint8_t(k)));
  EXPECT_EQ(back, "ab    ");
  // Eight characters into three bytes: the key is cut to "abc", so its third weight is that of
  // 'c'.
  c->WriteKey("abcdefgh", 3, key);
  EXPECT_EQ(c->Unweigh(uint8_t(key[2])), 'c');
}

TEST(CollationTest, RejectsDamagedTables) {
  const std::string good = ShippedTable();
  // The cases below cut at byte 200 and flip byte 100, which only makes sense for a table of this
  // size.
  ASSERT_EQ(good.size(), 304u);
  std::array<uint8_t, 256> twice{};
  for (int i = 0; i < 256; ++i) twice[i] = uint8_t(i);
  // Starting from the identity, index 7 now also gets weight 8, so no byte has weight 7.
  twice[7] = 8;  // weight 8 used twice
  std::string bad_version = good;
  bad_version[8] = 2;
  std::string bad_crc = good;
  bad_crc[100] ^= 1;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"short", good.substr(0, 200)},
      {"magic", "X" + good.substr(1)},
      {"version", bad_version},
      {"checksum", bad_crc},
      {"not a permutation", Collation::Encode("BAD", twice)},
  };
  // Each damaged table must give kCorruptFile with the name passed to Load in the text, and must
  // leave the output pointer empty.
  for (const auto& c : cases) {
    std::shared_ptr<const Collation> out;
    EngineStatus s = Collation::Load("Ansi.chr", c.bytes, &out);
    EXPECT_EQ(s.code(), code::kCorruptFile) << c.what;
    EXPECT_NE(s.text().find("Ansi.chr"), std::string::npos) << c.what;
    EXPECT_FALSE(out) << c.what;
  }
}

TEST(CollationTest, EncodeRoundTrips) {
  std::array<uint8_t, 256> w{};
  // The weights are reversed, so 'a' (97) weighs 158 and 'b' weighs 157, and "a" sorts after "b".
  for (int i = 0; i < 256; ++i) w[i] = uint8_t(255 - i);
  std::shared_ptr<const Collation> c;
  ASSERT_TRUE(Collation::Load("x", Collation::Encode("REVERSE", w), &c).ok());
  EXPECT_EQ(c->Name(), "REVERSE");
  EXPECT_GT(c->Compare("a", "b"), 0);
}

}  // namespace
}  // namespace inxbld::dbengine::collation
