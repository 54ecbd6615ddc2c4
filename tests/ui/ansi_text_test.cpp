/*
 * Tests the conversion between single-byte text and QString for the Windows-1252 and Windows-1255
 * code pages: every non-zero byte round-trips, chosen bytes decode to known characters, characters
 * a page lacks become '?', the active page follows a text resource, and DisplayText turns each
 * line break into one line feed.
 */
#include "ui/ansi_text.h"

#include <gtest/gtest.h>

#include "uiport/text_resources.h"

namespace inxbld::ui {
namespace {

TEST(AnsiTextTest, EveryByteSurvivesARoundTripInBothCodePages) {
  std::string all;
  // Bytes 1 to 255; byte 0 is left out.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (AnsiCodePage page : {AnsiCodePage::kWindows1252, AnsiCodePage::kWindows1255}) {
    EXPECT_EQ(ToAnsi(FromAnsi(all, page), page), all);
  }
}

struct KnownByte {
  AnsiCodePage page;
  unsigned char byte;
  char16_t shown;
};

TEST(AnsiTextTest, DecodesTheCodePagesOwnLetters) {
  const KnownByte cases[] = {
      {AnsiCodePage::kWindows1252, 0x80, u'\u20AC'},  // euro
      {AnsiCodePage::kWindows1252, 0x85, u'\u2026'},  // ellipsis of "Ooopppsss..."
      {AnsiCodePage::kWindows1252, 0xE9, u'\u00E9'},  // e acute
      {AnsiCodePage::kWindows1252, 0x9F, u'\u0178'},
      {AnsiCodePage::kWindows1255, 0xE0, u'\u05D0'},  // alef
      {AnsiCodePage::kWindows1255, 0xFA, u'\u05EA'},  // tav
      {AnsiCodePage::kWindows1255, 0xA4, u'\u20AA'},  // new sheqel
      {AnsiCodePage::kWindows1255, 0x85, u'\u2026'},
  };
  for (const KnownByte& c : cases) {
    // Decoding a single byte with an explicit page must give exactly one UTF-16 unit.
    const QString shown = FromAnsi(std::string(1, static_cast<char>(c.byte)), c.page);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).unicode(), c.shown) << "byte " << int(c.byte);
  }
}

TEST(AnsiTextTest, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(ToAnsi(QString::fromUtf8("a\u05D0b"), AnsiCodePage::kWindows1252), "a?b");
  EXPECT_EQ(ToAnsi(QString::fromUtf8("\u00E9"), AnsiCodePage::kWindows1255), "?");
  // A character outside the BMP, two UTF-16 units, still becomes a single '?'.
  EXPECT_EQ(ToAnsi(QString::fromUtf8("x\U0001F600y"), AnsiCodePage::kWindows1252), "x?y");
}

TEST(AnsiTextTest, TheLanguageModuleChoosesTheCodePage) {
  uiport::TextResources& texts = uiport::TextResources::Process();
  // The page starts at 1252, and the last Replace restores it for later tests.
  EXPECT_EQ(ActiveCodePage(), AnsiCodePage::kWindows1252);
  texts.Replace(kAnsiCodePageId, "1255");
  EXPECT_EQ(ActiveCodePage(), AnsiCodePage::kWindows1255);
  // Without a page argument FromAnsi uses the active one, so the same byte \xE0 decodes
  // differently after each Replace.
  EXPECT_EQ(FromAnsi("\xE0"), QString::fromUtf8("\u05D0"));
  texts.Replace(kAnsiCodePageId, "1252");
  EXPECT_EQ(FromAnsi("\xE0"), QString::fromUtf8("\u00E0"));
}

TEST(AnsiTextTest, DisplayTextMakesEachLineBreakOneLineFeed) {
  EXPECT_EQ(DisplayText("a\r\nb\n\rc\rd\ne"), QString("a\nb\nc\nd\ne"));
  // \n\r counts as one break, so a\n\r\n\rb holds two breaks, not three.
  EXPECT_EQ(DisplayText("a\n\r\n\rb"), QString("a\n\nb"));
  EXPECT_EQ(DisplayText("a\r\n\r\nb"), QString("a\n\nb"));
}

}  // namespace
}  // namespace inxbld::ui
