// Named auxiliary data in the index file: kept apart from the orders, committed all or
// nothing, carried through order builds and maintenance, damage reported with its page.
#include <gtest/gtest.h>

#include "dbengine/common/error_codes.h"
#include "dbengine/index/index_format.h"
#include "index_test_util.h"
#include "support/test_env.h"

namespace inxbld::dbengine::index {
namespace {

using testing::N;
using testing::T;

constexpr uint32_t kOtherKind = 7;

// Fixture over IndexTest that seeds two records before each test, so orders built here have keys;
// its helpers read the blobs of one kind and overwrite single bytes of the index file.
class IndexAuxTest : public IndexTest {
 protected:
  IndexAuxTest() {
    // Records 1 and 2, with "alpha" sorting before "delta", which is why a NAME order lists record
    // 2 first in the expected record numbers {2, 1} and, once "bravo" is added as record 3, {2, 3,
    // 1}.
    table_.Add({T("delta"), T("Rome"), N(5), Day(3)});
    table_.Add({T("alpha"), T("Oslo"), N(-3), Day(-4)});
  }
  // Returns the blobs of one kind; a ReadAux error fails the test without aborting it, and the
  // returned vector may then be empty.
  static std::vector<AuxBlob> Read(const IndexFile& index, uint32_t kind) {
    std::vector<AuxBlob> out;
    EngineStatus s = index.ReadAux(kind, &out);
    EXPECT_TRUE(s.ok()) << s.text();
    return out;
  }
  // Writes one byte at an absolute file offset through a separate read-write handle that goes
  // around the index, so the next read meets bytes whose checksum no longer matches.
  void Overwrite(uint64_t at, char byte) {
    std::unique_ptr<platform::File> f;
    ASSERT_TRUE(platform::Env::Default()->OpenFile(IndexPath(), platform::AccessMode::kReadWrite,
                                                   platform::ShareMode::kShared,
                                                   platform::Disposition::kOpenExisting, &f).ok());
    ASSERT_TRUE(f->Write(at, &byte, 1).ok());
  }
};

TEST_F(IndexAuxTest, KeptApartFromOrdersAndThroughChanges) {
  {
    auto index = OpenIndex(true);
    ASSERT_TRUE(index->CreateOrder("N", "NAME", 0, 512, table_).ok());
    // Two blobs of one kind, one longer than a 512-byte block and one empty, so that names, their
    // order and zero-length data must all survive.
    ASSERT_TRUE(index->ReplaceAux(kAuxFullText, {{"Words", std::string(700, 'w')}, {"E", ""}}).ok());
    ASSERT_TRUE(index->ReplaceAux(kOtherKind, {{"Other", "x"}}).ok());
    // A later build and record maintenance rewrite the directory; the data must stay.
    ASSERT_TRUE(index->CreateOrder("C", "CITY", 0, 512, table_).ok());
    // Adding record 3 and inserting its keys rewrites the directory after the aux data was stored;
    // the reopened NAME order must then read 2, 3, 1 and the blobs must still be there.
    const uint32_t r = table_.Add({T("bravo"), T("Bern"), N(1), Day(0)});
    ASSERT_TRUE(index->InsertRecordKeys(r, table_.At(r)).ok());
  }
  auto index = OpenIndex(false);
  ASSERT_EQ(index->Orders().size(), 2u);
  EXPECT_EQ(Recnos(*index, 0), (std::vector<uint32_t>{2, 3, 1}));
  // Names come back in the order they were given ("Words" before "E"), not sorted.
  EXPECT_EQ(index->AuxNames(kAuxFullText), (std::vector<std::string>{"Words", "E"}));
  std::vector<AuxBlob> back = Read(*index, kAuxFullText);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].bytes, std::string(700, 'w'));
  EXPECT_EQ(back[1].bytes, "");
  // Replacing one kind leaves the other kind alone; an empty set removes the kind.
  ASSERT_TRUE(index->ReplaceAux(kAuxFullText, {{"Words", "new"}}).ok());
  ASSERT_EQ(Read(*index, kAuxFullText).size(), 1u);
  EXPECT_EQ(Read(*index, kAuxFullText)[0].bytes, "new");
  // An empty set removes the kind, so a later read gives no blobs and no error.
  ASSERT_TRUE(index->ReplaceAux(kAuxFullText, {}).ok());
  EXPECT_TRUE(Read(*index, kAuxFullText).empty());
  ASSERT_EQ(Read(*index, kOtherKind).size(), 1u);
  EXPECT_TRUE(Problems(*index).empty());
}

// The static ...OfFile calls work on a bare file handle and take no field list, yet the NAME order
// built beforehand must read back unchanged afterwards.
TEST_F(IndexAuxTest, ReachedWithoutTheTablesFields) {
  {
    auto index = OpenIndex(true);
    ASSERT_TRUE(index->CreateOrder("N", "NAME", 0, 512, table_).ok());
  }
  auto open = [&](std::unique_ptr<platform::File>* f) {
    ASSERT_TRUE(platform::Env::Default()->OpenFile(IndexPath(), platform::AccessMode::kReadWrite,
                                                   platform::ShareMode::kShared,
                                                   platform::Disposition::kOpenExisting, f).ok());
  };
  std::unique_ptr<platform::File> f;
  open(&f);
  ASSERT_TRUE(IndexFile::ReplaceAuxOfFile(platform::Env::Default(), std::move(f), kAuxFullText,
                                          {{"W", "bytes"}}).ok());
  // Each ...OfFile call takes the handle by std::move, so the file is opened again before the
  // read.
  open(&f);
  std::vector<AuxBlob> out;
  ASSERT_TRUE(IndexFile::ReadAuxOfFile(platform::Env::Default(), std::move(f), kAuxFullText, &out).ok());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].bytes, "bytes");
  auto index = OpenIndex(false);  // the order came through untouched
  EXPECT_EQ(Recnos(*index, 0), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(Read(*index, kAuxFullText)[0].name, "W");
}

TEST_F(IndexAuxTest, FailedReplacementLeavesTheFileAsItWas) {
  {
    auto index = OpenIndex(true);
    ASSERT_TRUE(index->CreateOrder("N", "NAME", 0, 512, table_).ok());
    ASSERT_TRUE(index->ReplaceAux(kAuxFullText, {{"Old", "old bytes"}}).ok());
  }
  // Snapshot after "Old" was committed; every faulty attempt below must leave exactly these bytes
  // on disk.
  const std::string before = FileBytes();
  using Op = platform::TestEnv::Op;
  // Writes: the data, the directory, the header; syncs: after the directory, after the header.
  for (auto [op, nth] : {std::pair{Op::kWrite, 1}, {Op::kWrite, 2}, {Op::kWrite, 3},
                         {Op::kSync, 1}, {Op::kSync, 2}}) {
    // A fresh TestEnv for each case, with the index opened through it, so only the chosen nth
    // write or sync inside ReplaceAux fails.
    platform::TestEnv faulty;
    auto index = OpenIndex(false, &faulty);
    faulty.InjectFault({op, nth, platform::kErrorAccessDenied, false, ""});
    EngineStatus s = index->ReplaceAux(kAuxFullText, {{"New", std::string(600, 'n')}});
    // The injected access-denied failure must surface as code::kIoError.
    EXPECT_EQ(s.code(), code::kIoError) << static_cast<int>(op) << "/" << nth << ": " << s.text();
    EXPECT_EQ(FileBytes(), before) << static_cast<int>(op) << "/" << nth;
    ASSERT_EQ(Read(*index, kAuxFullText).size(), 1u);  // the handle still sees the old data
    EXPECT_EQ(Read(*index, kAuxFullText)[0].name, "Old");
  }
}

TEST_F(IndexAuxTest, DamagedDataNamesFileAndPage) {
  {
    auto index = OpenIndex(true);
    // Header in block 0, data in blocks 1-2 (600 bytes), directory in block 3.
    ASSERT_TRUE(index->ReplaceAux(kAuxFullText, {{"W", std::string(600, 'w')}}).ok());
  }
  // Four 512-byte blocks, laid out as the comment above says: header, two data blocks for the 600
  // bytes, directory.
  ASSERT_EQ(FileBytes().size(), 4u * 512u);
  // Offset 512 + 550 lies in bytes 512..1023, the first data block, so the error must name page 1.
  Overwrite(512 + 550, 'x');
  auto index = OpenIndex(false);
  std::vector<AuxBlob> out;
  EngineStatus s = index->ReadAux(kAuxFullText, &out);
  EXPECT_EQ(s.code(), code::kCorruptFile);
  EXPECT_NE(s.text().find(IndexPath()), std::string::npos) << s.text();
  EXPECT_NE(s.text().find("page 1"), std::string::npos) << s.text();
}

// A file holding only a version-1 header, with no orders, must open and accept order builds, key
// maintenance and aux data; byte 8, which the damage test also treats as the format version, reads
// 2 afterwards.
TEST_F(IndexAuxTest, VersionOneFilesAreReadAndUpgradedByACommit) {
  FileHeader h;
  h.version = 1;
  const std::string old = EncodeHeader(h);
  {
    std::unique_ptr<platform::File> f;
    ASSERT_TRUE(platform::Env::Default()->OpenFile(IndexPath(), platform::AccessMode::kReadWrite,
                                                   platform::ShareMode::kShared,
                                                   platform::Disposition::kCreateAlways, &f).ok());
    ASSERT_TRUE(f->Write(0, old.data(), old.size()).ok());
  }
  auto index = OpenIndex(false);
  EXPECT_TRUE(index->Orders().empty());
  ASSERT_TRUE(index->CreateOrder("N", "NAME", 0, 512, table_).ok());
  const uint32_t r = table_.Add({T("bravo"), T("Bern"), N(1), Day(0)});
  ASSERT_TRUE(index->InsertRecordKeys(r, table_.At(r)).ok());
  ASSERT_TRUE(index->ReplaceAux(kAuxFullText, {{"W", "w"}}).ok());
  // Releases the index before its bytes are read and before it is opened again.
  index.reset();
  EXPECT_EQ(FileBytes()[8], 2);
  index = OpenIndex(false);
  // The upgraded file reads back the same NAME order 2, 3, 1 and the one blob written into it.
  EXPECT_EQ(Recnos(*index, 0), (std::vector<uint32_t>{2, 3, 1}));
  EXPECT_EQ(Read(*index, kAuxFullText).size(), 1u);
}

}  // namespace
}  // namespace inxbld::dbengine::index
