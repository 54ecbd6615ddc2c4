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

#include "uiport/ansi_code_page.h"

namespace inxbld::ui {

// The code pages and their tables live in the user-interface port (the terminal decodes too).
using uiport::AnsiCodePage;
using uiport::ActiveCodePage;
using uiport::kAnsiCodePageId;

QString FromAnsi(std::string_view text, AnsiCodePage page);
std::string ToAnsi(const QString& text, AnsiCodePage page);

// In the active code page.
QString FromAnsi(std::string_view text);
std::string ToAnsi(const QString& text);

// A text as a window shows it: decoded in the active code page, each line break (CR LF, LF CR,
// a lone CR or a lone LF) made one line feed.
QString DisplayText(std::string_view text);

}  // namespace inxbld::ui
