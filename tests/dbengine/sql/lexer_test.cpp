/*
 * Tests Tokenize and the SQL error text. Each token carries a kind, a text and a 1-based position.
 * String text comes without its quotes and with doubled quotes collapsed. A parameter's text has
 * no colon, but its position is that of the colon. The end token sits one past the last character.
 * SqlError is checked for the code and text it produces, and NativeErrorOf for reading the native
 * number back.
 */
#include "dbengine/sql/lexer.h"

#include <gtest/gtest.h>

#include "dbengine/sql/sql_error.h"

namespace inxbld::dbengine::sql {
namespace {

TEST(LexerTest, TokensCarryKindTextAndPosition) {
  std::vector<Token> t;
  ASSERT_TRUE(Tokenize("a<>'x''y' :p1 <= >= != 3.25 [b c].*", &t).ok());
  struct Want { Tok kind; const char* text; size_t pos; };
  const Want want[] = {
      {Tok::kIdent, "a", 1},   {Tok::kNe, "<>", 2},    {Tok::kString, "x'y", 4},
      {Tok::kParam, "p1", 11}, {Tok::kLe, "<=", 15},   {Tok::kGe, ">=", 18},
      {Tok::kNe, "!=", 21},    {Tok::kNumber, "3.25", 24}, {Tok::kQuotedIdent, "b c", 29},
      {Tok::kDot, ".", 34},    {Tok::kStar, "*", 35},  {Tok::kEnd, "", 36},
  };
  ASSERT_EQ(t.size(), std::size(want));
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].kind, want[i].kind) << i;
    EXPECT_EQ(t[i].text, want[i].text) << i;
    EXPECT_EQ(t[i].pos, want[i].pos) << i;
  }
}

TEST(LexerTest, ADotAfterANumberIsNotAFraction) {
  std::vector<Token> t;
  // "1" is a number, then a separate dot, then the end token.
  ASSERT_TRUE(Tokenize("1.", &t).ok());
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].text, "1");
  EXPECT_EQ(t[1].kind, Tok::kDot);
}

TEST(LexerTest, BytesAboveAsciiAreRefusedInsideStatementsButKeptInStrings) {
  std::vector<Token> t;
  // Inside a string literal, bytes above 127 are kept as they are.
  ASSERT_TRUE(Tokenize("'\xE0\xE9'", &t).ok());
  EXPECT_EQ(t[0].text, "\xE0\xE9");
  EngineStatus s = Tokenize("a \xE0", &t);
  EXPECT_EQ(NativeErrorOf(s.text()), native::kBadCharacter);
  // Outside a string the byte is refused, and the message names it in decimal.
  EXPECT_NE(s.text().find("byte 224"), std::string::npos) << s.text();
}

TEST(SqlErrorTest, NativeNumberReadsBackAsTheAccessObjectsReadIt) {
  EngineStatus s = SqlError(2110, 7, "expected X");
  EXPECT_EQ(s.code(), 7200u);
  EXPECT_NE(s.text().find("ERROR 7200:"), std::string::npos);
  EXPECT_NE(s.text().find("NativeError = 2110;"), std::string::npos);
  EXPECT_EQ(NativeErrorOf(s.text()), 2110u);
  EXPECT_EQ(NativeErrorOf("error 7200: nativeerror = 12; x"), 12u);
  // NativeErrorOf needs the "ERROR 7200:" marker (in any letter case) and a closing semicolon. A
  // number too large for it reads as 0.
  EXPECT_EQ(NativeErrorOf("NativeError = 12; without the marker"), 0u);
  EXPECT_EQ(NativeErrorOf("ERROR 7200: NativeError = 12 no semicolon"), 0u);
  EXPECT_EQ(NativeErrorOf("ERROR 7200: NativeError = 99999999999;"), 0u);
}

}  // namespace
}  // namespace inxbld::dbengine::sql
