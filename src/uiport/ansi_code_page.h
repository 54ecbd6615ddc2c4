// The single-byte ANSI code pages the product's texts are written in, and their conversion to
// Unicode: every window (Qt) and the terminal of the command-line runner decode texts only where
// they are shown, and encode what they get back.
//
// The code page is Windows-1252 unless the language module replaces the text resource
// "AnsiCodePage" with "1255" (Hebrew). Bytes that a code page leaves undefined decode to the C1
// control of the same number, so every byte string survives a decode/encode round trip;
// characters a code page cannot hold encode as '?'.
//
// Pure apart from reading the process's text resources (ActiveCodePage).
#pragma once

#include <string>
#include <string_view>

namespace inxbld::uiport {

enum class AnsiCodePage { kWindows1252, kWindows1255 };

// The text resource id naming the code page ("1252" or "1255").
inline constexpr std::string_view kAnsiCodePageId = "AnsiCodePage";

// The code page the language module asks for (Windows-1252 for anything else).
AnsiCodePage ActiveCodePage();

// One byte as a UTF-16 code unit (every character of both pages lies in the BMP).
char16_t DecodeAnsiByte(unsigned char byte, AnsiCodePage page);
// The byte of a character, '?' when the page cannot hold it.
char EncodeAnsiChar(char16_t c, AnsiCodePage page);

// A text decoded from page and written as UTF-8.
std::string AnsiToUtf8(std::string_view text, AnsiCodePage page);

}  // namespace inxbld::uiport
