// Damaged index files: every kind of damage is engine error 5050 naming the file and the page,
// never a crash, a hang or a wrong answer.
#include <gtest/gtest.h>

#include <fstream>

#include "dbengine/collation/crc32.h"
#include "dbengine/common/byte_coding.h"
#include "dbengine/index/index_test_util.h"

namespace inxbld::dbengine::index {
namespace {

using testing::N;
using testing::Null;
using testing::T;

// Fixture seeding seven records named name7 down to name1, so the NAME order runs opposite to
// record order; Store replaces the whole file and OpenAndRead walks every order.
class IndexDamageTest : public IndexTest {
 protected:
  void SetUp() override {
    // Record i + 1 gets name 7 - i, city "c", quantity i and a null date.
    for (int i = 0; i < 7; ++i)
      table_.Add({T(("name" + std::to_string(7 - i)).c_str()), T("c"), N(i), Null()});
  }
  // Truncates and rewrites the index file with exactly these bytes, including none at all.
  void Store(const std::string& bytes) {
    std::ofstream out(IndexPath(), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Opens the file and reads every order to its end; the first error, or success.
  EngineStatus OpenAndRead(std::vector<std::vector<uint32_t>>* orders = nullptr) {
    EngineStatus s;
    // The open status comes back through s, so damage to the header or directory stops here,
    // before any order is read.
    auto index = OpenIndex(false, nullptr, &s);
    if (!s.ok()) return s;
    for (size_t i = 0; i < index->Orders().size(); ++i) {
      std::unique_ptr<Cursor> c;
      index->OpenCursor(i, &c);
      std::vector<uint32_t> recnos;
      // Every First and Next is checked, so damage met partway through an order ends the walk with
      // that error; only orders read to their end are recorded.
      for (s = c->First(); s.ok() && !c->AtEnd(); s = c->Next()) recnos.push_back(c->Recno());
      if (!s.ok()) return s;
      if (orders) orders->push_back(recnos);
    }
    return EngineStatus::Ok();
  }
};

TEST_F(IndexDamageTest, EachDamageNamesFileAndPage) {
  {
    auto index = OpenIndex(true);
    // 7 keys in one 512-byte leaf: block 1 is the leaf, block 2 the directory.
    ASSERT_TRUE(index->CreateOrder("N", "NAME", 0, 512, table_).ok());
  }
  // Three 512-byte blocks: header, the one leaf, directory.
  const std::string good = FileBytes();
  ASSERT_EQ(good.size(), 3u * 512u);
  // A header sound except for its version: byte 8 set to 3, then the checksum in bytes 12..15
  // recomputed over the first 512 bytes with those four bytes zeroed and stored little-endian, so
  // only the version check can reject it.
  std::string version = good;
  version[8] = 3;
  version[12] = version[13] = version[14] = version[15] = 0;
  const uint32_t crc = Crc32(version.data(), 512);
  for (int i = 0; i < 4; ++i) version[12 + i] = char((crc >> (8 * i)) & 0xFF);
  // XOR with 0x40 changes one byte and keeps the length, so each flip tests a checksum or identity
  // check rather than a short file.
  auto flip = [&](size_t at) {
    std::string b = good;
    b[at] = char(b[at] ^ 0x40);
    return b;
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* page;
    const char* detail;
  } cases[] = {
      {"empty file", "", "page 0", "shorter than its header"},
      {"cut in the header", good.substr(0, 300), "page 0", "shorter than its header"},
      {"header bit", flip(20), "page 0", "checksum"},
      {"not an index", flip(0), "page 0", "not an index file"},
      {"unknown version", version, "page 0", "unknown format version 3"},
      {"leaf bit", flip(512 + 40), "page 1", "checksum"},
      {"leaf cut off", good.substr(0, 512 + 200), "page", "ends inside"},
      {"directory bit", flip(2 * 512 + 20), "page 2", "directory checksum"},
  };
  // Offsets 512 + 40 and 2 * 512 + 20 fall in blocks 1 and 2, so the page named follows from the
  // block; for the leaf cut off mid-page only the word "page" is required.
  for (const auto& c : cases) {
    Store(c.bytes);
    EngineStatus s = OpenAndRead();
    EXPECT_EQ(s.code(), code::kCorruptFile) << c.what << ": " << s.text();
    EXPECT_NE(s.text().find(IndexPath()), std::string::npos) << c.what << ": " << s.text();
    EXPECT_NE(s.text().find(c.page), std::string::npos) << c.what << ": " << s.text();
    EXPECT_NE(s.text().find(c.detail), std::string::npos) << c.what << ": " << s.text();
  }
}

// Opening with a field list that lacks CITY must fail with kInvalidExpression quoting the stored
// expression, and hand back no index.
TEST_F(IndexDamageTest, ExpressionThatNoLongerFitsTheFieldsIsNamed) {
  {
    auto index = OpenIndex(true);
    ASSERT_TRUE(index->CreateOrder("C", "UPPER(CITY)", 0, 512, table_).ok());
  }
  std::vector<FieldDef> fields = TestFields();
  // Drops the second field, CITY, from the test fields.
  fields.erase(fields.begin() + 1);  // no CITY any more
  std::unique_ptr<platform::File> file;
  ASSERT_TRUE(platform::Env::Default()
                  ->OpenFile(IndexPath(), platform::AccessMode::kReadWrite,
                             platform::ShareMode::kShared, platform::Disposition::kOpenExisting,
                             &file)
                  .ok());
  std::unique_ptr<IndexFile> index;
  EngineStatus s = IndexFile::Open(platform::Env::Default(), std::move(file), fields, nullptr, &index);
  EXPECT_EQ(s.code(), code::kInvalidExpression);
  EXPECT_NE(s.text().find("\"UPPER(CITY)\""), std::string::npos) << s.text();
  EXPECT_FALSE(index);
}

// A branch whose child reference points at the wrong (but sound) page, checksum made good:
// reading must notice rather than return records twice.
TEST_F(IndexDamageTest, MisdirectedChildIsNoticed) {
  // 300 more records make the NAME order need a branch level; the height assert below checks it is
  // exactly 2.
  for (int i = 0; i < 300; ++i) table_.Add({T(("k" + std::to_string(1000 + i)).c_str()), T("c"), N(i), Null()});
  {
    auto index = OpenIndex(true);
    ASSERT_TRUE(index->CreateOrder("N", "NAME", 0, 512, table_).ok());
  }
  std::string bytes = FileBytes();
  // Directory entry of the only order: tag "N", expression "NAME", then the numbers.
  const size_t dir = size_t(GetLe32(bytes, 16)) * 512;
  // The 2 + 1 and 2 + 4 match the lengths of tag "N" and expression "NAME", so numbers points past
  // both; the key length is read at +8, the root block at +12 and the height at +16.
  const size_t numbers = dir + 12 + 2 + 1 + 2 + 4;
  const uint32_t key_length = GetLe32(bytes, numbers + 8), root = GetLe32(bytes, numbers + 12);
  ASSERT_EQ(GetLe32(bytes, numbers + 16), 2u) << "height";
  // Branch entries are key_length + 8 bytes after a 16-byte page header, the child number at
  // key_length + 4 within each; with 12-byte keys an entry is 20 bytes, the first child at page +
  // 32, the second at page + 52.
  const size_t page = size_t(root) * 512, entry = key_length + 8;
  const size_t child1 = page + 16 + entry + key_length + 4;
  PutLe32(&bytes, child1, GetLe32(bytes, page + 16 + key_length + 4));  // second child := first
  // The first 4 bytes of a page are a checksum of the other 508; recomputing it makes the page
  // pass, so only the tree's own structure can reveal that two children are the same page.
  PutLe32(&bytes, page, Crc32(bytes.data() + page + 4, 512 - 4));
  Store(bytes);
  EngineStatus s = OpenAndRead();
  EXPECT_EQ(s.code(), code::kCorruptFile) << s.text();
  EXPECT_NE(s.text().find("page"), std::string::npos) << s.text();
}

// One flipped byte anywhere in a multi-level file: an error, or exactly the right answer.
TEST_F(IndexDamageTest, NoFlippedByteGivesAWrongAnswer) {
  // i * 7919 % 1000 spreads the names with repeats, and i % 13 gives many equal quantities, so the
  // descending QTY;NAME order has many ties decided by the second part.
  for (int i = 0; i < 300; ++i)
    table_.Add({T(("k" + std::to_string(i * 7919 % 1000)).c_str()), T("c"), N(i % 13), Null()});
  {
    auto index = OpenIndex(true);
    ASSERT_TRUE(index->CreateOrder("N", "NAME", 0, 512, table_).ok());
    ASSERT_TRUE(index->CreateOrder("Q", "QTY;NAME", kOptionDescending, 1024, table_).ok());
  }
  const std::string good = FileBytes();
  std::vector<std::vector<uint32_t>> expected;
  ASSERT_TRUE(OpenAndRead(&expected).ok());
  size_t errors = 0;
  // Every 37th byte is flipped with XOR 0x11; each case must read back exactly the undamaged
  // record lists or fail with kCorruptFile naming a page.
  for (size_t at = 0; at < good.size(); at += 37) {
    std::string bad = good;
    bad[at] = char(bad[at] ^ 0x11);
    Store(bad);
    std::vector<std::vector<uint32_t>> got;
    EngineStatus s = OpenAndRead(&got);
    if (s.ok()) {
      EXPECT_EQ(got, expected) << "byte " << at;
    } else {
      ++errors;
      EXPECT_EQ(s.code(), code::kCorruptFile) << "byte " << at << ": " << s.text();
      EXPECT_NE(s.text().find("page "), std::string::npos) << s.text();
    }
  }
  // More than half of the flipped bytes must be reported as errors rather than pass unnoticed.
  EXPECT_GT(errors, good.size() / 37 / 2);
}

}  // namespace
}  // namespace inxbld::dbengine::index
