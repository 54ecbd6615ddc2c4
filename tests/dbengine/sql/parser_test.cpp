/*
 * Tests Parse on the statement subset. Accepted texts are compared against the tree as
 * testing::Print writes it. Refused texts must give kSqlError with the expected native number and
 * a "position N:" in the message. Separate tests check that parameters are listed once, by first
 * appearance, and that deep nesting is refused with kTooDeep instead of recursing without bound.
 */
#include "dbengine/sql/parser.h"

#include <gtest/gtest.h>

#include "ast_printer.h"
#include "dbengine/sql/sql_error.h"

namespace inxbld::dbengine::sql {
namespace {

struct GoodCase {
  const char* text;
  const char* printed;
};

// In the printed form, operators come first, and a comparison with the literal on the left is
// turned round: "5 < a" prints as "> a 5". AND binds tighter than OR.
TEST(ParserTest, ParsesEveryStatementOfTheSubset) {
  // A bare CONTENT gets min=3 max=30 add. In "DROP INDEX Items.ADT.Name", only the last dotted
  // part is the index. "contains" still works as a plain column name, and comments are dropped
  // before parsing.
  const GoodCase cases[] = {
      // The null-key cleanup, with its two blanks between "null" and "or".
      {"delete from Items where RECID is null  or RECID = ''",
       "DELETE Items WHERE (OR (NULL RECID) (= RECID ''))"},
      {"DELETE FROM Items", "DELETE Items"},
      {"DELETE FROM Items.ADT WHERE NOT (A = 1 OR B <> 'x') AND C IS NOT NULL;",
       "DELETE Items.ADT WHERE (AND (NOT (OR (= A 1) (<> B 'x'))) (NOTNULL C))"},
      {"delete from t where a = 1 or b = 2 and c = 3",
       "DELETE t WHERE (OR (= a 1) (AND (= b 2) (= c 3)))"},
      {"delete from t where 5 < a and 'q' >= b and -2.5 != c",
       "DELETE t WHERE (AND (AND (> a 5) (<= b 'q')) (<> c -2.5))"},
      {"delete from t where a = 'it''s'", "DELETE t WHERE (= a 'it's')"},
      {"delete from t where a = :Key and b = TRUE and c = NULL",
       "DELETE t WHERE (AND (AND (= a :Key) (= b TRUE)) (= c NULL))"},
      // Full-text creation as the rebuild writes it: no options, one trailing blank.
      {"CREATE INDEX IdxB ON X ( F2 ) CONTENT  ",
       "CREATE INDEX IdxB ON X [F2] CONTENT min=3 max=30 add"},
      {"CREATE INDEX IdxA ON X ( F1 ) CONTENT MIN_WORD_LENGTH=2 'the an'",
       "CREATE INDEX IdxA ON X [F1] CONTENT min=2 max=30 add 'the an'"},
      {"create index i on x (f) content noise=replace max_word_length=10 min_word_length=4 ''",
       "CREATE INDEX i ON x [f] CONTENT min=4 max=10 replace ''"},
      {"CREATE UNIQUE INDEX PRIMARY ON Items ( RECID ) DESC",
       "CREATE UNIQUE INDEX PRIMARY ON Items [RECID] DESC"},
      {"CREATE INDEX k ON t ( UPPER(NAME) + DTOS(D) ; RECID )",
       "CREATE INDEX k ON t [UPPER(NAME) + DTOS(D) ; RECID]"},
      {"CREATE TABLE Items ( RECID CHAR(10), Memo cichar(200), N NUMERIC(8,2), I INTEGER, "
       "D DATE, L LOGICAL )",
       "CREATE TABLE Items RECID CHAR(10) Memo CICHAR(200) N NUMERIC(8,2) I INTEGER D DATE "
       "L LOGICAL"},
      {"DROP INDEX Items.Name", "DROP INDEX Name ON Items"},
      {"DROP INDEX Items.ADT.Name", "DROP INDEX Name ON Items.ADT"},
      {"drop index Name on Items", "DROP INDEX Name ON Items"},
      {"INSERT INTO t VALUES ('a', 1, NULL, :p)", "INSERT t VALUES 'a' 1 NULL :p"},
      {"INSERT INTO t (b, a) VALUES (-3, 'x')", "INSERT t b a VALUES -3 'x'"},
      {"SELECT * FROM t", "SELECT * FROM t"},
      {"select a, [b c], \"d\" from t where contains(Notes, 'red apple') order by a desc, b asc",
       "SELECT a b c d FROM t WHERE (CONTAINS Notes 'red apple') ORDER a DESC ORDER b"},
      {"-- comment\nSELECT /* inline */ a FROM t", "SELECT a FROM t"},
      {"SELECT contains FROM t WHERE contains = 1", "SELECT contains FROM t WHERE (= contains 1)"},
  };
  for (const GoodCase& c : cases) {
    Statement st;
    std::vector<ParamInfo> params;
    EngineStatus s = Parse(c.text, &st, &params);
    ASSERT_TRUE(s.ok()) << c.text << "\n" << s.text();
    // The printed tree must match exactly, blanks included.
    EXPECT_EQ(testing::Print(st), c.printed) << c.text;
  }
}

struct BadCase {
  const char* text;
  uint32_t native;
  // Reported positions are 1-based, and an error at the end of input points one past the last
  // character: "DELETE FROM" has 11 characters, so 12.
  size_t pos;
};

TEST(ParserTest, RefusesWithNativeNumberAndPosition) {
  // An empty statement (also one holding only a comment) reports position 0. In "a = 1 + 2" the
  // '+' at 27 is trailing text, since WHERE operands take no arithmetic.
  const BadCase cases[] = {
      {"", native::kEmptyStatement, 0},
      {"  -- only a comment", native::kEmptyStatement, 0},
      {"UPDATE t SET a = 1", native::kUnsupportedStatement, 1},
      {"DELETE Items", native::kUnexpectedToken, 8},
      {"DELETE FROM", native::kUnexpectedEnd, 12},
      {"DELETE FROM t WHERE", native::kUnexpectedEnd, 20},
      {"DELETE FROM t WHERE a =", native::kUnexpectedEnd, 24},
      {"DELETE FROM t WHERE a IS 'x'", native::kUnexpectedToken, 26},
      {"DELETE FROM t WHERE (a = 1", native::kUnexpectedEnd, 27},
      {"DELETE FROM t WHERE a = 1 extra", native::kTrailingText, 27},
      {"DELETE FROM t; DELETE FROM u", native::kTrailingText, 16},
      {"DELETE FROM t WHERE a = 'open", native::kUnterminatedString, 25},
      {"DELETE FROM t WHERE a = 12ab", native::kBadNumber, 25},
      {"DELETE FROM t WHERE a = #", native::kBadCharacter, 25},
      {"DELETE FROM t WHERE a ! 1", native::kBadCharacter, 23},
      {"DELETE FROM t WHERE a = : x", native::kBadCharacter, 25},
      {"SELECT [a FROM t", native::kUnterminatedName, 8},
      {"SELECT a FROM t /* never closed", native::kUnexpectedEnd, 17},
      {"CREATE INDEX i ON t ()", native::kUnexpectedToken, 22},
      {"CREATE INDEX i ON t ( a", native::kUnexpectedEnd, 24},
      {"CREATE INDEX i ON t ( a ) CONTENT O1", native::kBadFullTextOption, 35},
      {"CREATE INDEX i ON t ( a ) CONTENT MIN_WORD_LENGTH=0", native::kBadFullTextValue, 35},
      {"CREATE INDEX i ON t ( a ) CONTENT MIN_WORD_LENGTH", native::kBadFullTextValue, 35},
      {"CREATE INDEX i ON t ( a ) CONTENT NOISE=SOME", native::kBadFullTextValue, 35},
      {"CREATE INDEX i ON t ( a ) CONTENT MIN_WORD_LENGTH=9 MAX_WORD_LENGTH=4",
       native::kBadFullTextValue, 35},
      {"CREATE INDEX i ON t ( a ) CONTENT 'x' 'y'", native::kTrailingText, 39},
      {"CREATE UNIQUE INDEX i ON t ( a ) CONTENT", native::kUnexpectedToken, 34},
      {"CREATE TABLE t ( a VARCHAR(3) )", native::kBadColumnType, 20},
      {"CREATE TABLE t ( a CHAR(70000) )", native::kBadColumnType, 25},
      {"CREATE TABLE t ( a CHAR )", native::kUnexpectedToken, 25},
      {"CREATE TABLE t ( )", native::kUnexpectedToken, 18},
      {"DROP INDEX t", native::kUnexpectedEnd, 13},
      {"INSERT INTO t VALUES (a)", native::kUnexpectedToken, 23},
      {"INSERT INTO t (a VALUES (1)", native::kUnexpectedToken, 18},
      {"SELECT FROM t", native::kUnexpectedToken, 13},
      {"SELECT a FROM t ORDER a", native::kUnexpectedToken, 23},
      {"SELECT a FROM t WHERE CONTAINS(a, b)", native::kUnexpectedToken, 35},
      // Expression operators belong to index expressions only.
      {"DELETE FROM t WHERE a = 1 + 2", native::kTrailingText, 27},
      {"SELECT a + b FROM t", native::kUnexpectedToken, 10},
  };
  for (const BadCase& c : cases) {
    Statement st;
    std::vector<ParamInfo> params;
    EngineStatus s = Parse(c.text, &st, &params);
    ASSERT_FALSE(s.ok()) << c.text;
    // Every refusal carries the same engine code; the native number is what tells them apart.
    EXPECT_EQ(s.code(), code::kSqlError) << c.text;
    EXPECT_EQ(NativeErrorOf(s.text()), c.native) << c.text << "\n" << s.text();
    EXPECT_NE(s.text().find("position " + std::to_string(c.pos) + ":"), std::string::npos)
        << c.text << "\n" << s.text();
  }
}

TEST(ParserTest, ListsParametersOnceInOrderOfAppearance) {
  Statement st;
  std::vector<ParamInfo> params;
  ASSERT_TRUE(Parse("delete from t where a = :First or b = :second and c = :FIRST", &st, &params).ok());
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].name, "First");
  // ":FIRST" matches ":First", and the spelling and position of the first appearance are kept; 25
  // is the colon of ":First".
  EXPECT_EQ(params[0].pos, 25u);
  EXPECT_EQ(params[1].name, "second");
}

TEST(ParserTest, BoundsNestingSoNoInputExhaustsTheStack) {
  Statement st;
  std::vector<ParamInfo> params;
  // Parentheses, stacked NOTs and a long AND chain each count toward the same depth limit.
  std::string deep = "delete from t where " + std::string(100000, '(') + "a = 1";
  EngineStatus s = Parse(deep, &st, &params);
  EXPECT_EQ(NativeErrorOf(s.text()), native::kTooDeep);
  std::string nots = "delete from t where ";
  for (int i = 0; i < 50000; ++i) nots += "not ";
  EXPECT_EQ(NativeErrorOf(Parse(nots + "a = 1", &st, &params).text()), native::kTooDeep);
  std::string chain = "delete from t where a = 1";
  for (int i = 0; i < 5000; ++i) chain += " and a = 1";
  EXPECT_EQ(NativeErrorOf(Parse(chain, &st, &params).text()), native::kTooDeep);
  // Within the limits the same shapes parse.
  std::string fine = "delete from t where " + std::string(kMaxPredicateDepth, '(') + "a = 1" +
                     std::string(kMaxPredicateDepth, ')');
  // Parse runs a second time only to show its message if the first call failed.
  EXPECT_TRUE(Parse(fine, &st, &params).ok()) << Parse(fine, &st, &params).text();
}

}  // namespace
}  // namespace inxbld::dbengine::sql
