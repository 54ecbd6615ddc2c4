// Builds, appends and deletions stopped at every write they make (a real stop of the process:
// no destructor, no flush), and again at every disk step with the power lost there (what was
// not synced dropped, or kept in torn pages): the table file keeps exactly the committed
// records, the index file is the old one, the new one, or rejected with 5050 naming it, every
// order verifies, no journal is left once the table was opened, and the next rebuild succeeds.
// Under a power loss after the operation completed, all of it is there.
#include <gtest/gtest.h>

#include "dbengine/sql/folder_target.h"
#include "dbengine/sql/statement.h"
#include "durability_fixture.h"

namespace inxbld::dbengine {
namespace {

// --- builds ------------------------------------------------------------------------------

struct BuildCase {
  const char* name;
  bool orders_before;  // false: the table has no index file and the build creates it
  std::function<EngineStatus(Table&)> build;
  // The orders once the build is complete.
  std::function<bool(const std::vector<index::OrderInfo>&)> is_new;
};

// The orders of the golden folder: RECID and NAME with pages of 512 (or none at all).
bool IsOld(const std::vector<index::OrderInfo>& orders, bool orders_before) {
  if (!orders_before) return orders.empty();
  return orders.size() == 2 && orders[0].name == "RECID" && orders[0].page_size == 512 &&
         orders[1].name == "NAME" && orders[1].page_size == 512;
}

void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

class StoppedBuildTest : public DurabilityTest,
                         public ::testing::WithParamInterface<std::tuple<BuildCase, Stop>> {};

TEST_P(StoppedBuildTest, LeavesTheTableAsItWasAndTheIndexOldNewOrRejected) {
  const BuildCase& c = std::get<0>(GetParam());
  stop_ = std::get<1>(GetParam());
  if (!c.orders_before) MakeTable(false);
  const std::string table_before = testing::ReadWholeFile(golden_.path() + "/Items.ADT");
  int rejected = 0, old_seen = 0;
  const int stops = SweepStops(
      [&](platform::Env* e, const std::string& folder) {
        std::unique_ptr<Table> t = OpenTable(folder, e);
        return t && c.build(*t).ok();
      },
      [&](int n, const std::string& folder) {
        EXPECT_EQ(testing::ReadWholeFile(folder + "/Items.ADT"), table_before) << "stop " << n;
        bool index_rejected = false;
        std::unique_ptr<Table> t = OpenChecked(folder, n, &index_rejected);
        ASSERT_TRUE(t);
        rejected += index_rejected;
        if (n == 0) {
          EXPECT_TRUE(c.is_new(t->Orders()));
        } else if (!index_rejected) {
          const bool old = IsOld(t->Orders(), c.orders_before);
          old_seen += old;
          EXPECT_TRUE(old || c.is_new(t->Orders())) << "stop " << n;
        }
        EXPECT_EQ(LiveIds(*t), Ids(1, kBaseRecords));
        ExpectRebuildSucceeds(*t, n);
      });
  EXPECT_GT(stops, 5);
  EXPECT_GT(old_seen, 0);
  // Only a build that creates the index file can leave one that is cut short.
  if (c.orders_before) {
    EXPECT_EQ(rejected, 0);
  }
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Case, Stop>>& i) {
  return std::string(std::get<0>(i.param).name) + "_" + StopName(std::get<1>(i.param));
}

INSTANTIATE_TEST_SUITE_P(
    Builds, StoppedBuildTest,
    ::testing::Combine(::testing::Values(
        BuildCase{"CreateOrderBesideTwo", true,
                  [](Table& t) { return t.CreateOrder("UNAME", "UPPER(NAME)", 0, 1024); },
                  [](const std::vector<index::OrderInfo>& o) {
                    return o.size() == 3 && o[2].name == "UNAME" && o[2].key_count == 150;
                  }},
        BuildCase{"CreateOrderReplacingTheUniqueOne", true,
                  [](Table& t) {
                    return t.CreateOrder("RECID", "RECID", index::kOptionUnique, 2048);
                  },
                  [](const std::vector<index::OrderInfo>& o) {
                    return o.size() == 2 && o[0].name == "RECID" && o[0].page_size == 2048;
                  }},
        BuildCase{"CreateFirstOrderMakesTheIndexFile", false,
                  [](Table& t) {
                    return t.CreateOrder("RECID", "RECID", index::kOptionUnique, 512);
                  },
                  [](const std::vector<index::OrderInfo>& o) {
                    return o.size() == 1 && o[0].key_count == 150;
                  }},
        BuildCase{"ReindexWithANewPageSize", true, [](Table& t) { return t.Reindex(4096); },
                  [](const std::vector<index::OrderInfo>& o) {
                    return o.size() == 2 && o[0].page_size == 4096 && o[1].page_size == 4096;
                  }}),
                       kAllStops),
    CaseName<BuildCase>);

// --- appends and deletions ---------------------------------------------------------------

struct ChangeCase {
  const char* name;
  // The change, made through the Table; it commits the steps of `expected` in order.
  std::function<bool(Table&)> change;
  // The live RECIDs after k committed steps, for every k the change can stop at.
  std::vector<std::vector<std::string>> expected;
};

std::vector<std::string> Without(std::vector<std::string> ids, const std::vector<int>& gone) {
  for (int g : gone) std::erase(ids, DurabilityTest::Ids(g, g)[0]);
  return ids;
}

std::vector<std::string> With(std::vector<std::string> ids, int from, int to) {
  for (const std::string& id : DurabilityTest::Ids(from, to)) ids.push_back(id);
  return ids;
}

const std::vector<std::string> kBase = DurabilityTest::Ids(1, DurabilityTest::kBaseRecords);

bool AppendRange(Table& t, int from, int to) {
  uint32_t recno = 0;
  for (int i = from; i <= to; ++i)
    if (!t.Append(DurabilityTest::Row(DurabilityTest::Id(i), i), &recno).ok()) return false;
  return true;
}

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class StoppedChangeTest : public DurabilityTest,
                          public ::testing::WithParamInterface<std::tuple<ChangeCase, Stop>> {};

TEST_P(StoppedChangeTest, KeepsExactlyTheCommittedRecordsAndOrdersThatVerify) {
  const ChangeCase& c = std::get<0>(GetParam());
  stop_ = std::get<1>(GetParam());
  size_t last_step = 0;
  const int stops = SweepStops(
      [&](platform::Env* e, const std::string& folder) {
        std::unique_ptr<Table> t = OpenTable(folder, e);
        return t && c.change(*t);
      },
      [&](int n, const std::string& folder) {
        bool index_rejected = false;
        std::unique_ptr<Table> t = OpenChecked(folder, n, &index_rejected);
        ASSERT_TRUE(t);
        EXPECT_FALSE(index_rejected) << "stop " << n;
        EXPECT_EQ(t->Orders().size(), 2u);
        const std::vector<std::string> live = LiveIds(*t);
        // Steps commit in order: the records are those of some step at or after the last one.
        size_t step = last_step;
        while (step < c.expected.size() && c.expected[step] != live) ++step;
        ASSERT_LT(step, c.expected.size()) << "stop " << n << ": records of no committed step";
        if (n == 0) {
          EXPECT_EQ(step, c.expected.size() - 1);
        }
        last_step = step;
        // The orders answer for exactly those records.
        ExpectRebuildSucceeds(*t, n);
        EXPECT_EQ(LiveIds(*t), live);
      });
  EXPECT_GT(stops, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StoppedChangeTest,
    ::testing::Combine(::testing::Values(
        ChangeCase{"ThreeAppends",
                   [](Table& t) { return AppendRange(t, 151, 153); },
                   {kBase, With(kBase, 151, 151), With(kBase, 151, 152), With(kBase, 151, 153)}},
        ChangeCase{"BatchOfFortyAppends",
                   [](Table& t) {
                     return t.BeginBatch().ok() && AppendRange(t, 151, 190) &&
                            t.CommitBatch().ok();
                   },
                   {kBase, With(kBase, 151, 190)}},
        ChangeCase{"ThreeDeletions",
                   [](Table& t) {
                     return t.Delete(1).ok() && t.Delete(77).ok() && t.Delete(150).ok();
                   },
                   {kBase, Without(kBase, {1}), Without(kBase, {1, 77}),
                    Without(kBase, {1, 77, 150})}},
        ChangeCase{"BatchOfDeletionsAndAppends",
                   [](Table& t) {
                     bool ok = t.BeginBatch().ok();
                     for (uint32_t r = 2; r <= 60 && ok; r += 2) ok = t.Delete(r).ok();
                     return ok && AppendRange(t, 151, 160) && t.CommitBatch().ok();
                   },
                   {kBase, With(Without(kBase, {2,  4,  6,  8,  10, 12, 14, 16, 18, 20,
                                                22, 24, 26, 28, 30, 32, 34, 36, 38, 40,
                                                42, 44, 46, 48, 50, 52, 54, 56, 58, 60}),
                                151, 160)}}),
                       kAllStops),
    CaseName<ChangeCase>);

// --- SQL DELETE --------------------------------------------------------------------------

class SqlDeleteStopTest : public DurabilityTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(SqlDeleteStopTest, StoppedAnywhereDeletesAllOfItsRecordsOrNone) {
  stop_ = GetParam();
  // The statement is one change of the table: a stop anywhere leaves either every "blue"
  // record or none of them, and a run to the end deletes them all.
  std::vector<int> blue;
  for (int i = 1; i <= kBaseRecords; ++i)
    if (Row(Id(i), i)[1].text == "blue") blue.push_back(i);
  ASSERT_GT(blue.size(), 10u);
  const std::vector<std::string> none_deleted = Without(kBase, {});
  const std::vector<std::string> all_deleted = Without(kBase, blue);
  bool saw_untouched = false;
  const int stops = SweepStops(
      [&](platform::Env* e, const std::string& folder) {
        sql::FolderTarget target(e, folder, collation::Collation::Binary());
        sql::SqlStatement st;
        return st.Prepare("DELETE FROM Items WHERE NAME = 'blue'").ok() &&
               st.Execute(target).ok();
      },
      [&](int n, const std::string& folder) {
        bool index_rejected = false;
        std::unique_ptr<Table> t = OpenChecked(folder, n, &index_rejected);
        ASSERT_TRUE(t);
        const std::vector<std::string> live = LiveIds(*t);
        if (n == 0) {
          EXPECT_EQ(live, all_deleted);
          return;
        }
        EXPECT_TRUE(live == none_deleted || live == all_deleted)
            << "stop " << n << ": part of the statement's deletions survived";
        if (live == none_deleted) saw_untouched = true;
      });
  EXPECT_GT(stops, 2);
  EXPECT_TRUE(saw_untouched);
}

INSTANTIATE_TEST_SUITE_P(SqlDelete, SqlDeleteStopTest, kAllStops,
                         [](const ::testing::TestParamInfo<Stop>& i) {
                           return std::string(StopName(i.param));
                         });

}  // namespace
}  // namespace inxbld::dbengine
