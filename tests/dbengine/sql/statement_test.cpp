/*
 * Drives SqlStatement against an in-memory Items table holding three records: "A"/1, ""/0 and
 * "B"/2. Prepare parses the text and resets bindings, and Bind or SetEmpty set named parameters.
 * Execute runs the prepared statement on a target and leaves its outcome in LastResult. The last
 * test checks the accepted ranges of the option values.
 */
#include "dbengine/sql/statement.h"

#include <gtest/gtest.h>

#include "dbengine/common/error_codes.h"
#include "dbengine/sql/sql_error.h"
#include "memory_target.h"

namespace inxbld::dbengine::sql {
namespace {

class StatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& t = target_.Add("Items", {{"RECID", FieldType::kCharacter, 10, 0},
                                    {"QTY", FieldType::kInteger, 4, 0}});
    for (auto [id, q] : {std::pair<const char*, double>{"A", 1}, {"", 0}, {"B", 2}}) {
      t.records.push_back({Value::Text(id), Value::Number(q)});
      t.deleted.push_back(false);
    }
  }
  testing::MemoryTarget target_;
};

TEST_F(StatementTest, UnboundParameterIsTheEmptyValueOfItsColumn) {
  SqlStatement st;
  // Neither :id nor :n is bound before the first Execute.
  ASSERT_TRUE(st.Prepare("select RECID from Items where RECID = :id or QTY = :n").ok());
  ASSERT_EQ(st.Params().size(), 2u);
  ASSERT_TRUE(st.Execute(target_).ok());
  // :id empty matches the empty key, :n empty matches 0: the same one record.
  ASSERT_EQ(st.LastResult().rows.size(), 1u);
  EXPECT_EQ(st.LastResult().rows[0][0].text, "");

  // The name is matched without regard to letter case: "ID" binds :id.
  ASSERT_TRUE(st.Bind("ID", Value::Text("B")).ok());
  ASSERT_TRUE(st.Bind("n", Value::Number(1)).ok());
  ASSERT_TRUE(st.Execute(target_).ok());
  // "B" matches record 3 and QTY = 1 matches record 1, giving two rows.
  EXPECT_EQ(st.LastResult().rows.size(), 2u);

  ASSERT_TRUE(st.SetEmpty("id").ok());
  ASSERT_TRUE(st.Execute(target_).ok());
  EXPECT_EQ(st.LastResult().rows.size(), 2u);  // the empty key and QTY = 1
  // A name that no parameter in the statement carries is refused at Bind time.
  EXPECT_EQ(st.Bind("other", Value::Text("x")).code(), code::kInvalidArgument);
  // A bound value of the wrong kind is refused at the parameter's place.
  ASSERT_TRUE(st.Bind("n", Value::Text("x")).ok());
  EngineStatus s = st.Execute(target_);
  EXPECT_EQ(NativeErrorOf(s.text()), native::kTypeMismatch);
  // ":n" starts at offset 51 of the statement text, so its 1-based position is 52.
  EXPECT_NE(s.text().find("position 52:"), std::string::npos) << s.text();
  EXPECT_FALSE(st.LastResult().has_rows);
}

TEST_F(StatementTest, PrepareFailureLeavesTheStatementUnprepared) {
  SqlStatement st;
  ASSERT_TRUE(st.Prepare("delete from Items where RECID = ''").ok());
  // The second Prepare fails, so the earlier prepared DELETE must not survive it.
  EngineStatus s = st.Prepare("delete from Items where");
  EXPECT_EQ(s.code(), code::kSqlError);
  EXPECT_FALSE(st.Prepared());
  EXPECT_EQ(st.Text(), "delete from Items where");
  EngineStatus e = st.Execute(target_);
  EXPECT_EQ(e.code(), code::kNoPreparedStatement);
  EXPECT_NE(e.text().find("7209"), std::string::npos);
  // Record 2 (index 1), the one RECID = '' would have deleted, is still live, so Execute did not
  // run the earlier statement.
  EXPECT_EQ(target_.Find("Items")->records.size(), 3u);
  EXPECT_FALSE(target_.Find("Items")->deleted[1]);
}

TEST_F(StatementTest, ReExecutionRunsAgainAndPrepareDropsBindings) {
  SqlStatement st;
  ASSERT_TRUE(st.Prepare("delete from Items where RECID = :id").ok());
  ASSERT_TRUE(st.Bind("id", Value::Text("A")).ok());
  ASSERT_TRUE(st.Execute(target_).ok());
  EXPECT_EQ(st.LastResult().affected, 1);
  ASSERT_TRUE(st.Execute(target_).ok());
  // Record "A" is already deleted, so running the same bound statement again affects nothing.
  EXPECT_EQ(st.LastResult().affected, 0);
  ASSERT_TRUE(st.Prepare("delete from Items where RECID = :id").ok());
  ASSERT_TRUE(st.Execute(target_).ok());  // :id empty again
  // The new Prepare dropped the binding to "A", so :id is empty and deletes record 2.
  EXPECT_EQ(st.LastResult().affected, 1);
}

TEST(StatementOptionsTest, RangesOfTheCApiValues) {
  // Accepted values as tested: lock type 0 and 1, rights 1 and 2, and table type 3. Lock type 2,
  // rights 0 and table type 1 are refused.
  EXPECT_TRUE(CheckLockType(0).ok());
  EXPECT_TRUE(CheckLockType(1).ok());
  EXPECT_EQ(CheckLockType(2).code(), code::kInvalidArgument);
  EXPECT_TRUE(CheckRights(1).ok());
  EXPECT_TRUE(CheckRights(2).ok());
  EXPECT_EQ(CheckRights(0).code(), code::kInvalidArgument);
  EXPECT_TRUE(CheckTableType(3).ok());
  EXPECT_EQ(CheckTableType(1).code(), code::kInvalidArgument);
}

}  // namespace
}  // namespace inxbld::dbengine::sql
