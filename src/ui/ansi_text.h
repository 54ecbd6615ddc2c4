// Conversion between the product's single-byte ANSI texts and the UTF-16 text that Qt shows and
// hands back. Texts stay ANSI bytes everywhere else; only the windows decode them (to show) and
// encode what they get back (the clipboard, for example).
//
// The code page is Windows-1252 unless the language module replaces the text resource
// "AnsiCodePage" with "1255" (Hebrew). Bytes that a code page leaves undefined decode to the C1
// control of the same number, so every byte string survives a decode/encode round trip;
// characters a code page cannot hold encode as '?'.
//
// Stateless apart from reading the process's text resources; user-interface thread only.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace inxbld::ui {

enum class AnsiCodePage { kWindows1252, kWindows1255 };

// The text resource id naming the code page ("1252" or "1255").
inline constexpr std::string_view kAnsiCodePageId = "AnsiCodePage";

// The code page the language module asks for (Windows-1252 for anything else).
AnsiCodePage ActiveCodePage();

QString FromAnsi(std::string_view text, AnsiCodePage page);
std::string ToAnsi(const QString& text, AnsiCodePage page);

// In the active code page.
QString FromAnsi(std::string_view text);
std::string ToAnsi(const QString& text);

// A text as a window shows it: decoded in the active code page, each line break (CR LF, LF CR,
// a lone CR or a lone LF) made one line feed.
QString DisplayText(std::string_view text);

}  // namespace inxbld::ui
