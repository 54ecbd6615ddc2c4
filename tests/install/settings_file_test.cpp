/*
 * Tests for ReadSettingsString, which reads one key from one section of an INI-style file through
 * the Env. Each case overwrites the same file and compares the value returned, and a missing file
 * must give the caller's default.
 */
#include "install/settings_file.h"

#include <gtest/gtest.h>

#include "install/temp_tree.h"
#include "support/test_env.h"

namespace inxbld::install {
namespace {

TEST(SettingsFileTest, ReadsDatabasePath) {
  platform::TestEnv env;
  testing::TempTree tree(env);
  struct Case {
    const char* content;
    const char* expected;
  };
  // What the cases show: section and key names ignore letter case, and blanks around the value are
  // trimmed. Only the named section counts, the first matching key wins, and surrounding quotes
  // are removed. A present but empty value returns "" rather than the default. A key before any
  // section, a line starting with ";", a longer key name, or an empty file all give the default.
  const Case cases[] = {
      {"[DATABASE]\r\nPath=D:\\Velora\\DB\r\n", "D:\\Velora\\DB"},
      {"[database]\npath = D:\\Velora\\DB \n", "D:\\Velora\\DB"},  // case and blanks ignored
      {"[General]\r\nPath=wrong\r\n[DATABASE]\r\nPath=right\r\n", "right"},
      {"[DATABASE]\r\nPath=first\r\nPath=second\r\n", "first"},
      {"[DATABASE]\r\nPath=\"D:\\Velora DB\"\r\n", "D:\\Velora DB"},
      {"[DATABASE]\r\nPath=\r\n", ""},               // present but empty
      {"[DATABASE]\r\nOther=1\r\n[X]\r\nPath=x\r\n", "<default>"},
      {"Path=before any section\r\n", "<default>"},
      {"[DATABASE]\r\n; Path=commented\r\n", "<default>"},
      {"[DATABASE]\r\nPathX=1\r\n", "<default>"},
      {"", "<default>"},
  };
  for (const Case& c : cases) {
    tree.WriteFile("VeloraCRM.ini", c.content);
    EXPECT_EQ(ReadSettingsString(env, tree.Path("VeloraCRM.ini"), "DATABASE", "Path",
                                 "<default>"),
              c.expected)
        << c.content;
  }
  EXPECT_EQ(ReadSettingsString(env, tree.Path("missing.ini"), "DATABASE", "Path", "<default>"),
            "<default>");
}

}  // namespace
}  // namespace inxbld::install
