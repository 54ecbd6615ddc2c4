/*
 * Tests the text table. It starts with built-in defaults, and Get gives the empty text for an
 * unknown id. A replacement overrides the default whenever it was set, and AddDefault only fills
 * an id that has no default yet.
 */
#include "uiport/text_resources.h"

#include <gtest/gtest.h>

namespace inxbld::uiport {
namespace {

TEST(TextResourcesTest, BuiltInTextsAreThereByDefault) {
  TextResources texts;
  EXPECT_EQ(texts.Get(text_id::kLanguageCode), "LNGHEB");
  EXPECT_EQ(texts.Get(text_id::kRebuildFailed), "Error in Indexes Rebuild ");
  EXPECT_EQ(texts.Get(text_id::kProgressCaption), "Index Building Status");
  EXPECT_EQ(texts.Get("NoSuchText"), "");
  EXPECT_FALSE(texts.Has("NoSuchText"));
}

TEST(TextResourcesTest, UnhandledExceptionTemplateIsAnsiWithLineFeedCarriageReturnPairs) {
  const TextResources texts;
  const std::string& t = texts.Get(text_id::kUnhandledExceptionTemplate);
  ASSERT_GE(t.size(), 12u);
  EXPECT_EQ(t.substr(0, 9), "Ooopppsss");
  EXPECT_EQ(static_cast<unsigned char>(t[9]), 0x85);  // the ANSI ellipsis, one byte
  EXPECT_EQ(t.substr(10, 4), "\n\r\n\r");
  // The message placeholder sits between two blank-line pairs written as LF then CR, the reverse
  // of the usual CR LF order.
  EXPECT_NE(t.find("\n\r\n\r%s\n\r\n\r"), std::string::npos);
  EXPECT_EQ(t.substr(t.size() - 2), "\n\r");
}

TEST(TextResourcesTest, ALanguageModuleReplacementWinsOverEveryDefault) {
  TextResources texts;
  texts.Replace(text_id::kLanguageCode, "LNGENG");
  EXPECT_EQ(texts.Get(text_id::kLanguageCode), "LNGENG");

  texts.Replace("EngineText", "translated");
  // A replacement does not count as a default, so AddDefault still reports success, yet Get keeps
  // returning the replacement.
  EXPECT_TRUE(texts.AddDefault("EngineText", "original"));  // a default may still be added
  EXPECT_EQ(texts.Get("EngineText"), "translated");
}

TEST(TextResourcesTest, AnIdGetsItsDefaultOnce) {
  TextResources texts;
  EXPECT_TRUE(texts.AddDefault("DefMissing", "Not found"));
  EXPECT_FALSE(texts.AddDefault("DefMissing", "other"));
  // The start button already has a built-in default, so "Go" is refused and "Start" remains.
  EXPECT_FALSE(texts.AddDefault(text_id::kStartButton, "Go"));
  EXPECT_EQ(texts.Get("DefMissing"), "Not found");
  EXPECT_EQ(texts.Get(text_id::kStartButton), "Start");
}

}  // namespace
}  // namespace inxbld::uiport
