/*
 * Turns statement text into tokens in one left-to-right pass, skipping blanks and comments and
 * stopping at the first error. Each branch chooses the token kind from the first character and
 * moves i past the token. Describe renders a token for error texts.
 */
#include "dbengine/sql/lexer.h"

#include <algorithm>
#include <cctype>

#include "dbengine/sql/sql_error.h"

namespace inxbld::dbengine::sql {
namespace {

bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool IsIdentPart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$'; }

// Longest number text accepted; longer digit runs cannot be exact and are refused.
constexpr size_t kMaxNumberLength = 40;

}  // namespace

EngineStatus Tokenize(const std::string& text, std::vector<Token>* out) {
  out->clear();
  const size_t n = text.size();
  size_t i = 0;
  // Positions past the end read as 0, which none of the tests below accept, so lookahead needs no
  // bounds check.
  auto at = [&](size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(text[k]) : 0; };
  auto push = [&](Tok kind, size_t start, size_t stop, std::string s) {
    // Offsets are stored 1-based, so a token starting at index 0 gets pos 1.
    out->push_back(Token{kind, std::move(s), start + 1, stop + 1});
  };
  while (i < n) {
    unsigned char c = at(i);
    if (std::isspace(c)) { ++i; continue; }
    // A lone '-' falls through to kMinus below. A "--" comment runs up to the newline, which the
    // next pass skips as a blank.
    if (c == '-' && at(i + 1) == '-') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && at(i + 1) == '*') {
      size_t close = text.find("*/", i + 2);
      if (close == std::string::npos) {
        return SqlError(native::kUnexpectedEnd, i + 1, "comment \"/*\" is not closed");
      }
      i = close + 2;
      continue;
    }
    const size_t start = i;
    if (IsIdentStart(c)) {
      while (i < n && IsIdentPart(at(i))) ++i;
      push(Tok::kIdent, start, i, text.substr(start, i - start));
      continue;
    }
    if (std::isdigit(c)) {
      while (i < n && std::isdigit(at(i))) ++i;
      // A fraction needs a digit after the dot, so "1." lexes as the number 1 followed by a dot.
      if (at(i) == '.' && std::isdigit(at(i + 1))) {
        ++i;
        while (i < n && std::isdigit(at(i))) ++i;
      }
      // A number that runs straight into a letter, '_' or '$' is refused (as in "12ab"), and so is
      // one longer than 40 characters. The error text quotes up to 40 characters, including the
      // offending one.
      if (IsIdentPart(at(i)) || i - start > kMaxNumberLength) {
        return SqlError(native::kBadNumber, start + 1,
                        "malformed number \"" + text.substr(start, std::min<size_t>(i - start + 1, 40)) + "\"");
      }
      push(Tok::kNumber, start, i, text.substr(start, i - start));
      continue;
    }
    if (c == '\'') {
      std::string s;
      ++i;
      for (;;) {
        if (i >= n) return SqlError(native::kUnterminatedString, start + 1, "string literal is not closed");
        if (text[i] == '\'') {
          // A doubled quote stands for one quote, so 'it''s' gives the text it's.
          if (at(i + 1) == '\'') { s.push_back('\''); i += 2; continue; }
          ++i;
          break;
        }
        s.push_back(text[i++]);
      }
      push(Tok::kString, start, i, std::move(s));
      continue;
    }
    if (c == '[' || c == '"') {
      const char close = c == '[' ? ']' : '"';
      // Quoted names have no escape: the first closing bracket or double quote ends them.
      size_t stop = text.find(close, i + 1);
      if (stop == std::string::npos) {
        return SqlError(native::kUnterminatedName, start + 1, "quoted name is not closed");
      }
      std::string name = text.substr(i + 1, stop - i - 1);
      if (name.empty()) return SqlError(native::kUnexpectedToken, start + 1, "empty quoted name");
      i = stop + 1;
      push(Tok::kQuotedIdent, start, i, std::move(name));
      continue;
    }
    if (c == ':') {
      ++i;
      if (!IsIdentStart(at(i))) {
        return SqlError(native::kBadCharacter, start + 1, "\":\" must be followed by a parameter name");
      }
      while (i < n && IsIdentPart(at(i))) ++i;
      // The parameter's token text leaves out the colon.
      push(Tok::kParam, start, i, text.substr(start + 1, i - start - 1));
      continue;
    }
    Tok kind;
    size_t len = 1;
    switch (c) {
      case '(': kind = Tok::kLParen; break;
      case ')': kind = Tok::kRParen; break;
      case ',': kind = Tok::kComma; break;
      case ';': kind = Tok::kSemicolon; break;
      case '.': kind = Tok::kDot; break;
      case '*': kind = Tok::kStar; break;
      case '-': kind = Tok::kMinus; break;
      case '=': kind = Tok::kEq; break;
      // A '/' reaches this point only when it does not start a comment.
      case '+': case '/': case '$': case '%': case '^': case '&': case '|':
        kind = Tok::kOperator; break;
      case '!':
        if (at(i + 1) != '=') {
          return SqlError(native::kBadCharacter, start + 1, "unexpected character \"!\"");
        }
        kind = Tok::kNe; len = 2; break;
      case '<':
        // "<>" and "!=" both produce kNe.
        if (at(i + 1) == '>') { kind = Tok::kNe; len = 2; }
        else if (at(i + 1) == '=') { kind = Tok::kLe; len = 2; }
        else kind = Tok::kLt;
        break;
      case '>':
        if (at(i + 1) == '=') { kind = Tok::kGe; len = 2; } else kind = Tok::kGt;
        break;
      default: {
        // Unprintable bytes are shown by their number.
        std::string shown = std::isprint(c) ? std::string(1, static_cast<char>(c))
                                            : "byte " + std::to_string(c);
        return SqlError(native::kBadCharacter, start + 1, "unexpected character \"" + shown + "\"");
      }
    }
    i += len;
    push(kind, start, i, text.substr(start, len));
  }
  // kEnd sits just past the last character, at text length + 1.
  out->push_back(Token{Tok::kEnd, "", n + 1, n + 1});
  return EngineStatus::Ok();
}

std::string Describe(const Token& t) {
  switch (t.kind) {
    case Tok::kEnd: return "end of statement";
    // Token texts are cut to 40 characters.
    case Tok::kString: return "string '" + t.text.substr(0, 40) + "'";
    case Tok::kParam: return "parameter :" + t.text;
    case Tok::kQuotedIdent: return "\"" + t.text.substr(0, 40) + "\"";
    default: return "\"" + t.text.substr(0, 40) + "\"";
  }
}

}  // namespace inxbld::dbengine::sql
