/*
 * Converts single-byte ANSI text into Unicode, using static tables for the upper half of two code
 * pages. DecodeAnsiByte is the single mapping. EncodeAnsiChar inverts it by searching all upper
 * bytes, and AnsiToUtf8 decodes byte by byte and writes UTF-8. ActiveCodePage picks the page from
 * a text resource, so the chosen page follows the resources at call time.
 */
#include "uiport/ansi_code_page.h"

#include <array>

#include "uiport/text_resources.h"

namespace inxbld::uiport {
namespace {

// Upper halves of the code pages; 0 marks a byte the code page leaves undefined.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};  // A0..FF are Latin-1

// Covers all 128 upper bytes, whereas the other page needs only 32 entries because its A0 to FF
// range is the identity mapping.
constexpr std::array<char16_t, 128> kWindows1255High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0,      0x2039, 0,      0,      0,      0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0,      0x203A, 0,      0,      0,      0,       // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x20AA, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00D7, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00F7, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x05B0, 0x05B1, 0x05B2, 0x05B3, 0x05B4, 0x05B5, 0x05B6, 0x05B7,  // C0
    0x05B8, 0x05B9, 0x05BA, 0x05BB, 0x05BC, 0x05BD, 0x05BE, 0x05BF,  // C8
    0x05C0, 0x05C1, 0x05C2, 0x05C3, 0x05F0, 0x05F1, 0x05F2, 0x05F3,  // D0
    0x05F4, 0,      0,      0,      0,      0,      0,      0,       // D8
    0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7,  // E0
    0x05D8, 0x05D9, 0x05DA, 0x05DB, 0x05DC, 0x05DD, 0x05DE, 0x05DF,  // E8
    0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,  // F0
    0x05E8, 0x05E9, 0x05EA, 0,      0,      0x200E, 0x200F, 0,       // F8
};

}  // namespace

// Bytes below 0x80 are ASCII in both pages and are returned unchanged.
char16_t DecodeAnsiByte(unsigned char b, AnsiCodePage page) {
  if (b < 0x80) return b;
  char16_t c = 0;
  if (page == AnsiCodePage::kWindows1255) {
    c = kWindows1255High[b - 0x80];
  } else {
    // For example, byte 0x81 hits a 0 entry and comes back as 0x0081, while byte 0xE9 is at or
    // above 0xA0 and maps to 0x00E9 directly.
    c = b < 0xA0 ? kWindows1252High[b - 0x80] : b;
  }
  return c != 0 ? c : b;  // undefined: the C1 control of the same number
}

char EncodeAnsiChar(char16_t c, AnsiCodePage page) {
  if (c < 0x80) return static_cast<char>(c);
  // Linear search over the 128 upper bytes; the lowest byte whose decoding equals c is returned.
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (DecodeAnsiByte(static_cast<unsigned char>(b), page) == c) return static_cast<char>(b);
  }
  return '?';
}

AnsiCodePage ActiveCodePage() {
  // Anything other than exactly "1255", including an empty or missing resource, selects
  // Windows-1252.
  return ResourceText(kAnsiCodePageId) == "1255" ? AnsiCodePage::kWindows1255
                                                  : AnsiCodePage::kWindows1252;
}

std::string AnsiToUtf8(std::string_view text, AnsiCodePage page) {
  std::string out;
  // The reserved size is only a lower bound; each input byte can become up to three output bytes.
  out.reserve(text.size());
  for (char ch : text) {
    const char16_t c = DecodeAnsiByte(static_cast<unsigned char>(ch), page);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // Two-byte form; for example, 0x00E9 gives 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Three-byte form, enough because every decoded unit is in the BMP; for example, 0x1234
      // gives 0xE1 0x88 0xB4.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace inxbld::uiport
