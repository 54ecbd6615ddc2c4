// Batches: many appends and deletions as one change. A refused duplicate leaves the batch
// usable; any other failure drops the whole batch unwritten; a commit makes it all durable.
#include <gtest/gtest.h>

#include "durability_fixture.h"
#include "support/test_env.h"

namespace inxbld::dbengine {
namespace {

using BatchTest = DurabilityTest;

TEST_F(BatchTest, DuplicateRefusesOnlyItsOwnAppend) {
  std::unique_ptr<Table> t = OpenTable(golden_.path(), env());
  ASSERT_TRUE(t->BeginBatch().ok());
  uint32_t recno = 0;
  ASSERT_TRUE(t->Append(Row(Id(151), 151), &recno).ok());
  EXPECT_EQ(t->Append(Row(Id(5), 5), &recno).code(), code::kUniqueKeyViolation);
  // The batch's own record counts as well.
  EXPECT_EQ(t->Append(Row(Id(151), 1), &recno).code(), code::kUniqueKeyViolation);
  ASSERT_TRUE(t->Append(Row(Id(152), 152), &recno).ok());
  EXPECT_EQ(recno, 152u);
  ASSERT_TRUE(t->Delete(3).ok());
  EXPECT_TRUE(t->InBatch());
  // Before the commit the files hold none of it.
  {
    Table::Options o;
    o.read_only = true;
    o.collation = collation::Collation::Binary();
    std::unique_ptr<Table> reader;
    ASSERT_TRUE(Table::Open(env(), golden_.path() + "/Items.ADT", o, &reader).ok());
    EXPECT_EQ(LiveIds(*reader), Ids(1, kBaseRecords));
    EXPECT_EQ(reader->Orders()[0].key_count, uint32_t(kBaseRecords));
  }
  ASSERT_TRUE(t->CommitBatch().ok());
  EXPECT_FALSE(t->InBatch());
  t.reset();
  t = OpenTable(golden_.path(), env());
  std::vector<std::string> expected = Ids(1, 152);
  expected.erase(expected.begin() + 2);
  EXPECT_EQ(LiveIds(*t), expected);
  EXPECT_EQ(Problems(*t), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(golden_.path() + "/Items.jnl"));
}

// Within a batch this handle sees its own changes: cursors over an order walk the pages the
// batch changed, and a record appended in the batch can be deleted again before the commit.
TEST_F(BatchTest, BatchSeesItsOwnChangesBeforeTheCommit) {
  std::unique_ptr<Table> t = OpenTable(golden_.path(), env());
  ASSERT_TRUE(t->BeginBatch().ok());
  uint32_t recno = 0;
  for (int i = 151; i <= 200; ++i) ASSERT_TRUE(t->Append(Row(Id(i), i), &recno).ok());
  ASSERT_TRUE(t->Delete(160).ok());  // appended in this batch
  ASSERT_TRUE(t->Delete(20).ok());   // there before it
  std::unique_ptr<index::Cursor> cursor;
  ASSERT_TRUE(t->Index()->OpenCursor(0, &cursor).ok());  // RECID
  std::vector<std::string> seen;
  EngineStatus s = cursor->First();
  for (; s.ok() && !cursor->AtEnd(); s = cursor->Next()) seen.push_back(Id(int(cursor->Recno())));
  ASSERT_TRUE(s.ok()) << s.text();
  std::vector<std::string> expected = Ids(1, 200);
  std::erase(expected, Id(160));
  std::erase(expected, Id(20));
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(LiveIds(*t), expected);
  ASSERT_TRUE(t->CommitBatch().ok());
  t.reset();
  t = OpenTable(golden_.path(), env());
  EXPECT_EQ(LiveIds(*t), expected);
  EXPECT_EQ(Problems(*t), std::vector<std::string>{});
}

TEST_F(BatchTest, FailedWriteDropsTheWholeBatchAndEndsIt) {
  platform::TestEnv faulty;
  std::unique_ptr<Table> t = OpenTable(golden_.path(), &faulty);
  ASSERT_TRUE(t->BeginBatch().ok());
  uint32_t recno = 0;
  ASSERT_TRUE(t->Append(Row(Id(151), 151), &recno).ok());
  ASSERT_TRUE(t->Delete(10).ok());
  faulty.InjectFault({platform::TestEnv::Op::kWrite, 1, platform::kErrorDiskFull, false, "Items.ADT"});
  EXPECT_EQ(t->Append(Row(Id(152), 152), &recno).code(), code::kIoError);
  EXPECT_FALSE(t->InBatch());
  EXPECT_EQ(LiveIds(*t), Ids(1, kBaseRecords));
  EXPECT_EQ(Problems(*t), std::vector<std::string>{});
  // Later changes are changes of their own again.
  ASSERT_TRUE(t->Append(Row(Id(153), 153), &recno).ok());
  EXPECT_EQ(recno, 151u);
  t.reset();
  t = OpenTable(golden_.path(), env());
  std::vector<std::string> expected = Ids(1, kBaseRecords);
  expected.push_back(Id(153));
  EXPECT_EQ(LiveIds(*t), expected);
  EXPECT_EQ(Problems(*t), std::vector<std::string>{});
}

// Every failure on the way to a commit (journal, index file, table file, each write and sync)
// leaves the table as before the batch, with orders that verify and no journal.
TEST_F(BatchTest, FailedCommitLeavesTheTableAsBeforeTheBatch) {
  for (auto op : {platform::TestEnv::Op::kWrite, platform::TestEnv::Op::kSync}) {
    int nth = 1;
    for (;; ++nth) {
      ASSERT_LT(nth, 200) << "the commit never got through";
      MakeTable(true);
      platform::TestEnv faulty;
      std::unique_ptr<Table> t = OpenTable(golden_.path(), &faulty);
      ASSERT_TRUE(t->BeginBatch().ok());
      uint32_t recno = 0;
      for (int i = 151; i <= 170; ++i) ASSERT_TRUE(t->Append(Row(Id(i), i), &recno).ok());
      for (uint32_t r = 1; r <= 20; ++r) ASSERT_TRUE(t->Delete(r * 7).ok());
      faulty.InjectFault({op, nth, platform::kErrorDiskFull, false, ""});
      EngineStatus s = t->CommitBatch();
      t.reset();
      t = OpenTable(golden_.path(), env());
      ASSERT_TRUE(t);
      EXPECT_EQ(Problems(*t), std::vector<std::string>{}) << int(op) << "/" << nth;
      EXPECT_FALSE(std::filesystem::exists(golden_.path() + "/Items.jnl")) << int(op) << "/" << nth;
      if (s.ok()) {
        EXPECT_EQ(LiveIds(*t).size(), size_t(kBaseRecords));  // +20 appended, -20 deleted
        break;
      }
      EXPECT_EQ(LiveIds(*t), Ids(1, kBaseRecords)) << int(op) << "/" << nth << ": " << s.text();
    }
    EXPECT_GT(nth, 2);
  }
}

}  // namespace
}  // namespace inxbld::dbengine
