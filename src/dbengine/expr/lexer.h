// Splits an expression text into tokens for the key and filter expression parsers.
// Internal to the expr library. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace inxbld::dbengine::expr {

enum class Tok {
  kEnd, kIdent, kNumber, kString, kLogical,  // kLogical: .T. / .F.
  kPlus, kMinus, kLParen, kRParen, kComma, kSemicolon,
  kEq, kNe, kLt, kGt, kLe, kGe,
};

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;    // identifier as written, string contents, number as written
  double number = 0;   // kNumber
  bool logical = false;  // kLogical
  size_t pos = 0;      // offset in the source text
};

// Tokenizes src; the last token is kEnd. On a bad character or an unterminated string returns
// false with *error saying what and where.
bool Tokenize(const std::string& src, std::vector<Token>* out, std::string* error);

// The expression as quoted in an error message: whole when short, else its start and "...",
// so that a hostile megabyte of input does not come back in every message.
std::string QuoteForMessage(const std::string& text);

}  // namespace inxbld::dbengine::expr
