// Statements through the C API: the null-key delete of the rebuild with orders kept current,
// a full-text index statement, result cursors, and the errors the access objects look for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/client/engine_api.h"
#include "dbengine/client/engine_loader.h"
#include "dbengine/common/error_codes.h"

namespace inxbld::dbengine {
namespace {

using testing::EngineFolder;

// Runs once on the local engine and once through a database server (dbserver).
class StatementApiTest : public ::testing::TestWithParam<testing::EngineMode> {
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

  EngineFolder folder_{true, "", GetParam()};
  IxHandle c_ = 0, t_ = 0, st_ = 0;
};

TEST_P(StatementApiTest, NullKeyDeleteKeepsTheOrdersCurrent) {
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

// The key repair deletes the keyless records and reopens the table exclusively right away: the
// statement must have closed the tables it opened before AdsExecuteSQL returned.
TEST_P(StatementApiTest, TableCanBeOpenedExclusivelyRightAfterADelete) {
  ASSERT_EQ(api().AdsCloseTable(t_), 0u);
  ASSERT_EQ(Run("delete from Items where RECID is null  or RECID = ''"), 0u) << api().LastText();
  IxHandle other = folder_.Connect(), x = 0;
  ASSERT_EQ(api().AdsOpenTable90(other, "Items", nullptr, 3, 1, 1, 2, IX_OPEN_EXCLUSIVE, nullptr,
                                 &x),
            0u)
      << api().LastText();
  uint32_t n = 0;
  ASSERT_EQ(api().AdsGetRecordCount(x, 0, &n), 0u);
  EXPECT_EQ(n, 2u);
}

TEST_P(StatementApiTest, FullTextIndexStatementAndSelectCursor) {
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

// The RECIDs of the rows a CONTAINS query on NAME finds, in record order.
std::vector<std::string> Containing(const testing::EngineApi& api, IxHandle st,
                                    const std::string& words) {
  const std::string sql = "SELECT RECID FROM Items WHERE CONTAINS(NAME, '" + words + "')";
  IxHandle cursor = 0;
  std::vector<std::string> found;
  if (api.AdsPrepareSQL(st, sql.c_str()) != 0 || api.AdsExecuteSQL(st, &cursor) != 0)
    return {"<error " + api.LastText() + ">"};
  for (uint16_t eof = 0; api.AdsAtEOF(cursor, &eof) == 0 && !eof; api.AdsSkip(cursor, 1)) {
    char text[16];
    uint32_t len = sizeof text;
    api.AdsGetField(cursor, "RECID", text, &len, 0);
    found.push_back(text);
  }
  api.AdsCloseTable(cursor);
  return found;
}

// Records appended and deleted through the table calls, not by statements, keep the
// full-text index current: searches find the new words, lose the deleted ones, and the
// index verifies against the records.
TEST_P(StatementApiTest, TableCallsKeepTheFullTextIndexCurrent) {
  ASSERT_EQ(api().AdsCloseTable(t_), 0u);
  ASSERT_EQ(Run("CREATE INDEX NameFts ON Items ( NAME ) CONTENT "), 0u) << api().LastText();
  IxHandle t = 0;
  ASSERT_EQ(api().AdsOpenTable90(c_, "items", nullptr, 3, 1, 1, 2, 0, nullptr, &t), 0u);
  const char* row[] = {"C", "yellow banana and apple"};
  ASSERT_EQ(api().IxAppendRecord(t, 2, row, nullptr), 0u) << api().LastText();
  EXPECT_EQ(Containing(api(), st_, "banana"), std::vector<std::string>{"C"});

  // Delete the first record ("red apple") through the handle.
  ASSERT_EQ(api().AdsGotoBOF(t), 0u);
  ASSERT_EQ(api().AdsDeleteRecord(t), 0u) << api().LastText();
  EXPECT_EQ(api().AdsDeleteRecord(t), 0u);  // already deleted: nothing more happens
  EXPECT_EQ(Containing(api(), st_, "apple"), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(Containing(api(), st_, "red"), std::vector<std::string>{});
  uint32_t n = 0;
  ASSERT_EQ(api().AdsGetRecordCount(t, 0, &n), 0u);
  EXPECT_EQ(n, 4u);

  char report[512] = "";
  uint32_t len = sizeof report, problems = 9;
  ASSERT_EQ(api().IxVerifyTable(t, report, &len, &problems), 0u) << api().LastText();
  EXPECT_EQ(problems, 0u) << report;

  // Past the last record there is nothing to delete.
  ASSERT_EQ(api().AdsSkip(t, 10), 0u);
  EXPECT_EQ(api().AdsDeleteRecord(t), code::kNoCurrentRecord);
}

// The text of a field of the cursor's current row; "<null>" for null, "<rc N>" on an error.
std::string FieldText(const testing::EngineApi& api, IxHandle cursor, const char* field) {
  uint16_t is_null = 0;
  if (IxResult r = api.IxIsFieldNull(cursor, field, &is_null)) return "<rc " + std::to_string(r) + ">";
  if (is_null) return "<null>";
  char text[64];
  uint32_t len = sizeof text;
  if (IxResult r = api.AdsGetField(cursor, field, text, &len, 0))
    return "<rc " + std::to_string(r) + ">";
  return std::string(text, len);
}

TEST_P(StatementApiTest, SelectCursorReadsRowByRowThroughTheTableCalls) {
  IxHandle cursor = 0;
  ASSERT_EQ(Run("SELECT NAME, RECID FROM Items WHERE NAME <> 'no key' ORDER BY NAME DESC",
                &cursor),
            0u)
      << api().LastText();
  ASSERT_NE(cursor, 0u);
  uint16_t fields = 0;
  ASSERT_EQ(api().AdsGetNumFields(cursor, &fields), 0u);
  ASSERT_EQ(fields, 2u);
  char name[32];
  uint16_t name_len = sizeof name;
  ASSERT_EQ(api().AdsGetFieldName(cursor, 2, name, &name_len), 0u);
  EXPECT_STREQ(name, "RECID");
  uint16_t type = 0;
  uint32_t length = 0;
  ASSERT_EQ(api().AdsGetFieldType(cursor, "name", &type), 0u);
  ASSERT_EQ(api().AdsGetFieldLength(cursor, "NAME", &length), 0u);
  EXPECT_EQ(type, 4u);
  EXPECT_EQ(length, 40u);

  // Forward over every row, then back from EOF.
  std::vector<std::string> seen;
  ASSERT_EQ(api().AdsGotoBOF(cursor), 0u);
  for (uint16_t eof = 0; api().AdsAtEOF(cursor, &eof) == 0 && !eof;
       api().AdsSkip(cursor, 1))
    seen.push_back(FieldText(api(), cursor, "NAME") + "|" + FieldText(api(), cursor, "RECID"));
  EXPECT_EQ(seen, (std::vector<std::string>{"red apple|A", "green apple|B", "empty key|"}));
  EXPECT_EQ(FieldText(api(), cursor, "NAME"), "<rc " + std::to_string(code::kNoCurrentRecord) + ">");
  ASSERT_EQ(api().AdsSkip(cursor, -1), 0u);
  EXPECT_EQ(FieldText(api(), cursor, "RECID"), "");
  ASSERT_EQ(api().AdsSkip(cursor, -5), 0u);
  uint16_t bof = 0;
  ASSERT_EQ(api().AdsAtBOF(cursor, &bof), 0u);
  EXPECT_EQ(bof, 1u);
  EXPECT_EQ(FieldText(api(), cursor, "RECID"), "A");
  EXPECT_EQ(FieldText(api(), cursor, "NOPE"), "<rc " + std::to_string(code::kFieldNotFound) + ">");
  uint32_t n = 0;
  ASSERT_EQ(api().AdsGetRecordCount(cursor, 0, &n), 0u);
  EXPECT_EQ(n, 3u);

  // An empty result is at BOF and EOF at once.
  IxHandle empty = 0;
  ASSERT_EQ(Run("SELECT RECID FROM Items WHERE RECID = 'none'", &empty), 0u);
  uint16_t eof = 0;
  ASSERT_EQ(api().AdsAtEOF(empty, &eof), 0u);
  ASSERT_EQ(api().AdsAtBOF(empty, &bof), 0u);
  EXPECT_EQ(eof + bof, 2);

  // Closed by AdsCloseTable; the rest go with their statement.
  EXPECT_EQ(api().AdsCloseTable(cursor), 0u);
  EXPECT_NE(api().AdsAtEOF(cursor, &eof), 0u);
  ASSERT_EQ(api().AdsCloseSQLStatement(st_), 0u);
  EXPECT_NE(api().AdsAtEOF(empty, &eof), 0u);
}

TEST_P(StatementApiTest, ErrorsTheAccessObjectsLookFor) {
  IxHandle cursor = 0;
  EXPECT_EQ(api().AdsExecuteSQL(st_, &cursor), code::kNoPreparedStatement);  // nothing prepared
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

INSTANTIATE_TEST_SUITE_P(Engine, StatementApiTest,
                         ::testing::Values(testing::EngineMode::kLocal, testing::EngineMode::kRemote),
                         testing::ModeName);

}  // namespace
}  // namespace inxbld::dbengine
