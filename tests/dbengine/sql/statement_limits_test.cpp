// Statements that would store what the files cannot hold, or change values without a word, are
// refused before anything is written: the table and index files stay byte-identical.
#include <gtest/gtest.h>

#include <string>

#include "dbengine/sql/folder_target.h"
#include "dbengine/sql/sql_error.h"
#include "dbengine/sql/statement.h"
#include "dbengine/table/table.h"
#include "support/test_env.h"
#include "support/temp_dir.h"

namespace inxbld::dbengine::sql {
namespace {

class StatementLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each statement goes through Run. The table and index files are then on disk before any case
    // captures their bytes.
    Ok("CREATE TABLE Items (NAME CHAR(20), NOTES CHAR(100), QTY INTEGER, PRICE NUMERIC(6,2))");
    Ok("INSERT INTO Items VALUES ('apple', 'a red apple', 5, 1.25)");
    Ok("CREATE INDEX NAME ON Items (NAME)");
    Ok("CREATE INDEX NotesFts ON Items (NOTES) CONTENT 'extra words'");
  }

  std::string Path(const std::string& file) const { return dir_.path() + "/" + file; }
  // Concatenates the table file and Items.Adi, so a single comparison notices a change to either
  // file.
  std::string Files() const {
    return inxbld::testing::ReadWholeFile(Path("Items.ADT")) + "|" +
           inxbld::testing::ReadWholeFile(Path("Items.Adi"));
  }
  EngineStatus Run(const std::string& text) {
    // A new FolderTarget is built for every statement, so each run opens the files from disk again
    // rather than from state kept by an earlier run.
    FolderTarget target(platform::Env::Default(), dir_.path(), collation::Collation::Binary());
    SqlStatement st;
    EngineStatus s = st.Prepare(text);
    if (s.ok()) s = st.Execute(target);
    // Records the result even when Prepare or Execute fails, so Rows and the tests see what the
    // last run left.
    last_ = st.LastResult();
    return s;
  }
  void Ok(const std::string& text) {
    EngineStatus s = Run(text);
    ASSERT_TRUE(s.ok()) << text.substr(0, 200) << "\n" << s.text().substr(0, 300);
  }
  std::vector<std::string> Rows(const std::string& select) {
    Ok(select);
    std::vector<std::string> out;
    for (const auto& row : last_.rows) {
      std::string line;
      // Nulls print as NULL, numbers through std::to_string of the double (so 5 prints as
      // "5.000000"), and everything else as its text. Each value ends with ';'.
      for (const Value& v : row) line += (v.IsNull() ? "NULL" : v.kind == Value::Kind::kNumber
                                                                    ? std::to_string(v.number)
                                                                    : v.text) + ";";
      out.push_back(line);
    }
    return out;
  }

  testing::TempDir dir_;
  ExecResult last_;
};

TEST_F(StatementLimitsTest, RefusedStatementsChangeNoFileAndSayWhy) {
  const std::string before = Files();
  // Taken before the refused statements, so the check after the loop shows they added no row ahead
  // of the original one.
  const std::string before_rows = Rows("SELECT * FROM Items")[0];
  const struct {
    const char* what;
    std::string sql;
    uint32_t native;
  } cases[] = {
      {"integer above 32 bits", "INSERT INTO Items VALUES ('x', '', 99999999999, 1)",
       native::kValueOutOfRange},
      {"integer below 32 bits", "INSERT INTO Items VALUES ('x', '', -2147483649, 1)",
       native::kValueOutOfRange},
      {"integer with a fraction", "INSERT INTO Items VALUES ('x', '', 1.5, 1)",
       native::kValueOutOfRange},
      {"numeric wider than its column", "INSERT INTO Items VALUES ('x', '', 1, 12345.5)",
       native::kValueOutOfRange},
      {"numeric with more decimals", "INSERT INTO Items VALUES ('x', '', 1, 1.255)",
       native::kValueOutOfRange},
      {"noise word longer than an index stores",
       "CREATE INDEX Fts2 ON Items (NOTES) CONTENT '" + std::string(70000, 'w') + "'",
       native::kBadFullTextValue},
      {"key expression nested 100,000 deep",
       "CREATE INDEX Deep ON Items (" + std::string(100000, '(') + "NAME" +
           std::string(100000, ')') + ")",
       0},
  };
  // A native code of 0 means only that the statement must fail. The byte comparison still proves
  // nothing was written.
  for (const auto& c : cases) {
    EngineStatus s = Run(c.sql);
    EXPECT_FALSE(s.ok()) << c.what;
    if (c.native != 0) {
      EXPECT_EQ(NativeErrorOf(s.text()), c.native) << c.what << ": " << s.text().substr(0, 300);
    }
    // Uses EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print the whole contents of
    // both files.
    EXPECT_TRUE(Files() == before) << c.what;
  }
  // The limits themselves still store.
  Ok("INSERT INTO Items VALUES ('max', '', 2147483647, 999.99)");
  // The bounds of both columns must store: 2147483647 and -2147483648 for the integer, and 999.99
  // and -99.99 for NUMERIC(6,2).
  Ok("INSERT INTO Items VALUES ('min', '', -2147483648, -99.99)");
  // Row 0 is still 'apple', so none of the refused inserts put a record ahead of it.
  EXPECT_EQ(Rows("SELECT * FROM Items")[0], before_rows);
  EXPECT_EQ(Rows("SELECT QTY FROM Items WHERE NAME = 'max'"),
            std::vector<std::string>{std::to_string(2147483647.0) + ";"});
}

TEST_F(StatementLimitsTest, TablesWithoutTheTableExtensionAreRefused) {
  const std::string before = Files();
  // "Other.Adi" has the index file's extension and "Items.TXT" only differs in case. Both must be
  // refused as table names.
  for (const char* name : {"Items.txt", "Items.adt2", "Other.Adi", "Items.TXT"}) {
    const std::string sql = std::string("CREATE TABLE \"") + name + "\" (A CHAR(5))";
    EXPECT_FALSE(Run(sql).ok()) << name;
    // Checks that no file was created, not just that an error came back.
    EXPECT_FALSE(platform::Env::Default()->FileExists(Path(name))) << name;
  }
  EXPECT_TRUE(Files() == before);
  // Any letter case of the extension is a table.
  Ok("CREATE TABLE \"Lower.adt\" (A CHAR(5))");
  Ok("INSERT INTO \"Lower.adt\" VALUES ('v')");
  EXPECT_EQ(Rows("SELECT A FROM \"Lower.adt\""), std::vector<std::string>{"v;"});
}

TEST(TableExtensionTest, OnlyAdtInAnyLetterCaseIsATableFileName) {
  const struct {
    const char* path;
    bool table;
  } cases[] = {
      {"Items.ADT", true},   {"/d/Items.adt", true},  {"d\\Items.aDt", true},
      {"Items.txt", false},  {"Items", false},        {".ADT", false},
      {"/d/.adt", false},    {"Items.ADT.bak", false}, {"ADT", false},
  };
  // Per these cases, only a final ".adt" in any letter case counts, with a non-empty name before
  // it. Either slash separates folders, so ".ADT" and "/d/.adt" are refused.
  for (const auto& c : cases) EXPECT_EQ(HasTableExtension(c.path), c.table) << c.path;
}

}  // namespace
}  // namespace inxbld::dbengine::sql
