/*
 * Checks that full-text indexes are saved into and loaded from a table's index file alongside its
 * orders. The fixture names a table and its .Ftx and .Adi paths in a temporary directory, and Two
 * builds indexes A and B, each holding record 1. SaveStore and LoadStore take either the table
 * path, resolved through an Env, or an open IndexFile. The tests cover an absent file, replacing
 * an earlier save, sharing the file with orders or with an exclusive holder, injected I/O faults
 * and a damaged page.
 */
#include "dbengine/fulltext/fulltext_store.h"

#include <gtest/gtest.h>

#include "dbengine/common/error_codes.h"
#include "dbengine/expr/test_records.h"
#include "dbengine/index/index_file.h"
#include "dbengine/fulltext/noise_words.h"
#include "support/test_env.h"
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>

namespace inxbld::dbengine::fulltext {
namespace {

class FullTextStoreTest : public ::testing::Test {
 protected:
  // A's record 1 reads "alpha" and B's reads "beta", so a search tells which index came back.
  std::vector<NamedIndex> Two() {
    std::vector<NamedIndex> v;
    for (auto [name, text] : {std::pair<const char*, const char*>{"A", "alpha"}, {"B", "beta"}}) {
      auto index = std::make_unique<FullTextIndex>("BODY", Options{}, NoiseWords(Options{}, ""), coll_);
      index->AddRecord(1, text);
      v.push_back({name, std::move(index)});
    }
    return v;
  }
  std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // LoadStore reports through *s, and the vector is returned even on failure so tests can check
  // both.
  std::vector<NamedIndex> Load(EngineStatus* s) {
    std::vector<NamedIndex> out;
    *s = LoadStore(env_, table_, coll_, &out);
    return out;
  }

  inxbld::testing::TempDir dir_;
  platform::Env* env_ = platform::Env::Default();
  std::shared_ptr<const collation::Collation> coll_ = collation::Collation::Binary();
  std::string table_ = dir_.path() + "/Docs.ADT";
  std::string store_ = dir_.path() + "/Docs.Ftx";
  std::string adi_ = dir_.path() + "/Docs.Adi";
};

// Walks the order at position 0 from first to end and collects record numbers, stopping early if a
// step fails.
std::vector<uint32_t> Recnos(index::IndexFile& file) {
  std::unique_ptr<index::Cursor> c;
  EXPECT_TRUE(file.OpenCursor(0, &c).ok());
  std::vector<uint32_t> out;
  for (EngineStatus s = c->First(); s.ok() && !c->AtEnd(); s = c->Next()) out.push_back(c->Recno());
  return out;
}

TEST(StorePathTest, ReplacesTheExtension) {
  // A dot in a directory name is not an extension; when the file has no extension, the suffix is
  // appended.
  EXPECT_EQ(StorePathFor("/d/Items.ADT"), "/d/Items.Ftx");
  EXPECT_EQ(StorePathFor("/d.x/Items"), "/d.x/Items.Ftx");
  EXPECT_EQ(IndexPathFor("/d/Items.ADT"), "/d/Items.Adi");
  EXPECT_EQ(IndexPathFor("/d.x/Items"), "/d.x/Items.Adi");
}

TEST_F(FullTextStoreTest, LivesInTheIndexFileAndGoesWithIt) {
  EngineStatus s;
  EXPECT_TRUE(Load(&s).empty());
  EXPECT_TRUE(s.ok());
  ASSERT_TRUE(SaveStore(env_, table_, Two()).ok());
  // The store goes into the .Adi file, and no separate .Ftx file is written.
  EXPECT_FALSE(env_->FileExists(store_));
  EXPECT_TRUE(env_->FileExists(adi_));
  std::vector<NamedIndex> back = Load(&s);
  ASSERT_TRUE(s.ok()) << s.text();
  ASSERT_EQ(back.size(), 2u);
  // Load keeps the saved order, so B stays second.
  EXPECT_EQ(back[1].name, "B");
  EXPECT_EQ(back[1].index->Search("beta"), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(back[1].index->Search("alpha").empty());
  // Dropping the index file drops the full-text indexes with the orders.
  ASSERT_TRUE(env_->DeleteFile(adi_).ok());
  EXPECT_TRUE(Load(&s).empty());
  EXPECT_TRUE(s.ok());
  // Saving none where there is no index file creates none.
  ASSERT_TRUE(SaveStore(env_, table_, {}).ok());
  EXPECT_FALSE(env_->FileExists(adi_));
}

TEST_F(FullTextStoreTest, SavingAgainUnderTheSameNameLeavesOne) {
  ASSERT_TRUE(SaveStore(env_, table_, Two()).ok());
  std::vector<NamedIndex> next = Two();
  next[0].index->AddRecord(2, "gamma");
  // Saving again replaces both indexes instead of adding copies, and A now finds record 2.
  ASSERT_TRUE(SaveStore(env_, table_, next).ok());
  EngineStatus s;
  std::vector<NamedIndex> back = Load(&s);
  ASSERT_TRUE(s.ok()) << s.text();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "A");
  EXPECT_EQ(back[0].index->Search("gamma"), (std::vector<uint32_t>{2}));
  // Saving an empty list removes the full-text indexes but keeps the index file.
  ASSERT_TRUE(SaveStore(env_, table_, {}).ok());
  EXPECT_TRUE(Load(&s).empty());
  EXPECT_TRUE(env_->FileExists(adi_));  // the orders' file stays
}

TEST_F(FullTextStoreTest, ThroughTheTablesOpenIndexFileTheOrdersStay) {
  const std::vector<FieldDef> fields = {{"BODY", FieldType::kCharacter, 10, 0}};
  // Two records give the order something to sort: "b" is record 1 and "a" is record 2.
  dbengine::testing::MemoryTable records(fields);
  records.Add({Value::Text("b")});
  records.Add({Value::Text("a")});
  std::unique_ptr<platform::File> f;
  ASSERT_TRUE(env_->OpenFile(adi_, platform::AccessMode::kReadWrite, platform::ShareMode::kExclusive,
                             platform::Disposition::kCreateNew, &f).ok());
  std::unique_ptr<index::IndexFile> file;
  // Creates an index file with one order on BODY before any full-text index is saved into it.
  ASSERT_TRUE(index::IndexFile::Create(env_, std::move(f), fields, coll_, &file).ok());
  ASSERT_TRUE(file->CreateOrder("BODY", "BODY", 0, 512, records).ok());
  ASSERT_TRUE(SaveStore(file.get(), Two()).ok());
  std::vector<NamedIndex> back;
  ASSERT_TRUE(LoadStore(*file, coll_, &back).ok());
  ASSERT_EQ(back.size(), 2u);
  // Saving through the open file keeps the order beside the two full-text indexes.
  EXPECT_EQ(file->Orders().size(), 1u);
  // Held exclusively by the table, the file is still reached by the table's path: through
  // the open handle, not a second (refused) open.
  std::vector<NamedIndex> one;
  one.push_back(std::move(Two()[1]));
  ASSERT_TRUE(SaveStore(env_, table_, one).ok());
  ASSERT_TRUE(LoadStore(env_, table_, coll_, &back).ok());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, "B");
  // After the saves by path, the order still lists "a" (record 2) before "b" (record 1).
  EXPECT_EQ(Recnos(*file), (std::vector<uint32_t>{2, 1}));
  ASSERT_TRUE(SaveStore(file.get(), Two()).ok());
  // Once the handle is closed, a load by path finds the two indexes from the last save.
  file.reset();
  EngineStatus s;
  EXPECT_EQ(Load(&s).size(), 2u);
  EXPECT_TRUE(s.ok()) << s.text();
}

TEST_F(FullTextStoreTest, AFailedSaveLeavesTheIndexFileByteForByte) {
  ASSERT_TRUE(SaveStore(env_, table_, Two()).ok());
  const std::string before = Bytes(adi_);
  // Each pass fails one kind of operation, and whichever step fails, the file on disk must still
  // equal its earlier bytes.
  for (auto op : {platform::TestEnv::Op::kOpenFile, platform::TestEnv::Op::kWrite,
                  platform::TestEnv::Op::kSync}) {
    platform::TestEnv faulty;
    // The fault returns access denied, which SaveStore must report as kIoError.
    faulty.InjectFault({op, 1, platform::kErrorAccessDenied, false, ""});
    std::vector<NamedIndex> one;
    one.push_back(std::move(Two()[0]));
    EXPECT_EQ(SaveStore(&faulty, table_, one).code(), code::kIoError) << static_cast<int>(op);
    EXPECT_EQ(Bytes(adi_), before) << static_cast<int>(op);
  }
  // A failed first save takes the index file it created away again.
  ASSERT_TRUE(env_->DeleteFile(adi_).ok());
  platform::TestEnv faulty;
  faulty.InjectFault({platform::TestEnv::Op::kWrite, 2, platform::kErrorAccessDenied, false, ""});
  EXPECT_EQ(SaveStore(&faulty, table_, Two()).code(), code::kIoError);
  EXPECT_FALSE(env_->FileExists(adi_));
}

TEST_F(FullTextStoreTest, DamageIsCorruptionNamingTheFileAndPage) {
  ASSERT_TRUE(SaveStore(env_, table_, Two()).ok());
  // Block 0 is the header; the first index's data starts at block 1.
  std::unique_ptr<platform::File> f;
  ASSERT_TRUE(env_->OpenFile(adi_, platform::AccessMode::kReadWrite, platform::ShareMode::kExclusive,
                             platform::Disposition::kOpenExisting, &f).ok());
  // 512 + 9 is byte 9 of the second 512-byte block, inside the first index's data.
  ASSERT_TRUE(f->Write(512 + 9, "\x7f", 1).ok());
  f.reset();
  EngineStatus s;
  Load(&s);
  EXPECT_EQ(s.code(), code::kCorruptFile);
  EXPECT_NE(s.text().find("Docs.Adi"), std::string::npos) << s.text();
  // The error must name both the file and the damaged page so the damage can be found.
  EXPECT_NE(s.text().find("page 1"), std::string::npos) << s.text();
}

}  // namespace
}  // namespace inxbld::dbengine::fulltext
