/*
 * Converts byte by byte between ANSI text and QString through the port's code page tables;
 * DisplayText folds line breaks first, then decodes.
 */
#include "ui/ansi_text.h"

#include "uiport/ansi_code_page.h"

namespace inxbld::ui {

QString FromAnsi(std::string_view text, AnsiCodePage page) {
  QString out;
  // Each byte becomes exactly one UTF-16 unit, so the decoded length equals the byte count.
  out.reserve(static_cast<qsizetype>(text.size()));
  for (char ch : text) {
    out.append(QChar(uiport::DecodeAnsiByte(static_cast<unsigned char>(ch), page)));
  }
  return out;
}

std::string ToAnsi(const QString& text, AnsiCodePage page) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    // A character beyond U+FFFF is one '?' for its surrogate pair.
    if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    // Exactly one byte is pushed per character or surrogate pair.
    out.push_back(uiport::EncodeAnsiChar(ch.unicode(), page));
  }
  return out;
}

QString FromAnsi(std::string_view text) { return FromAnsi(text, ActiveCodePage()); }
std::string ToAnsi(const QString& text) { return ToAnsi(text, ActiveCodePage()); }

QString DisplayText(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      lines.push_back(c);
      continue;
    }
    lines.push_back('\n');
    const char pair = c == '\r' ? '\n' : '\r';
    // "\r\n", "\n\r" and a lone CR or LF each become one "\n"; "\r\r" stays two breaks.
    if (i + 1 < text.size() && text[i + 1] == pair) ++i;
  }
  return FromAnsi(lines);
}

}  // namespace inxbld::ui
