// Keeping orders current record by record, checking them, and builds that fail part-way.
#include <gtest/gtest.h>

#include <random>

#include "dbengine/index/index_test_util.h"
#include "support/test_env.h"

namespace inxbld::dbengine::index {
namespace {

using testing::N;
using testing::Null;
using testing::T;

class IndexMaintenanceTest : public IndexTest {
 protected:
  std::vector<Value> RandomRecord(std::mt19937& rng, int serial) {
    std::string name(rng() % 6, ' ');
    for (char& c : name) c = char('a' + rng() % 4);
    return {rng() % 10 == 0 ? Null() : T(name.c_str()), T(("c" + std::to_string(serial)).c_str()),
            N(double(int(rng() % 200) - 100)), Day(int(rng() % 30))};
  }
};

TEST_F(IndexMaintenanceTest, InsertsAndDeletesMatchAFreshBuild) {
  auto index = OpenIndex(true);
  const struct {
    const char* tag;
    const char* expr;
    uint32_t options;
  } orders[] = {{"NAME", "NAME", 0},
                {"QTYD", "QTY;BORN", kOptionDescending},
                {"CITYU", "CITY", kOptionUnique},
                {"UP", "UPPER(NAME)+DTOS(BORN)", 0}};
  for (const auto& o : orders) ASSERT_TRUE(index->CreateOrder(o.tag, o.expr, o.options, 512, table_).ok());

  std::mt19937 rng(3);
  for (int i = 0; i < 3000; ++i) {
    const uint32_t recno = table_.Add(RandomRecord(rng, i));
    EngineStatus s = index->InsertRecordKeys(recno, table_.At(recno));
    ASSERT_TRUE(s.ok()) << s.text();
  }
  for (uint32_t recno = 1; recno <= 3000; ++recno) {
    if (rng() % 3 == 0) continue;
    EngineStatus s = index->DeleteRecordKeys(recno, table_.At(recno));
    ASSERT_TRUE(s.ok()) << recno << ": " << s.text();
    table_.Delete(recno);
  }
  for (int i = 0; i < 500; ++i) {  // inserts after deletes reuse half-empty pages
    const uint32_t recno = table_.Add(RandomRecord(rng, 5000 + i));
    ASSERT_TRUE(index->InsertRecordKeys(recno, table_.At(recno)).ok());
  }
  EXPECT_EQ(Problems(*index), std::vector<std::string>{});

  auto reopened = OpenIndex(false);
  EXPECT_EQ(Problems(*reopened), std::vector<std::string>{});
  for (size_t i = 0; i < std::size(orders); ++i) {
    const std::vector<uint32_t> maintained = Recnos(*reopened, i);
    ASSERT_TRUE(reopened->CreateOrder("FRESH", orders[i].expr, orders[i].options, 1024, table_).ok());
    EXPECT_EQ(maintained, Recnos(*reopened, reopened->Orders().size() - 1)) << orders[i].expr;
    EXPECT_EQ(reopened->Orders()[i].key_count, maintained.size());
  }
}

TEST_F(IndexMaintenanceTest, DeletingEverythingEmptiesTheOrder) {
  auto index = OpenIndex(true);
  ASSERT_TRUE(index->CreateOrder("Q", "QTY", 0, 512, table_).ok());
  for (int i = 0; i < 400; ++i) {
    const uint32_t r = table_.Add({T("x"), T("y"), N(i % 37), Null()});
    ASSERT_TRUE(index->InsertRecordKeys(r, table_.At(r)).ok());
  }
  for (uint32_t r = 400; r >= 1; --r) {
    ASSERT_TRUE(index->DeleteRecordKeys(r, table_.At(r)).ok()) << r;
    table_.Delete(r);
  }
  EXPECT_TRUE(Recnos(*index, 0).empty());
  EXPECT_EQ(index->Orders()[0].key_count, 0u);
  EXPECT_TRUE(Problems(*index).empty());
  // A key that is not there is damage, not success.
  EXPECT_EQ(index->DeleteRecordKeys(1, table_.At(1)).code(), code::kCorruptFile);
}

TEST_F(IndexMaintenanceTest, UniqueDuplicateOnInsertWritesNothing) {
  table_.Add({T("a"), Null(), N(1), Null()});
  table_.Add({T("b"), T("Oslo"), N(2), Null()});
  auto index = OpenIndex(true);
  ASSERT_TRUE(index->CreateOrder("BYNAME", "NAME", 0, 512, table_).ok());
  ASSERT_TRUE(index->CreateOrder("BYCITY", "CITY", kOptionUnique, 512, table_).ok());
  const std::string before = FileBytes();
  const Value dup_cities[] = {T(""), T("Oslo"), T("Oslo   ")};  // "" equals the null key
  for (const Value& city : dup_cities) {
    const uint32_t r = table_.Add({T("c"), city, N(3), Null()});
    EngineStatus s = index->InsertRecordKeys(r, table_.At(r));
    EXPECT_EQ(s.code(), code::kUniqueKeyViolation) << city.text;
    EXPECT_NE(s.text().find("BYCITY"), std::string::npos);
    table_.Delete(r);
  }
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(index->Orders()[0].key_count, 2u);
  EXPECT_TRUE(Problems(*index).empty());
}

// The uniqueness check compares whole keys: keys filling the field's full width that differ in
// their last byte only are both admitted, also when the greater one comes first (so that the
// search for the new key lands on its neighbour); an exact repeat is refused.
TEST_F(IndexMaintenanceTest, UniqueKeysDifferingInTheirLastByteOnlyAreBothAdmitted) {
  auto index = OpenIndex(true);
  ASSERT_TRUE(index->CreateOrder("U", "NAME", kOptionUnique, 512, table_).ok());
  ASSERT_EQ(index->Orders()[0].key_length, 12u);
  for (const char* name : {"ABCDEFGHIJKZ", "ABCDEFGHIJKY", "ABCDEFGHIJKA"}) {
    const uint32_t r = table_.Add({T(name), Null(), N(1), Null()});
    EngineStatus s = index->InsertRecordKeys(r, table_.At(r));
    EXPECT_TRUE(s.ok()) << name << ": " << s.text();
  }
  const uint32_t r = table_.Add({T("ABCDEFGHIJKY"), Null(), N(1), Null()});
  EXPECT_EQ(index->InsertRecordKeys(r, table_.At(r)).code(), code::kUniqueKeyViolation);
  table_.Delete(r);
  EXPECT_EQ(Recnos(*index, 0), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_TRUE(Problems(*index).empty());
  // A build over the same records admits them as well.
  ASSERT_TRUE(index->CreateOrder("U2", "NAME", kOptionUnique, 512, table_).ok());
  EXPECT_EQ(Recnos(*index, 1), (std::vector<uint32_t>{3, 2, 1}));
}

TEST_F(IndexMaintenanceTest, VerifyNamesEachProblem) {
  for (int i = 0; i < 50; ++i) table_.Add({T(("n" + std::to_string(i)).c_str()), T("c"), N(i), Null()});
  auto index = OpenIndex(true);
  ASSERT_TRUE(index->CreateOrder("BYNAME", "NAME", 0, 512, table_).ok());
  ASSERT_TRUE(index->CreateOrder("BYQTY", "QTY", kOptionUnique, 512, table_).ok());
  ASSERT_TRUE(Problems(*index).empty());
  table_.At(5).values()[0] = T("changed");  // the order still has the old key
  table_.Delete(9);                          // the order still has the record
  const uint32_t added = table_.Add({T("new"), T("c"), N(1000), Null()});  // never indexed
  (void)added;
  const std::vector<std::string> p = Problems(*index);
  auto has = [&](const std::string& text) {
    for (const auto& line : p)
      if (line.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("Order BYNAME: record 5 with key \"n4\" has no matching record")) << p.size();
  EXPECT_TRUE(has("Order BYNAME: record 5 with key \"changed\" is missing"));
  EXPECT_TRUE(has("Order BYNAME: record 9 with key \"n8\" has no matching record"));
  EXPECT_TRUE(has("Order BYQTY: record 51 with key \"1000\" is missing"));
  EXPECT_TRUE(has("Order BYQTY: record 9 with key \"8\" has no matching record"));
  EXPECT_EQ(p.size(), 6u);
}

TEST_F(IndexMaintenanceTest, AnotherHandleSeesChangesAfterRefresh) {
  table_.Add({T("b"), T("x"), N(1), Null()});
  auto first = OpenIndex(true);
  auto second = OpenIndex(false);
  ASSERT_TRUE(first->CreateOrder("N", "NAME", 0, 512, table_).ok());
  EXPECT_TRUE(second->Orders().empty());
  ASSERT_TRUE(second->Refresh().ok());
  ASSERT_EQ(second->Orders().size(), 1u);
  const uint32_t r = table_.Add({T("a"), T("x"), N(2), Null()});
  ASSERT_TRUE(first->InsertRecordKeys(r, table_.At(r)).ok());
  ASSERT_TRUE(second->Refresh().ok());
  EXPECT_EQ(second->Orders()[0].key_count, 2u);
  EXPECT_EQ(Recnos(*second, 0), (std::vector<uint32_t>{2, 1}));
}

// A write failing in the middle of record maintenance: the handle keeps to what the file
// says, and the check names the order that is now out of step.
TEST_F(IndexMaintenanceTest, FailedInsertIsReportedAndDetected) {
  for (int i = 0; i < 40; ++i) table_.Add({T("n"), T("c"), N(i), Null()});
  platform::TestEnv env;
  auto index = OpenIndex(true, &env);
  ASSERT_TRUE(index->CreateOrder("A", "QTY", 0, 512, table_).ok());
  ASSERT_TRUE(index->CreateOrder("B", "NAME", 0, 512, table_).ok());
  const uint32_t r = table_.Add({T("m"), T("c"), N(99), Null()});
  env.InjectFault({platform::TestEnv::Op::kWrite, 2, platform::kErrorDiskFull, false, ""});
  EngineStatus s = index->InsertRecordKeys(r, table_.At(r));
  EXPECT_EQ(s.code(), 5045u) << s.text();
  EXPECT_EQ(index->Orders()[0].key_count, 40u);
  EXPECT_FALSE(Problems(*index).empty());
  // Rebuilding puts it right.
  ASSERT_TRUE(index->ReindexAll(0, table_).ok());
  EXPECT_TRUE(Problems(*index).empty());
}

// Every write and sync of a build, failed in turn: the file must stay byte-for-byte as it
// was, and a later build must succeed.
TEST_F(IndexMaintenanceTest, FailedCreationLeavesTheFileAsItWas) {
  std::mt19937 rng(5);
  for (int i = 0; i < 3000; ++i) table_.Add(RandomRecord(rng, i));
  platform::TestEnv env;
  auto index = OpenIndex(true, &env);
  ASSERT_TRUE(index->CreateOrder("KEEP", "QTY", 0, 512, table_).ok());
  const std::string before = FileBytes();
  const platform::TestEnv::Op ops[] = {platform::TestEnv::Op::kWrite,
                                       platform::TestEnv::Op::kSync,
                                       platform::TestEnv::Op::kOpenFile};
  for (auto op : ops) {
    int nth = 1;
    for (;; ++nth) {
      ASSERT_LT(nth, 1000) << "the build never got through";
      env.ClearFaults();
      env.InjectFault({op, nth, platform::kErrorDiskFull, false, ""});
      // A tiny budget sends sorted runs through temporary files as well.
      EngineStatus s = index->CreateOrder("NEW", "NAME;CITY", 0, 512, table_, 4000);
      if (s.ok()) break;
      EXPECT_EQ(FileBytesBesideIdentity(), BesideIdentity(before))
          << "op " << int(op) << " nth " << nth << ": " << s.text();
      EXPECT_EQ(index->Orders().size(), 1u);
      auto again = OpenIndex(false);
      ASSERT_TRUE(again);
      EXPECT_EQ(again->Orders().size(), 1u);
      EXPECT_TRUE(Problems(*again).empty());
    }
    env.ClearFaults();
    // Runs, pages, directory and header are written; directory and header synced; one sort
    // file opened.
    EXPECT_GT(nth, op == platform::TestEnv::Op::kWrite ? 30 : op == platform::TestEnv::Op::kSync ? 2 : 1)
        << "op " << int(op);
    EXPECT_EQ(index->Orders().size(), 2u);
    EXPECT_TRUE(Problems(*index).empty());
    // Back to the state before for the next kind of fault.
    index.reset();
    ASSERT_TRUE(platform::Env::Default()->DeleteFile(IndexPath()).ok());
    index = OpenIndex(true, &env);
    ASSERT_TRUE(index->CreateOrder("KEEP", "QTY", 0, 512, table_).ok());
    ASSERT_EQ(FileBytesBesideIdentity(), BesideIdentity(before));
  }
}

}  // namespace
}  // namespace inxbld::dbengine::index
