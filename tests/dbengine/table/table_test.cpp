// A table with its index file: appends and deletes keep the orders current (also when the
// record write fails), shared handles see each other's index file, and the sort budget
// reaches the index builds.
#include "dbengine/table/table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "dbengine/table/field_spec.h"
#include "support/test_env.h"

namespace inxbld::dbengine {
namespace {

namespace fs = std::filesystem;

// Each test starts from a freshly created table file with fields RECID and QTY. It is created
// through the fixture's TestEnv, so later calls can be counted and made to fail.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("table_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "Items.ADT").string();
    std::vector<FieldDef> fields;
    ASSERT_TRUE(ParseFieldSpec("RECID:C:12,QTY:I", &fields).ok());
    ASSERT_TRUE(TableFile::Create(&env_, path_, fields).ok());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The defaults give a shared, writable handle with binary collation and the default sort budget.
  // Tests change only the exclusive flag, the budget and the read-only flag.
  std::unique_ptr<Table> Open(bool exclusive = false, size_t budget = index::kDefaultSortBudget,
                              bool read_only = false) {
    Table::Options o;
    o.exclusive = exclusive;
    o.read_only = read_only;
    o.collation = collation::Collation::Binary();
    o.sort_budget = budget;
    std::unique_ptr<Table> t;
    EngineStatus s = Table::Open(&env_, path_, o, &t);
    EXPECT_TRUE(s.ok()) << s.text();
    return t;
  }

  static std::vector<Value> Row(const std::string& id, int qty) {
    return {Value::Text(id), Value::Number(qty)};
  }

  // Verify succeeds whenever it ran, and lists in problems any disagreement between records and
  // orders. gtest evaluates problems[0] only when the expectation fails, that is, when the list is
  // not empty.
  static void ExpectVerified(Table& t) {
    std::vector<std::string> problems;
    EngineStatus s = t.Verify(&problems);
    ASSERT_TRUE(s.ok()) << s.text();
    EXPECT_TRUE(problems.empty()) << problems[0];
  }

  // A TestEnv over the real file system, so write and lock calls can be counted and made to fail.
  platform::TestEnv env_;
  fs::path dir_;
  std::string path_;
};

// The index path is the base name with the extension .Adi. A dot inside a folder name is not taken
// for an extension.
TEST(IndexPathTest, ReplacesOrAddsTheExtension) {
  EXPECT_EQ(IndexPathFor("/db/Items.ADT"), "/db/Items.Adi");
  EXPECT_EQ(IndexPathFor("/db/Items"), "/db/Items.Adi");
  EXPECT_EQ(IndexPathFor("/d.b/Items"), "/d.b/Items.Adi");
}

TEST_F(TableTest, FailedRecordWriteTakesTheKeysBackOut) {
  auto t = Open(true);
  uint32_t n;
  ASSERT_TRUE(t->Append(Row("A", 1), &n).ok());
  ASSERT_TRUE(t->CreateOrder("P", "RECID", index::kOptionUnique, 0).ok());
  // Fails the first write to a path containing .ADT, so the record write fails while the index
  // writes go through.
  env_.InjectFault({platform::TestEnv::Op::kWrite, 1, platform::kErrorDiskFull, false, ".ADT"});
  EXPECT_EQ(t->Append(Row("B", 2), &n).code(), code::kIoError);
  // Only A's key is left in the unique order.
  EXPECT_EQ(t->Orders()[0].key_count, 1u);
  ExpectVerified(*t);
  // Appending the same key again succeeds, which a leftover key for B would have refused.
  ASSERT_TRUE(t->Append(Row("B", 2), &n).ok());  // the key was not left behind
  ExpectVerified(*t);
}

TEST_F(TableTest, DeleteTakesTheRecordOutOfEveryOrder) {
  auto t = Open(true);
  uint32_t n;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(t->Append(Row("R" + std::to_string(i), i), &n).ok());
  ASSERT_TRUE(t->CreateOrder("P", "RECID", index::kOptionUnique, 0).ok());
  ASSERT_TRUE(t->CreateOrder("Q", "QTY", index::kOptionDescending, 512).ok());
  // Records are numbered from 1 and i starts at 0, so record 3 holds R2 with QTY 2.
  ASSERT_TRUE(t->Delete(3).ok());
  EXPECT_EQ(t->Orders()[0].key_count, 4u);
  EXPECT_EQ(t->Orders()[1].key_count, 4u);
  ExpectVerified(*t);
  ASSERT_TRUE(t->Append(Row("R2", 9), &n).ok());  // its unique key is free again
}

// Handle a opened the table before b created the index file; a's appends still reach b's order.
TEST_F(TableTest, SharedHandleTakesUpANewIndexFile) {
  auto a = Open();
  auto b = Open();
  ASSERT_TRUE(b->CreateOrder("P", "RECID", index::kOptionUnique, 0).ok());
  uint32_t n;
  // a had no index file when it opened, yet its append adds the key to the order that b created.
  ASSERT_TRUE(a->Append(Row("A", 1), &n).ok());
  // The refused duplicate shows that a now checks the unique order.
  EXPECT_EQ(a->Append(Row("A", 2), &n).code(), code::kUniqueKeyViolation);
  // b has to refresh before it sees the key that a added.
  ASSERT_TRUE(b->Refresh().ok());
  EXPECT_EQ(b->Orders()[0].key_count, 1u);
  ExpectVerified(*b);
}

// A small sort budget makes the build spill sorted runs to a temporary file: more writes, the
// same order.
TEST_F(TableTest, SortBudgetReachesTheBuild) {
  {
    auto t = Open(true);
    uint32_t n;
    // 7919 shares no factor with 3000 = 2³·3·5³, so (i*7919) % 3000 visits each value from 0 to
    // 2999 exactly once. That gives 3000 distinct keys in scrambled order.
    for (int i = 0; i < 3000; ++i)
      ASSERT_TRUE(t->Append(Row("K" + std::to_string((i * 7919) % 3000), i), &n).ok());
  }
  // Builds the order in a fresh exclusive handle and returns how many write calls the build alone
  // made.
  auto writes_for = [&](size_t budget) {
    auto t = Open(true, budget);
    const int before = env_.CallCount(platform::TestEnv::Op::kWrite);
    EngineStatus s = t->CreateOrder("P", "RECID", index::kOptionUnique, 0);
    EXPECT_TRUE(s.ok()) << s.text();
    ExpectVerified(*t);
    return env_.CallCount(platform::TestEnv::Op::kWrite) - before;
  };
  const int roomy = writes_for(index::kDefaultSortBudget);
  const int tight = writes_for(4096);
  // The much smaller budget must cost more writes, which shows that the budget reaches the build.
  EXPECT_GT(tight, roomy);
}

// Two shared handles take turns at appending and deleting with two orders: each change starts
// from the records and orders the other left, so neither handle's stale view damages them.
TEST_F(TableTest, SharedHandlesTakeTurnsAtChangingRecordsAndOrders) {
  auto a = Open();
  auto b = Open();
  ASSERT_TRUE(a->CreateOrder("P", "RECID", index::kOptionUnique, 0).ok());
  ASSERT_TRUE(b->CreateOrder("Q", "QTY", index::kOptionDescending, 512).ok());
  uint32_t n = 0;
  for (int i = 0; i < 60; ++i) {
    // Even steps use handle a and odd steps use handle b.
    Table& t = i % 2 ? *b : *a;
    ASSERT_TRUE(t.Append(Row("R" + std::to_string(i), i % 5), &n).ok());
    EXPECT_EQ(n, uint32_t(i + 1));
    if (i % 3 == 2) {
      // At every third step the other handle deletes record i, the one before the record just
      // appended. That is 20 deletes out of 60 appends, leaving 40 keys in each order.
      ASSERT_TRUE((i % 2 ? *a : *b).Delete(n - 1).ok()) << i;
    }
  }
  for (Table* t : {a.get(), b.get()}) {
    ExpectVerified(*t);
    EXPECT_EQ(t->Orders()[0].key_count, 40u);
    EXPECT_EQ(t->Orders()[1].key_count, 40u);
  }
  // Deletes hit records 2, 5, 8 and so on, so R0 in record 1 survives and its unique key is still
  // taken.
  EXPECT_EQ(b->Append(Row("R0", 1), &n).code(), code::kUniqueKeyViolation);  // a's first key
}

TEST_F(TableTest, ChangeThatCannotLockTouchesNothing) {
  auto t = Open();
  uint32_t n;
  ASSERT_TRUE(t->Append(Row("A", 1), &n).ok());
  ASSERT_TRUE(t->CreateOrder("P", "RECID", index::kOptionUnique, 0).ok());
  const int writes = env_.CallCount(platform::TestEnv::Op::kWrite);
  // Lock calls fail with an invalid handle. All four changes below fail, so the fault keeps firing
  // until ClearFaults.
  env_.InjectFault({platform::TestEnv::Op::kLockRange, 1, platform::kErrorInvalidHandle, true, ""});
  EXPECT_EQ(t->Append(Row("B", 2), &n).code(), code::kIoError);
  EXPECT_EQ(t->Delete(1).code(), code::kIoError);
  EXPECT_EQ(t->CreateOrder("Q", "QTY", 0, 0).code(), code::kIoError);
  EXPECT_EQ(t->Reindex(0).code(), code::kIoError);
  // The write count is unchanged across all four failed changes.
  EXPECT_EQ(env_.CallCount(platform::TestEnv::Op::kWrite), writes);
  env_.ClearFaults();
  // Refresh reloads from disk once the faults are cleared: there is one record and one order, and
  // they agree.
  ASSERT_TRUE(t->Refresh().ok());
  EXPECT_EQ(t->File().RecordCount(), 1u);
  ASSERT_EQ(t->Orders().size(), 1u);
  ExpectVerified(*t);
}

TEST_F(TableTest, ReadOnlyHandleRefusesEveryChangeAndWritesNothing) {
  {
    auto w = Open();
    uint32_t n = 0;
    ASSERT_TRUE(w->Append(Row("A", 1), &n).ok());
  }
  // The file size before the read-only handle opens, to show the handle leaves the table file
  // untouched.
  const auto size_before = fs::file_size(path_);
  auto t = Open(false, index::kDefaultSortBudget, /*read_only=*/true);
  ASSERT_TRUE(t);
  uint32_t n = 0;
  EXPECT_EQ(t->Append(Row("B", 2), &n).code(), code::kInvalidArgument);
  EXPECT_EQ(t->CreateOrder("P", "RECID", 0, 0).code(), code::kInvalidArgument);
  EXPECT_EQ(t->Delete(1).code(), code::kInvalidArgument);
  EXPECT_EQ(fs::file_size(path_), size_before);
  // No index file was created either.
  EXPECT_FALSE(fs::exists(dir_ / "Items.Adi"));
}

}  // namespace
}  // namespace inxbld::dbengine
