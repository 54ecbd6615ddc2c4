// The rollback journal: only a complete journal is ever applied, a journal never touches an
// index file other than its own, and only a writer (holder of the update lock) recovers.
#include "dbengine/table/change_journal.h"

#include <gtest/gtest.h>

#include "durability_fixture.h"

namespace inxbld::dbengine {
namespace {

namespace fs = std::filesystem;

TEST(JournalPathTest, ReplacesOrAddsTheExtension) {
  EXPECT_EQ(JournalPathFor("/d/Items.ADT"), "/d/Items.jnl");
  EXPECT_EQ(JournalPathFor("/d.x/Items"), "/d.x/Items.jnl");
}

class JournalFileTest : public ::testing::Test {
 protected:
  JournalContents Sample() const {
    JournalContents c;
    c.header_length = 208;
    c.record_length = 40;
    c.record_count = 17;
    c.table = {{0, std::string(208, 'h')}, {208 + 40 * 3, std::string(40, 'r')}};
    c.index_id = 0x1122334455667788ull;
    c.index_size = 9 * 512;
    c.index = {{0, std::string(512, 'x')}, {4096, std::string(1024, 'p')}};
    return c;
  }
  testing::TempDir dir_;
  std::string path_ = dir_.path() + "/T.jnl";
};

TEST_F(JournalFileTest, CompleteJournalReadsBackAsWritten) {
  ASSERT_TRUE(WriteJournal(platform::Env::Default(), path_, Sample()).ok());
  bool complete = false;
  JournalContents back;
  ASSERT_TRUE(ReadJournal(platform::Env::Default(), path_, &complete, &back).ok());
  ASSERT_TRUE(complete);
  const JournalContents c = Sample();
  EXPECT_EQ(back.header_length, c.header_length);
  EXPECT_EQ(back.record_length, c.record_length);
  EXPECT_EQ(back.record_count, c.record_count);
  EXPECT_EQ(back.index_id, c.index_id);
  EXPECT_EQ(back.index_size, c.index_size);
  ASSERT_EQ(back.table.size(), 2u);
  ASSERT_EQ(back.index.size(), 2u);
  EXPECT_EQ(back.table[1].offset, c.table[1].offset);
  EXPECT_EQ(back.table[1].bytes, c.table[1].bytes);
  EXPECT_EQ(back.index[1].offset, 4096u);
  EXPECT_EQ(back.index[1].bytes, c.index[1].bytes);
}

// A journal whose writer stopped early, or that was damaged, is never taken as complete.
TEST_F(JournalFileTest, CutOrDamagedJournalIsIncomplete) {
  ASSERT_TRUE(WriteJournal(platform::Env::Default(), path_, Sample()).ok());
  const std::string whole = testing::ReadWholeFile(path_);
  struct Damage {
    const char* what;
    size_t cut;   // keep this many bytes (npos: all)
    size_t flip;  // invert this byte (npos: none)
  };
  const size_t npos = std::string::npos, n = whole.size();
  const Damage cases[] = {
      {"empty", 0, npos},          {"magic only", 8, npos},     {"header only", 64, npos},
      {"last entry cut", n - 100, npos}, {"trailer cut", n - 4, npos}, {"one byte short", n - 1, npos},
      {"magic", npos, 3},          {"version", npos, 8},        {"entry count", npos, 12},
      {"entry length", npos, 64 + 12}, {"entry bytes", npos, 64 + 16 + 7}, {"checksum", npos, n - 1},
  };
  for (const Damage& d : cases) {
    std::string bytes = whole.substr(0, d.cut == npos ? n : d.cut);
    if (d.flip != npos) bytes[d.flip] = char(~bytes[d.flip]);
    dir_.WriteFile("T.jnl", bytes);
    bool complete = true;
    JournalContents back;
    EXPECT_TRUE(ReadJournal(platform::Env::Default(), path_, &complete, &back).ok()) << d.what;
    EXPECT_FALSE(complete) << d.what;
  }
}

TEST_F(JournalFileTest, NewTableRemovesTheJournalOfATableThatIsGone) {
  ASSERT_TRUE(WriteJournal(platform::Env::Default(), path_, Sample()).ok());
  std::vector<FieldDef> fields;
  ASSERT_TRUE(ParseFieldSpec("A:C:4", &fields).ok());
  ASSERT_TRUE(TableFile::Create(platform::Env::Default(), dir_.path() + "/T.ADT", fields).ok());
  EXPECT_FALSE(fs::exists(path_));
}

class JournalRecoveryTest : public DurabilityTest {
 protected:
  // Stops an append on the scratch copy at the first write after its journal is complete:
  // both files are then half-changed. Returns the journal's bytes.
  std::string StopWithCompleteJournal() {
    std::string journal;
    for (int n = 1; n < 100 && journal.empty(); ++n) {
      fs::remove_all(scratch_.path());
      fs::copy(golden_.path(), scratch_.path(), fs::copy_options::recursive);
      const std::string folder = scratch_.path();
      const testing::ChildEnd end = testing::RunStopped(n, [&](platform::Env* e) {
        std::unique_ptr<Table> t = OpenTable(folder, e);
        uint32_t recno = 0;
        return t && t->Append(Row(Id(151), 151), &recno).ok();
      });
      EXPECT_EQ(end, testing::ChildEnd::kStopped) << "the append never wrote its journal";
      bool complete = false;
      JournalContents c;
      if (fs::exists(folder + "/Items.jnl") &&
          ReadJournal(env(), folder + "/Items.jnl", &complete, &c).ok() && complete)
        journal = testing::ReadWholeFile(folder + "/Items.jnl");
    }
    return journal;
  }
  // Stops a batch deleting records 5 and 9 at its last write (the second deleted mark): the
  // index file and the first mark are written, the journal complete.
  void StopAtTheLastWriteOfTwoDeletions() {
    auto op = [&](platform::Env* e) {
      std::unique_ptr<Table> t = OpenTable(Folder(), e);
      return t && t->BeginBatch().ok() && t->Delete(5).ok() && t->Delete(9).ok() &&
             t->CommitBatch().ok();
    };
    int last = 0;
    for (int n = 1; n < 100; ++n) {
      fs::remove_all(scratch_.path());
      fs::copy(golden_.path(), scratch_.path(), fs::copy_options::recursive);
      if (testing::RunStopped(n, op) != testing::ChildEnd::kStopped) break;
      last = n;
    }
    ASSERT_GT(last, 3);
    fs::remove_all(scratch_.path());
    fs::copy(golden_.path(), scratch_.path(), fs::copy_options::recursive);
    ASSERT_EQ(testing::RunStopped(last, op), testing::ChildEnd::kStopped);
  }
  std::string Folder() const { return scratch_.path(); }
  std::string IndexBytes() const { return testing::ReadWholeFile(Folder() + "/Items.Adi"); }
};

TEST_F(JournalRecoveryTest, WritableOpenRestoresBothFilesAndRemovesTheJournal) {
  const std::string index_before = testing::ReadWholeFile(golden_.path() + "/Items.Adi");
  const std::string table_before = testing::ReadWholeFile(golden_.path() + "/Items.ADT");
  ASSERT_FALSE(StopWithCompleteJournal().empty());
  // The stop came after the journal, so the index file may already differ; the table file
  // has the new record past its count.
  bool rejected = false;
  std::unique_ptr<Table> t = OpenChecked(Folder(), 1, &rejected);
  ASSERT_TRUE(t);
  t.reset();
  EXPECT_EQ(IndexBytes(), index_before);
  const std::string table_after = testing::ReadWholeFile(Folder() + "/Items.ADT");
  EXPECT_EQ(table_after.substr(0, table_before.size()), table_before);
}

// The rebuild deletes the index file before it opens the table: the table part of the
// journal is still written back.
TEST_F(JournalRecoveryTest, JournalRestoresTheTableWhenTheIndexFileWasDeleted) {
  const std::string table_before = testing::ReadWholeFile(golden_.path() + "/Items.ADT");
  StopAtTheLastWriteOfTwoDeletions();
  ASSERT_NE(testing::ReadWholeFile(Folder() + "/Items.ADT"), table_before);
  ASSERT_TRUE(fs::remove(Folder() + "/Items.Adi"));
  bool rejected = false;
  std::unique_ptr<Table> t = OpenChecked(Folder(), 1, &rejected);
  ASSERT_TRUE(t);
  EXPECT_EQ(LiveIds(*t), Ids(1, kBaseRecords));
  EXPECT_TRUE(t->Orders().empty());
  t.reset();
  EXPECT_EQ(testing::ReadWholeFile(Folder() + "/Items.ADT"), table_before);
  EXPECT_FALSE(fs::exists(Folder() + "/Items.Adi"));
}

TEST_F(JournalRecoveryTest, ReadOnlyOpenLeavesTheJournalForAWriter) {
  ASSERT_FALSE(StopWithCompleteJournal().empty());
  const std::string stopped = IndexBytes();
  Table::Options o;
  o.read_only = true;
  o.collation = collation::Collation::Binary();
  std::unique_ptr<Table> reader;
  EngineStatus s = Table::Open(env(), Folder() + "/Items.ADT", o, &reader);
  reader.reset();
  EXPECT_TRUE(fs::exists(Folder() + "/Items.jnl")) << s.text();
  EXPECT_EQ(IndexBytes(), stopped);
  bool rejected = false;
  EXPECT_TRUE(OpenChecked(Folder(), 1, &rejected));
}

TEST_F(JournalRecoveryTest, JournalOfADeletedIndexFileNeverTouchesItsSuccessor) {
  const std::string journal = StopWithCompleteJournal();
  ASSERT_FALSE(journal.empty());
  {
    bool rejected = false;
    ASSERT_TRUE(OpenChecked(Folder(), 1, &rejected));  // recovers and removes the journal
  }
  // As the rebuild does: the index file is deleted and its orders are created anew, in
  // another order and with other page sizes.
  ASSERT_TRUE(fs::remove(Folder() + "/Items.Adi"));
  {
    std::unique_ptr<Table> t = OpenTable(Folder(), env());
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->CreateOrder("NAME", "NAME", 0, 512).ok());
    ASSERT_TRUE(t->CreateOrder("RECID", "RECID", index::kOptionUnique, 512).ok());
  }
  const std::string fresh = IndexBytes();
  // The old journal turns up again (restored from a backup, say): at the next open ...
  scratch_.WriteFile("Items.jnl", journal);
  bool rejected = false;
  std::unique_ptr<Table> t = OpenChecked(Folder(), 1, &rejected);
  ASSERT_TRUE(t);
  EXPECT_EQ(LiveIds(*t), Ids(1, kBaseRecords));
  EXPECT_EQ(IndexBytes(), fresh);
  // ... and at the next change of a handle that has the new index file open.
  scratch_.WriteFile("Items.jnl", journal);
  uint32_t recno = 0;
  ASSERT_TRUE(t->Append(Row(Id(151), 151), &recno).ok());
  EXPECT_FALSE(fs::exists(Folder() + "/Items.jnl"));
  EXPECT_EQ(LiveIds(*t), Ids(1, kBaseRecords + 1));
  EXPECT_EQ(Problems(*t), std::vector<std::string>{});
  EXPECT_EQ(t->Orders()[0].key_count, uint32_t(kBaseRecords + 1));
}

}  // namespace
}  // namespace inxbld::dbengine
