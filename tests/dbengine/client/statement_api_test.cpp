// Statements through the C API: the null-key delete of the rebuild with orders kept current,
// a full-text index statement, result cursors, and the errors the access objects look for.
#include <gtest/gtest.h>

#include "dbengine/client/engine_api.h"
#include "dbengine/client/engine_loader.h"
#include "dbengine/engine_codes.h"

namespace inxbld::dbengine {
namespace {

using testing::EngineFolder;

class StatementApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = folder_.Connect();
    ASSERT_EQ(api().IxCreateTable(c_, "Items.ADT", "RECID:C:10,NAME:C:40", &t_), 0u);
    const char* rows[][2] = {{"A", "red apple"}, {nullptr, "no key"}, {"", "empty key"},
                             {"B", "green apple"}};
    for (auto& row : rows) ASSERT_EQ(api().IxAppendRecord(t_, 2, row, nullptr), 0u);
    IxHandle i = 0;
    ASSERT_EQ(api().AdsCreateIndex90(t_, nullptr, "BYNAME", "NAME", nullptr, nullptr, 2, 0,
                                     nullptr, &i),
              0u);
    ASSERT_EQ(api().AdsCreateSQLStatement(c_, &st_), 0u);
  }

  const testing::EngineApi& api() { return folder_.api(); }

  IxResult Run(const char* sql, IxHandle* cursor = nullptr) {
    IxResult r = api().AdsPrepareSQL(st_, sql);
    if (r != 0) return r;
    IxHandle dummy = 0;
    return api().AdsExecuteSQL(st_, cursor ? cursor : &dummy);
  }

  EngineFolder folder_;
  IxHandle c_ = 0, t_ = 0, st_ = 0;
};

TEST_F(StatementApiTest, NullKeyDeleteKeepsTheOrdersCurrent) {
  ASSERT_EQ(Run("delete from Items where RECID is null  or RECID = ''"), 0u) << api().LastText();
  uint32_t n = 0;
  ASSERT_EQ(api().AdsGetRecordCount(st_, 0, &n), 0u);
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(api().AdsGetRecordCount(t_, 0, &n), 0u);
  EXPECT_EQ(n, 2u);
  char report[512];
  uint32_t len = sizeof report, problems = 9;
  ASSERT_EQ(api().IxVerifyTable(t_, report, &len, &problems), 0u);
  EXPECT_EQ(problems, 0u) << report;
  // Now a unique order on RECID builds.
  IxHandle i = 0;
  EXPECT_EQ(api().AdsCreateIndex90(t_, nullptr, "PRIMARY", "RECID", nullptr, nullptr, 3, 0,
                                   nullptr, &i),
            0u)
      << api().LastText();
}

TEST_F(StatementApiTest, FullTextIndexStatementAndSelectCursor) {
  ASSERT_EQ(api().AdsCloseTable(t_), 0u);  // changing orders needs the table to itself
  ASSERT_EQ(Run("CREATE INDEX NameFts ON Items ( NAME ) CONTENT  "), 0u) << api().LastText();
  uint32_t n = 99;
  EXPECT_EQ(api().AdsGetRecordCount(st_, 0, &n), code::kNoRecordCount);
  IxHandle cursor = 0;
  ASSERT_EQ(Run("SELECT RECID FROM Items WHERE CONTAINS(NAME, 'apple')", &cursor), 0u)
      << api().LastText();
  ASSERT_NE(cursor, 0u);
  uint16_t kind = 0;
  ASSERT_EQ(api().AdsGetHandleType(cursor, &kind), 0u);
  EXPECT_EQ(kind, IX_HANDLE_CURSOR);
  ASSERT_EQ(api().AdsGetRecordCount(cursor, 0, &n), 0u);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(api().AdsCloseTable(cursor), 0u);

  // The table lists it beside its orders, and verify checks it.
  IxHandle t = 0;
  ASSERT_EQ(api().AdsOpenTable90(c_, "Items", nullptr, 3, 1, 1, 2, 0, nullptr, &t), 0u);
  char list[256];
  uint32_t len = sizeof list;
  ASSERT_EQ(api().IxGetFullTextIndexes(t, list, &len), 0u) << api().LastText();
  EXPECT_EQ(std::string(list).rfind("NameFts\tNAME\t", 0), 0u) << list;
  char report[256];
  uint32_t problems = 9;
  len = sizeof report;
  ASSERT_EQ(api().IxVerifyTable(t, report, &len, &problems), 0u) << api().LastText();
  EXPECT_EQ(problems, 0u) << report;
}

TEST_F(StatementApiTest, ErrorsTheAccessObjectsLookFor) {
  IxHandle cursor = 0;
  EXPECT_EQ(api().AdsExecuteSQL(st_, &cursor), code::kSqlParseError);  // nothing prepared
  EXPECT_EQ(Run("delete frm Items"), code::kSqlError);
  EXPECT_NE(api().LastText().find("NativeError = "), std::string::npos) << api().LastText();
  // A table held exclusively elsewhere refuses the statement.
  ASSERT_EQ(api().AdsCloseTable(t_), 0u);
  IxHandle other = folder_.Connect(), x = 0;
  ASSERT_EQ(api().AdsOpenTable90(other, "Items", nullptr, 3, 1, 1, 2, IX_OPEN_EXCLUSIVE, nullptr,
                                 &x),
            0u);
  EXPECT_EQ(Run("delete from Items where RECID = 'A'"), code::kTableInUse);
  // Parameters: named by AdsGetSQLStmtParams, emptied by AdsSetEmpty.
  char names[64];
  uint32_t len = sizeof names;
  ASSERT_EQ(api().AdsGetSQLStmtParams("delete from Items where RECID = :Key", names, &len), 0u);
  EXPECT_STREQ(names, "Key");
  ASSERT_EQ(api().AdsPrepareSQL(st_, "delete from Items where RECID = :Key"), 0u);
  EXPECT_EQ(api().AdsSetEmpty(st_, "Key"), 0u);
  EXPECT_EQ(api().AdsSetEmpty(st_, "Other"), code::kInvalidArgument);
}

}  // namespace
}  // namespace inxbld::dbengine
