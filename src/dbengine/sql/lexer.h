// Splits a statement text into tokens. Keywords are not told apart here: they arrive as
// identifiers and the parser compares them without regard to letter case.
//
// Tokens: identifiers (letter or "_" first, then letters, digits, "_", "$"; or quoted as
// [name] or "name"), numbers (digits with an optional fraction), string literals in single
// quotes ('' stands for one quote), parameters (":" and a name), the punctuation
// ( ) , ; . * and the comparisons = <> != < <= > >=, and the operators + / $ % ^ & | that only
// index expressions use. Blanks, line breaks, "-- ..." to the end
// of the line and "/* ... */" separate tokens.
//
// Promises: the last token is kEnd; every token carries the 1-based offset of its first
// character. Never reads past the text; no recursion. Pure function; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dbengine/common/engine_status.h"

namespace inxbld::dbengine::sql {

enum class Tok {
  kEnd, kIdent, kQuotedIdent, kNumber, kString, kParam,
  kLParen, kRParen, kComma, kSemicolon, kDot, kStar, kMinus,
  kEq, kNe, kLt, kLe, kGt, kGe,
  kOperator,  // + / $ % ^ & | : only meaningful inside an index expression
};

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;  // identifier or parameter name as written, string contents, number text
  size_t pos = 0;    // 1-based offset of the first character; text length + 1 for kEnd
  size_t end = 0;    // 1-based offset just past the token
};

// Tokenizes text into *out. On failure: a 7200 error (native 2101..2104) at the offending
// character, *out unspecified.
EngineStatus Tokenize(const std::string& text, std::vector<Token>* out);

// Describes a token for error texts: "end of statement", or the token in quotes.
std::string Describe(const Token& t);

}  // namespace inxbld::dbengine::sql
