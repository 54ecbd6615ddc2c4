// Statements against real table and index files in a temporary folder.
#include "dbengine/sql/folder_target.h"

#include <gtest/gtest.h>

#include "dbengine/common/error_codes.h"
#include "dbengine/fulltext/fulltext_store.h"
#include "dbengine/sql/sql_error.h"
#include "dbengine/sql/statement.h"
#include "dbengine/table/table.h"
#include "support/test_env.h"
#include "support/temp_dir.h"

namespace inxbld::dbengine::sql {
namespace {

// Each test gets a fresh temporary folder with an Items table of three character fields. The table
// holds four records and two ordinary orders, all built through the same statements the tests
// themselves run.
class FolderTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table file is created directly. Rows and orders then go through Run, and each Run uses a
    // new FolderTarget, so SetUp already opens and closes the table once per statement.
    ASSERT_TRUE(TableFile::Create(env_, Path("Items.ADT"),
                                  {{"RECID", FieldType::kCharacter, 10, 0},
                                   {"NAME", FieldType::kCharacter, 20, 0},
                                   {"NOTES", FieldType::kCharacter, 100, 0}})
                    .ok());
    Ok("INSERT INTO Items VALUES ('A1', 'apple', 'a red apple from the orchard')");
    // The column list leaves RECID out, so this is the record "RECID is null" matches. The next
    // insert is the one "RECID = ''" matches, which makes two records for the cleanup DELETE.
    Ok("INSERT INTO Items (NAME, NOTES) VALUES ('ghost', 'no key at all')");
    Ok("INSERT INTO Items VALUES ('', 'blank', 'an empty key and a red cherry')");
    Ok("INSERT INTO Items VALUES ('B2', 'pear', 'green pear')");
    Ok("CREATE INDEX NAME ON Items ( NAME )");
    // The DESC on the RECID order is what DropIndexKeepsTheOtherOrders later finds as bit 8 of
    // that order's options.
    Ok("CREATE INDEX RECID ON Items ( RECID ) DESC");
  }

  std::string Path(const std::string& file) const { return dir_.path() + "/" + file; }

  // A new target per statement means nothing carries over between statements except the files
  // themselves. last_ is replaced even when Prepare or Execute fails.
  EngineStatus Run(const std::string& text, platform::Env* env = nullptr) {
    FolderTarget target(env ? env : env_, dir_.path(), coll_);
    SqlStatement st;
    EngineStatus s = st.Prepare(text);
    if (s.ok()) s = st.Execute(target);
    last_ = st.LastResult();
    return s;
  }
  // A fatal ASSERT inside a helper returns only from the helper, so the calling test goes on after
  // a failed statement.
  void Ok(const std::string& text) {
    EngineStatus s = Run(text);
    ASSERT_TRUE(s.ok()) << text << "\n" << s.text();
  }
  // Returns the first column in the order the rows come back, with NULL shown as the text "NULL".
  std::vector<std::string> Column0(const std::string& select) {
    Ok(select);
    std::vector<std::string> out;
    for (const auto& row : last_.rows) out.push_back(row[0].IsNull() ? "NULL" : row[0].text);
    return out;
  }
  // Opening exclusively also proves that no statement left the table open.
  std::vector<std::string> Verify() {
    Table::Options o;
    o.exclusive = true;
    o.collation = coll_;
    std::unique_ptr<Table> t;
    EngineStatus s = Table::Open(env_, Path("Items.ADT"), o, &t);
    EXPECT_TRUE(s.ok()) << s.text();
    std::vector<std::string> problems;
    // If opening fails, the table check is skipped, but the full-text check below still runs and
    // adds to the same list.
    if (t) {
      EXPECT_TRUE(t->Verify(&problems).ok());
    }
    // The table is closed before VerifyFullText is given the same path.
    t.reset();
    EXPECT_TRUE(VerifyFullText(env_, Path("Items.ADT"), coll_, &problems).ok());
    // Problems from both checks end up in one list; an empty list means the orders and the
    // full-text store agree with the records.
    return problems;
  }

  testing::TempDir dir_;
  platform::Env* env_ = platform::Env::Default();
  std::shared_ptr<const collation::Collation> coll_ = collation::Collation::Binary();
  // Result of the most recent Run, including a failed one.
  ExecResult last_;
};

TEST_F(FolderTargetTest, NullKeyCleanupOnRealTablesKeepsEveryOrderConsistent) {
  // The CONTENT index is created first, so the deletion must also take the removed records out of
  // the full-text store.
  Ok("CREATE INDEX NotesFts ON Items ( NOTES ) CONTENT  ");
  // Exactly as the cleanup writes it; the table is found whatever the letter case.
  Ok("delete from items where RECID is null  or RECID = ''");
  // The two records are "ghost" (null RECID) and "blank" (empty RECID).
  EXPECT_EQ(last_.affected, 2);
  EXPECT_EQ(Verify(), std::vector<std::string>{});
  // "ITEMS.adt" also finds Items.ADT; only A1 and B2 survive.
  EXPECT_EQ(Column0("SELECT RECID FROM ITEMS.adt ORDER BY RECID"),
            (std::vector<std::string>{"A1", "B2"}));
  // "blank" also mentioned "red", so a lone "apple" shows that its full-text entries were removed.
  EXPECT_EQ(Column0("SELECT NAME FROM Items WHERE CONTAINS(NOTES, 'red')"),
            (std::vector<std::string>{"apple"}));
  // Running the cleanup again finds nothing left to delete.
  Ok("delete from Items where RECID is null  or RECID = ''");
  EXPECT_EQ(last_.affected, 0);
}

TEST_F(FolderTargetTest, DeleteRefusedWhileAnotherHolderHasTheTableExclusively) {
  Table::Options o;
  o.exclusive = true;
  o.collation = coll_;
  std::unique_ptr<Table> holder;
  ASSERT_TRUE(Table::Open(env_, Path("Items.ADT"), o, &holder).ok());
  // The statement is refused with kTableInUse while another holder has the table open exclusively.
  EXPECT_EQ(Run("delete from Items where RECID is null  or RECID = ''").code(), code::kTableInUse);
  holder.reset();
  // Once the holder lets go, all four records are still there, so the refused statement changed
  // nothing.
  EXPECT_EQ(Column0("SELECT NAME FROM Items").size(), 4u);
}

TEST_F(FolderTargetTest, FullTextIndexCreatedTwiceIsOneIndexAndPersists) {
  Ok("CREATE INDEX NotesFts ON Items ( NOTES ) CONTENT  ");
  // Same name with 'green' as its noise list. LoadStore below shows the second definition replaced
  // the first rather than adding a second index.
  Ok("CREATE INDEX NotesFts ON Items ( NOTES ) CONTENT  'green'");
  std::vector<fulltext::NamedIndex> stored;
  ASSERT_TRUE(fulltext::LoadStore(env_, Path("Items.ADT"), coll_, &stored).ok());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "NotesFts");
  // A new target (a later statement) reads it back; noise words stay out.
  EXPECT_EQ(Column0("SELECT NAME FROM Items WHERE CONTAINS(NOTES, 'the red cherry')"),
            (std::vector<std::string>{"blank"}));
  // "green" is now a noise word, so the pear is not found.
  EXPECT_TRUE(Column0("SELECT NAME FROM Items WHERE CONTAINS(NOTES, 'green')").empty());
  Ok("INSERT INTO Items VALUES ('C3', 'wine', 'Red wine')");
  // The new record is indexed on insert. 'RED' matches both "red" and "Red", and the empty RECID
  // sorts before "A1".
  EXPECT_EQ(Column0("SELECT RECID FROM Items WHERE CONTAINS(NOTES, 'RED') ORDER BY RECID"),
            (std::vector<std::string>{"", "A1", "C3"}));
  EXPECT_EQ(Verify(), std::vector<std::string>{});
  Ok("DROP INDEX Items.NotesFts");
  // Dropping the only full-text index removes its file. A later CONTAINS then fails with
  // kNoFullTextIndex instead of scanning.
  EXPECT_FALSE(env_->FileExists(Path("Items.Ftx")));
  EXPECT_EQ(NativeErrorOf(Run("SELECT * FROM Items WHERE CONTAINS(NOTES, 'red')").text()),
            native::kNoFullTextIndex);
}

TEST_F(FolderTargetTest, DropIndexKeepsTheOtherOrders) {
  Ok("DROP INDEX NAME ON Items");
  Table::Options o;
  o.collation = coll_;
  std::unique_ptr<Table> t;
  ASSERT_TRUE(Table::Open(env_, Path("Items.ADT"), o, &t).ok());
  // Only the RECID order survives, and it keeps its DESC option bit.
  ASSERT_EQ(t->Orders().size(), 1u);
  EXPECT_EQ(t->Orders()[0].name, "RECID");
  EXPECT_EQ(t->Orders()[0].options & 8u, 8u);
  t.reset();
  EXPECT_EQ(Verify(), std::vector<std::string>{});
  // A second drop of the same name reports kIndexNotFound.
  EXPECT_EQ(NativeErrorOf(Run("DROP INDEX NAME ON Items").text()), native::kIndexNotFound);
}

TEST_F(FolderTargetTest, NamesAndCreation) {
  EXPECT_EQ(NativeErrorOf(Run("DELETE FROM Missing").text()), native::kTableNotFound);
  // "items" collides with Items, so existence is checked without regard to letter case.
  EXPECT_EQ(NativeErrorOf(Run("CREATE TABLE items (A CHAR(2))").text()), native::kTableExists);
  Ok("CREATE TABLE Extra (A CHAR(2), N NUMERIC(4,1))");
  EXPECT_TRUE(env_->FileExists(Path("Extra.ADT")));
  Ok("INSERT INTO extra VALUES ('x', 12.5)");
  Ok("SELECT N FROM Extra WHERE A = 'x'");
  ASSERT_EQ(last_.rows.size(), 1u);
  // The NUMERIC(4,1) value reads back as 12.5.
  EXPECT_EQ(last_.rows[0][0].number, 12.5);
}

// Runs the null-key DELETE on a fresh copy of the folder with every write failing from the
// n-th on, as if the process stopped there, for every n the deletion reaches. check is called
// for each stopping point with the copy's folder.
void ForEachStoppingPoint(const std::string& folder,
                          const std::shared_ptr<const collation::Collation>& coll,
                          const std::function<void(int n, const std::string& copy)>& check) {
  testing::TempDir scratch;
  int stopped = 0;
  for (int n = 1; n < 200; ++n) {
    // Every round starts from an untouched copy of the folder, so each stopping point sees the
    // same starting files.
    std::filesystem::remove_all(scratch.path());
    std::filesystem::copy(folder, scratch.path());
    platform::TestEnv faulty;
    faulty.InjectFault({platform::TestEnv::Op::kWrite, n, platform::kErrorAccessDenied, true, ""});
    EngineStatus s;
    {
      FolderTarget target(&faulty, scratch.path(), coll);
      SqlStatement st;
      ASSERT_TRUE(st.Prepare("delete from Items where RECID is null  or RECID = ''").ok());
      s = st.Execute(target);
    }
    if (s.ok()) break;  // the deletion needs fewer than n writes: every point was covered
    ++stopped;
    check(n, scratch.path());
  }
  // At least three stopping points must have failed, so check has run on several partial states.
  EXPECT_GT(stopped, 2);
}

TEST_F(FolderTargetTest, DeletionStoppedAtAnyWriteLeavesATableThatOpensAndSearchesLiveRecords) {
  // With a CONTENT index, the deletion also writes the full-text store, which adds stopping points
  // inside it.
  Ok("CREATE INDEX NotesFts ON Items ( NOTES ) CONTENT ");
  ForEachStoppingPoint(dir_.path(), coll_, [&](int n, const std::string& copy) {
    Table::Options o;
    o.collation = coll_;
    std::unique_ptr<Table> t;
    // The copy is reopened with the real environment, not the faulty one.
    EngineStatus opened = Table::Open(env_, copy + "/Items.ADT", o, &t);
    ASSERT_TRUE(opened.ok()) << "stop at write " << n << ": " << opened.text();
    t.reset();
    FolderTarget target(env_, copy, coll_);
    SqlStatement st;
    ASSERT_TRUE(st.Prepare("SELECT RECID FROM Items WHERE CONTAINS(NOTES, 'red')").ok());
    ASSERT_TRUE(st.Execute(target).ok()) << "stop at write " << n;
    // Every hit must come back with a RECID.
    for (const auto& row : st.LastResult().rows) EXPECT_FALSE(row[0].IsNull()) << n;
    // Building the full-text index again (as every rebuild does) leaves it exact.
    ASSERT_TRUE(st.Prepare("CREATE INDEX NotesFts ON Items ( NOTES ) CONTENT ").ok());
    ASSERT_TRUE(st.Execute(target).ok());
    std::vector<std::string> problems;
    ASSERT_TRUE(VerifyFullText(env_, copy + "/Items.ADT", coll_, &problems).ok());
    EXPECT_EQ(problems, std::vector<std::string>{}) << "stop at write " << n;
  });
}

// Each deletion is all or nothing (the table's rollback journal): a stop inside it leaves
// orders that hold exactly the keys of the live records.
TEST_F(FolderTargetTest, DeletionStoppedAtAnyWriteLeavesOrdersThatVerify) {
  // SetUp creates no full-text index, so only the orders are checked here.
  ForEachStoppingPoint(dir_.path(), coll_, [&](int n, const std::string& copy) {
    Table::Options o;
    o.collation = coll_;
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::Open(env_, copy + "/Items.ADT", o, &t).ok());
    std::vector<std::string> problems;
    ASSERT_TRUE(t->Verify(&problems).ok());
    EXPECT_EQ(problems, std::vector<std::string>{}) << "stop at write " << n;
  });
}

}  // namespace
}  // namespace inxbld::dbengine::sql
