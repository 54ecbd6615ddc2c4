/*
 * Checks option parsing for full-text indexes and the building of noise-word sets. ApplyOption
 * sets one named option and reports success, an unknown name or a bad value with a reason, and
 * leaves the options untouched on failure. OptionsConsistent then checks the combination, and
 * NoiseWords either merges a blank-separated word list into the built-in list or replaces it,
 * according to the NOISE mode.
 */
#include "dbengine/fulltext/fulltext_options.h"

#include <gtest/gtest.h>

#include "dbengine/fulltext/noise_words.h"

namespace inxbld::dbengine::fulltext {
namespace {

TEST(FullTextOptionsTest, AppliesKnownOptionsAndRefusesTheRest) {
  struct Case { const char* name; const char* value; OptionResult result; };
  // Names and NOISE values match regardless of case; MIN_WORD_LENGTH accepts 1 through 60, and
  // numbers must be plain digits with no suffix and no leading zeros.
  const Case cases[] = {
      {"MIN_WORD_LENGTH", "1", OptionResult::kOk},
      {"min_word_length", "60", OptionResult::kOk},
      {"MIN_WORD_LENGTH", "61", OptionResult::kBadValue},
      {"MIN_WORD_LENGTH", "0", OptionResult::kBadValue},
      {"MIN_WORD_LENGTH", "", OptionResult::kBadValue},
      {"MIN_WORD_LENGTH", "3x", OptionResult::kBadValue},
      {"MAX_WORD_LENGTH", "0004", OptionResult::kBadValue},
      {"MAX_WORD_LENGTH", "12", OptionResult::kOk},
      {"NOISE", "add", OptionResult::kOk},
      {"Noise", "REPLACE", OptionResult::kOk},
      {"NOISE", "", OptionResult::kBadValue},
      {"NOISE", "NONE", OptionResult::kBadValue},
      {"O1", "", OptionResult::kUnknownName},
      {"STEMMING", "1", OptionResult::kUnknownName},
  };
  for (const Case& c : cases) {
    Options o;
    const Options before = o;
    std::string why;
    EXPECT_EQ(ApplyOption(c.name, c.value, &o, &why), c.result) << c.name << "=" << c.value;
    // A refused option must give a reason and leave all three fields as they were.
    if (c.result != OptionResult::kOk) {
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(o.min_word_length, before.min_word_length);
      EXPECT_EQ(o.max_word_length, before.max_word_length);
      EXPECT_EQ(o.noise, before.noise);
    }
  }
  Options o;
  std::string why;
  ASSERT_EQ(ApplyOption("MIN_WORD_LENGTH", "9", &o, &why), OptionResult::kOk);
  // Each value is valid alone, so only OptionsConsistent catches a minimum of 9 above a maximum of
  // 5.
  ASSERT_EQ(ApplyOption("MAX_WORD_LENGTH", "5", &o, &why), OptionResult::kOk);
  EXPECT_FALSE(OptionsConsistent(o, &why));
  EXPECT_NE(why.find("MIN_WORD_LENGTH 9"), std::string::npos);
}

TEST(NoiseWordsTest, ListedWordsAddToOrReplaceTheBuiltInOnes) {
  Options add;
  // The listed words are split on blanks and upper-cased, and they join built-in words such as
  // THE.
  std::set<std::string> a = NoiseWords(add, " Foo  bar ");
  EXPECT_TRUE(a.count("THE"));
  EXPECT_TRUE(a.count("FOO"));
  EXPECT_TRUE(a.count("BAR"));
  Options replace;
  replace.noise = NoiseMode::kReplace;
  std::set<std::string> r = NoiseWords(replace, "foo");
  EXPECT_EQ(r, (std::set<std::string>{"FOO"}));
  // In replace mode an empty list leaves no noise words at all.
  EXPECT_TRUE(NoiseWords(replace, "").empty());
}

}  // namespace
}  // namespace inxbld::dbengine::fulltext
