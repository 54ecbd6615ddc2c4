/*
 * Turns expression text into a flat list of tokens that ends in kEnd, and formats expression text
 * for error messages. Tokenize scans left to right and skips whitespace. The first character picks
 * the token kind: identifier, number, logical literal, quoted text, or a one- or two-character
 * operator. The first malformed token stops the scan with a message that gives its 1-based
 * position.
 */
#include "dbengine/expr/lexer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace inxbld::dbengine::expr {

std::string QuoteForMessage(const std::string& text) {
  // Texts of up to 200 bytes are quoted whole; longer ones show their first 200 bytes, then "...",
  // then the total size, e.g. a 5000-byte text ends in ...\" (5000 bytes).
  constexpr size_t kShown = 200;
  if (text.size() <= kShown) return "\"" + text + "\"";
  return "\"" + text.substr(0, kShown) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

bool Tokenize(const std::string& src, std::vector<Token>* out, std::string* error) {
  out->clear();
  size_t i = 0;
  const size_t n = src.size();
  auto is_ident_start = [](unsigned char c) { return std::isalpha(c) || c == '_'; };
  auto is_ident = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
  while (true) {
    while (i < n && std::isspace(static_cast<unsigned char>(src[i]))) ++i;
    Token t;
    // Positions are 0-based offsets and messages add 1; the final kEnd token gets the length of
    // the text as its position.
    t.pos = i;
    if (i >= n) {
      out->push_back(t);
      return true;
    }
    const unsigned char c = static_cast<unsigned char>(src[i]);
    if (is_ident_start(c)) {
      size_t j = i;
      while (j < n && is_ident(static_cast<unsigned char>(src[j]))) ++j;
      t.kind = Tok::kIdent;
      t.text = src.substr(i, j - i);
      i = j;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit((unsigned char)src[i + 1]))) {
      size_t j = i;
      while (j < n && (std::isdigit(static_cast<unsigned char>(src[j])) || src[j] == '.')) ++j;
      t.kind = Tok::kNumber;
      t.text = src.substr(i, j - i);
      char* end = nullptr;
      t.number = std::strtod(t.text.c_str(), &end);
      if (end != t.text.c_str() + t.text.size()) {
        *error = "bad number \"" + t.text + "\" at position " + std::to_string(i + 1);
        return false;
      }
      i = j;
    } else if (c == '.' && i + 2 < n && src[i + 2] == '.' &&
               std::strchr("TtFfYyNn", src[i + 1]) != nullptr) {
      t.kind = Tok::kLogical;
      t.logical = std::strchr("TtYy", src[i + 1]) != nullptr;
      t.text = src.substr(i, 3);
      i += 3;
    } else if (c == '\'' || c == '"') {
      // Text ends at the next quote of the same kind and has no escapes, so 'say "hi"' keeps the
      // double quotes as ordinary characters.
      const size_t close = src.find(static_cast<char>(c), i + 1);
      if (close == std::string::npos) {
        *error = "unterminated text at position " + std::to_string(i + 1);
        return false;
      }
      t.kind = Tok::kString;
      t.text = src.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      const char d = i + 1 < n ? src[i + 1] : '\0';
      size_t len = 1;
      switch (c) {
        case '+': t.kind = Tok::kPlus; break;
        case '-': t.kind = Tok::kMinus; break;
        case '(': t.kind = Tok::kLParen; break;
        case ')': t.kind = Tok::kRParen; break;
        case ',': t.kind = Tok::kComma; break;
        case ';': t.kind = Tok::kSemicolon; break;
        // Both "=" and "==" give kEq, and both "!=" and "<>" give kNe; a lone "!" is an error.
        case '=': t.kind = Tok::kEq; if (d == '=') len = 2; break;
        case '!':
          if (d != '=') goto bad;
          t.kind = Tok::kNe; len = 2; break;
        case '<':
          if (d == '>') { t.kind = Tok::kNe; len = 2; }
          else if (d == '=') { t.kind = Tok::kLe; len = 2; }
          else t.kind = Tok::kLt;
          break;
        case '>':
          if (d == '=') { t.kind = Tok::kGe; len = 2; }
          else t.kind = Tok::kGt;
          break;
        default:
        bad:
          *error = std::string("unexpected character '") + char(c) + "' at position " +
                   std::to_string(i + 1);
          return false;
      }
      t.text = src.substr(i, len);
      i += len;
    }
    out->push_back(std::move(t));
  }
}

}  // namespace inxbld::dbengine::expr
