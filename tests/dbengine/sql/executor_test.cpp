/*
 * Runs SQL text through SqlStatement's Prepare and then Execute against a MemoryTarget that starts
 * with a single four-row table, Items. Each test sends its statements through Run, which keeps the
 * LastResult for inspection and checks after every statement that no table was left open. The
 * Items rows are chosen so that a null key, an empty-text key and ordinary keys can be told apart.
 * The tests cover deletes, exclusive holds, mid-way failures, full-text and ordinary indexes,
 * selects, refused statements and table creation. Refused statements are matched either by engine
 * code or by the native number NativeErrorOf extracts from the status text.
 */
#include "dbengine/sql/executor.h"

#include <gtest/gtest.h>

#include "dbengine/common/error_codes.h"
#include "dbengine/sql/sql_error.h"
#include "dbengine/sql/statement.h"
#include "memory_target.h"

namespace inxbld::dbengine::sql {
namespace {

using testing::MemoryTarget;

class ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Rows in order: key "A1" apple, a null key ghost, an empty-text key blank, and "B2" pear. The
    // null and empty keys are deliberately different values.
    auto& t = target_.Add("Items.ADT", {{"RECID", FieldType::kCharacter, 10, 0},
                                         {"NAME", FieldType::kCharacter, 20, 0},
                                         {"NOTES", FieldType::kCharacter, 100, 0},
                                         {"QTY", FieldType::kNumeric, 6, 0}});
    // Keeps records and deleted in step, one deleted flag per record.
    auto row = [&](Value id, const char* name, const char* notes, double qty) {
      t.records.push_back({id, Value::Text(name), Value::Text(notes), Value::Number(qty)});
      t.deleted.push_back(false);
    };
    row(Value::Text("A1"), "apple", "a red apple from the orchard", 3);
    row(Value::Null(), "ghost", "no key at all", 1);
    row(Value::Text(""), "blank", "an empty key and a red cherry", 2);
    row(Value::Text("B2"), "pear", "green pear", 5);
  }

  // result_ is copied from LastResult whatever the status, and the open-table check runs even when
  // Prepare or Execute failed.
  EngineStatus Run(const std::string& text) {
    SqlStatement st;
    EngineStatus s = st.Prepare(text);
    if (s.ok()) s = st.Execute(target_);
    result_ = st.LastResult();
    EXPECT_EQ(target_.open_tables(), 0) << "tables left open by: " << text;
    return s;
  }

  std::vector<std::string> Column(size_t c) const {
    std::vector<std::string> out;
    for (const auto& row : result_.rows) out.push_back(testing::ShowValue(row[c]));
    return out;
  }

  MemoryTarget target_;
  ExecResult result_;
};

TEST_F(ExecutorTest, NullKeyCleanupStatementDeletesNullAndEmptyKeysOnly) {
  // Exactly as the cleanup writes it, two blanks between "null" and "or".
  ASSERT_TRUE(Run("delete from Items where RECID is null  or RECID = ''").ok());
  // Exactly ghost (null key) and blank (empty key) go, giving 2 affected rows. A delete reports
  // has_rows as false.
  EXPECT_EQ(result_.affected, 2);
  EXPECT_FALSE(result_.has_rows);
  // The lower-case name "items" with no ".ADT" still finds the Items table.
  ASSERT_TRUE(Run("SELECT RECID FROM items ORDER BY RECID").ok());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"A1", "B2"}));
  // A second run finds nothing left to delete.
  ASSERT_TRUE(Run("delete from Items where RECID is null  or RECID = ''").ok());
  EXPECT_EQ(result_.affected, 0);
}

TEST_F(ExecutorTest, DeleteRefusedWhileAnotherHolderHasTheTableExclusively) {
  // held_exclusively plays another holder of the table. The delete must fail with kTableInUse, and
  // all four rows are still there once the hold ends.
  target_.Find("Items")->held_exclusively = true;
  EngineStatus s = Run("delete from Items where RECID is null  or RECID = ''");
  EXPECT_EQ(s.code(), code::kTableInUse);
  target_.Find("Items")->held_exclusively = false;
  ASSERT_TRUE(Run("SELECT * FROM Items").ok());
  EXPECT_EQ(result_.rows.size(), 4u);
}

TEST_F(ExecutorTest, DeleteFailingPartWayReportsTheErrorAndClosesTheTable) {
  // The delete fails part-way with kIoError and affected -1. The three rows left show that the one
  // record removed before the failure stays removed.
  target_.Find("Items")->fail_delete_at = 2;
  EngineStatus s = Run("DELETE FROM Items");
  EXPECT_EQ(s.code(), code::kIoError);
  EXPECT_EQ(result_.affected, -1);
  ASSERT_TRUE(Run("SELECT * FROM Items").ok());
  EXPECT_EQ(result_.rows.size(), 3u);
}

TEST_F(ExecutorTest, FullTextIndexFromTheRebuildStatementsAndContains) {
  // No options, no noise-word part: "CONTENT" followed by two blanks.
  ASSERT_TRUE(Run("CREATE INDEX NotesFts ON Items ( NOTES ) CONTENT  ").ok());
  // CREATE INDEX reports affected as -1 rather than a row count.
  EXPECT_EQ(result_.affected, -1);
  ASSERT_TRUE(Run("SELECT NAME FROM Items WHERE CONTAINS(NOTES, 'RED') ORDER BY NAME").ok());
  // 'RED' matches "red" in the apple and blank notes, so CONTAINS ignores case here.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"apple", "blank"}));
  // A built-in noise word is skipped, the rest must all be there.
  ASSERT_TRUE(Run("SELECT NAME FROM Items WHERE CONTAINS(NOTES, 'the red cherry')").ok());
  // "the" is dropped as a noise word, so both "red" and "cherry" must appear; only blank's notes
  // have both.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"blank"}));
  // Only noise words: nothing to search for, nothing found.
  ASSERT_TRUE(Run("SELECT NAME FROM Items WHERE CONTAINS(NOTES, 'the')").ok());
  EXPECT_TRUE(result_.rows.empty());

  // Created again under the same name with a noise-word list: rebuilt, still one index.
  ASSERT_TRUE(Run("CREATE INDEX NotesFts ON Items ( NOTES ) CONTENT  'red green'").ok());
  // The second CREATE under the same name replaces the index rather than adding one. With "red" in
  // its noise list, 'red' now finds nothing while 'apple' still matches.
  EXPECT_EQ(target_.Find("Items")->fulltext.size(), 1u);
  ASSERT_TRUE(Run("SELECT NAME FROM Items WHERE CONTAINS(NOTES, 'red')").ok());
  EXPECT_TRUE(result_.rows.empty());
  ASSERT_TRUE(Run("SELECT NAME FROM Items WHERE CONTAINS(NOTES, 'apple')").ok());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"apple"}));
  // An empty problem list means every full-text entry agrees with the records.
  EXPECT_TRUE(target_.VerifyFullText("Items").empty());
}

TEST_F(ExecutorTest, FullTextIndexFollowsDeletesAndInserts) {
  // After ghost and blank are deleted and C3 is inserted with "Red wine", 'red' must find A1 and
  // C3. This shows the index follows both changes.
  ASSERT_TRUE(Run("CREATE INDEX NotesFts ON Items ( NOTES ) CONTENT ").ok());
  ASSERT_TRUE(Run("delete from Items where RECID is null  or RECID = ''").ok());
  ASSERT_TRUE(Run("INSERT INTO Items (RECID, NOTES) VALUES ('C3', 'Red wine')").ok());
  EXPECT_EQ(result_.affected, 1);
  ASSERT_TRUE(Run("SELECT RECID FROM Items WHERE CONTAINS(notes, 'red') ORDER BY RECID").ok());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"A1", "C3"}));
  EXPECT_TRUE(target_.VerifyFullText("Items").empty());
}

TEST_F(ExecutorTest, FullTextIndexErrors) {
  struct Case { const char* text; uint32_t native; };
  // Each refused statement returns kSqlError with its native number in the text.
  const Case cases[] = {
      {"CREATE INDEX F ON Items ( QTY ) CONTENT ", native::kNotCharacterColumn},
      {"CREATE INDEX F ON Items ( MISSING ) CONTENT ", native::kColumnNotFound},
      {"CREATE INDEX F ON Items ( NOTES ) CONTENT O1 ", native::kBadFullTextOption},
      {"SELECT * FROM Items WHERE CONTAINS(NAME, 'apple')", native::kNoFullTextIndex},
      {"CREATE INDEX F ON Nowhere ( NOTES ) CONTENT ", native::kTableNotFound},
  };
  for (const Case& c : cases) {
    EngineStatus s = Run(c.text);
    EXPECT_EQ(s.code(), code::kSqlError) << c.text;
    EXPECT_EQ(NativeErrorOf(s.text()), c.native) << c.text << "\n" << s.text();
  }
  // None of the failed statements leaves a full-text index behind.
  EXPECT_TRUE(target_.Find("Items")->fulltext.empty());
}

TEST_F(ExecutorTest, OrdinaryIndexCreatedOnceAndRebuiltUnderTheSameName) {
  // The second CREATE uses a different case and the "ITEMS.adt" table form, yet rebuilds the same
  // order. The result is one order with builds 2 whose options come from the second statement
  // only.
  ASSERT_TRUE(Run("CREATE UNIQUE INDEX PRIMARY ON Items ( RECID ) DESC").ok());
  ASSERT_TRUE(Run("create index primary on ITEMS.adt ( RECID;NAME )").ok());
  const auto& orders = target_.Find("Items")->orders;
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].builds, 2);
  EXPECT_EQ(orders[0].options, 2u);  // compound, neither unique nor descending any more
  ASSERT_TRUE(Run("CREATE UNIQUE INDEX U ON Items ( NAME ) DESC").ok());
  // A differently named index is added as a second order, at index 1.
  EXPECT_EQ(target_.Find("Items")->orders[1].options, 9u);
  // The expression goes to the key expression parser unchanged.
  EXPECT_EQ(Run("CREATE INDEX Bad ON Items ( NOSUCH + )").code(), code::kInvalidExpression);
  // "Items.primary" names the table and the index in one; once it is dropped, the ON form reports
  // kIndexNotFound.
  ASSERT_TRUE(Run("DROP INDEX Items.primary").ok());
  EXPECT_EQ(NativeErrorOf(Run("DROP INDEX primary ON Items").text()), native::kIndexNotFound);
}

TEST_F(ExecutorTest, SelectProjectsFiltersAndSortsStably) {
  // QTY >= 2 keeps apple (3), blank (2) and pear (5). NOT NAME = 'pear' removes pear, and DESC
  // puts apple before blank. For a select, affected equals the row count, 2.
  ASSERT_TRUE(Run("SELECT NAME, QTY FROM Items WHERE QTY >= 2 AND NOT NAME = 'pear' "
                  "ORDER BY QTY DESC").ok());
  EXPECT_TRUE(result_.has_rows);
  ASSERT_EQ(result_.columns.size(), 2u);
  EXPECT_EQ(result_.columns[1].name, "QTY");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"apple", "blank"}));
  EXPECT_EQ(result_.affected, 2);
  // Nulls sort first; the comparison with a null is unknown in both directions.
  ASSERT_TRUE(Run("SELECT NAME FROM Items ORDER BY RECID").ok());
  // The null key sorts first, then the empty text, then "A1" and "B2".
  EXPECT_EQ(Column(0), (std::vector<std::string>{"ghost", "blank", "apple", "pear"}));
  // ghost's null RECID makes both "<> 'A1'" and "NOT = 'A1'" unknown, so it is left out along with
  // apple.
  ASSERT_TRUE(Run("SELECT NAME FROM Items WHERE RECID <> 'A1' OR NOT RECID = 'A1'").ok());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"blank", "pear"}));
  ASSERT_TRUE(Run("SELECT NAME FROM Items WHERE QTY = 99").ok());
  // A select that matches nothing still reports has_rows, with an empty row list.
  EXPECT_TRUE(result_.has_rows);
  EXPECT_TRUE(result_.rows.empty());
}

TEST_F(ExecutorTest, ValueAndColumnErrors) {
  struct Case { const char* text; uint32_t native; };
  const Case cases[] = {
      {"SELECT NOPE FROM Items", native::kColumnNotFound},
      {"SELECT * FROM Items ORDER BY NOPE", native::kColumnNotFound},
      {"DELETE FROM Items WHERE QTY = 'three'", native::kTypeMismatch},
      {"DELETE FROM Items WHERE NAME = 3", native::kTypeMismatch},
      {"DELETE FROM Nowhere", native::kTableNotFound},
      {"INSERT INTO Items (RECID, RECID) VALUES ('a', 'b')", native::kDuplicateColumn},
      {"INSERT INTO Items (RECID) VALUES ('a', 'b')", native::kValueCount},
      {"INSERT INTO Items (RECID) VALUES ('longer than ten')", native::kValueTooLong},
      {"CREATE TABLE Items (A CHAR(1))", native::kTableExists},
      {"CREATE TABLE T2 (A CHAR(1), a INTEGER)", native::kDuplicateColumn},
      {"CREATE TABLE T2 (A CHAR(0))", native::kBadColumnType},
      {"CREATE TABLE T2 (A NUMERIC(3,2))", native::kBadColumnType},
  };
  // Only the native number is compared. The checks after the loop show that none of the refused
  // statements changed Items or created T2.
  for (const Case& c : cases) {
    EngineStatus s = Run(c.text);
    EXPECT_EQ(NativeErrorOf(s.text()), c.native) << c.text << "\n" << s.text();
  }
  ASSERT_TRUE(Run("SELECT * FROM Items").ok());
  EXPECT_EQ(result_.rows.size(), 4u);  // nothing was changed by the refused statements
  EXPECT_EQ(target_.Find("T2"), nullptr);
}

TEST_F(ExecutorTest, CreateTableThenInsertEveryKind) {
  ASSERT_TRUE(Run("CREATE TABLE People (ID INTEGER, NAME CICHAR(10), BORN DATE, OK LOGICAL, "
                  "W NUMERIC(5,1))").ok());
  // The full-row insert supplies one value of each declared type in column order.
  ASSERT_TRUE(Run("INSERT INTO People VALUES (1, 'Ann', '2001-02-28', TRUE, 7.5)").ok());
  ASSERT_TRUE(Run("INSERT INTO People (ID, NAME) VALUES (2, 'bob')").ok());
  // The date is refused because 2001 is not a leap year, so February has no 29th.
  EXPECT_EQ(NativeErrorOf(Run("INSERT INTO People (BORN) VALUES ('2001-02-29')").text()),
            native::kTypeMismatch);
  // The case-insensitive character type ignores ASCII case when comparing and sorting.
  ASSERT_TRUE(Run("SELECT ID, BORN, OK, W FROM People WHERE NAME = 'ANN'").ok());
  ASSERT_EQ(result_.rows.size(), 1u);
  EXPECT_EQ(testing::ShowValue(result_.rows[0][1]), "2001-02-28");
  EXPECT_EQ(testing::ShowValue(result_.rows[0][2]), "TRUE");
  EXPECT_EQ(testing::ShowValue(result_.rows[0][3]), "7.5");
  // The column-listed insert left BORN unset for bob, and the null test finds it null.
  ASSERT_TRUE(Run("SELECT NAME FROM People WHERE BORN IS NULL").ok());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"bob"}));
}

}  // namespace
}  // namespace inxbld::dbengine::sql
