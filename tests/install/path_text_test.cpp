/*
 * Tests for the path text helpers in path_text.h. These work only on strings and take the
 * separator as an argument. Each TEST_P case is written once with backslashes, and the suite runs
 * it for both "\" and "/", using S to swap the separator in inputs and expected values. File names
 * are compared without conversion because they contain no separators.
 */
#include "install/path_text.h"

#include <gtest/gtest.h>

namespace inxbld::install {
namespace {

// The cases are written with "\"; each runs once with "\" and once with "/" as the separator.
std::string S(std::string text, char sep) {
  // Only backslashes are replaced, so expected values that are pure file names come through
  // unchanged.
  for (char& c : text) {
    if (c == '\\') c = sep;
  }
  return text;
}

class PathTextTest : public ::testing::TestWithParam<char> {};

TEST_P(PathTextTest, TrailingSeparators) {
  const char sep = GetParam();
  struct Case {
    const char* text;
    const char* added;
    const char* removed;
  };
  // AddTrailingBackslash adds one separator only to non-empty text that lacks one, so "C:" becomes
  // "C:\". RemoveTrailingBackslash removes exactly one: "D:\Velora\\" keeps one separator.
  const Case cases[] = {
      {"", "", ""},
      {"C:", "C:\\", "C:"},
      {"C:\\", "C:\\", "C:"},
      {"D:\\Velora\\Logs", "D:\\Velora\\Logs\\", "D:\\Velora\\Logs"},
      {"D:\\Velora\\\\", "D:\\Velora\\\\", "D:\\Velora\\"},  // only one is removed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddTrailingBackslash(S(c.text, sep), sep), S(c.added, sep)) << c.text;
    EXPECT_EQ(RemoveTrailingBackslash(S(c.text, sep), sep), S(c.removed, sep)) << c.text;
  }
}

TEST_P(PathTextTest, JoinPath) {
  const char sep = GetParam();
  // JoinPath with an empty folder returns the name alone, and adds no leading separator.
  EXPECT_EQ(JoinPath("", "a.txt", sep), "a.txt");
  EXPECT_EQ(JoinPath(S("D:\\Logs", sep), "a.txt", sep), S("D:\\Logs\\a.txt", sep));
  EXPECT_EQ(JoinPath(S("D:\\Logs\\", sep), "a.txt", sep), S("D:\\Logs\\a.txt", sep));
  // With an empty name the result is the folder with its trailing separator.
  EXPECT_EQ(JoinPath(S("D:\\Logs", sep), "", sep), S("D:\\Logs\\", sep));
}

TEST_P(PathTextTest, GetParentFolder) {
  const char sep = GetParam();
  struct Case {
    const char* folder;
    const char* parent;
  };
  // One trailing separator is removed first, then the text is cut at the last separator. Text with
  // no separator left comes back unchanged ("DB", "C:"). "\DB" cuts to "". "A\\" becomes "A\" and
  // then "A".
  const Case cases[] = {
      {"C:\\A\\B\\", "C:\\A"}, {"C:\\A\\B", "C:\\A"}, {"C:\\", "C:"}, {"DB", "DB"},
      {"DB\\", "DB"},          {"", ""},              {"\\DB", ""},   {"A\\\\", "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetParentFolder(S(c.folder, sep), sep), S(c.parent, sep)) << c.folder;
  }
}

TEST_P(PathTextTest, FileNameParts) {
  const char sep = GetParam();
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
    const char* without_ext;
    const char* base;
  };
  // The extension is taken from the last dot of the file name only. The dot in folder "v1.2" is
  // ignored, and "archive.tar.gz" loses only ".gz". A path ending in a separator has an empty name
  // and no extension.
  const Case cases[] = {
      {"D:\\Velora\\Tools\\VlrBldInx.exe", "D:\\Velora\\Tools\\", "VlrBldInx.exe", ".exe",
       "D:\\Velora\\Tools\\VlrBldInx", "VlrBldInx"},
      {"D:\\Logs\\UserLog_X.TXT", "D:\\Logs\\", "UserLog_X.TXT", ".TXT", "D:\\Logs\\UserLog_X",
       "UserLog_X"},
      {"D:\\v1.2\\noext", "D:\\v1.2\\", "noext", "", "D:\\v1.2\\noext", "noext"},
      {"archive.tar.gz", "", "archive.tar.gz", ".gz", "archive.tar", "archive.tar"},
      {"D:\\Logs\\", "D:\\Logs\\", "", "", "D:\\Logs\\", ""},
  };
  for (const Case& c : cases) {
    const std::string path = S(c.path, sep);
    EXPECT_EQ(ExtractFilePath(path, sep), S(c.folder, sep)) << c.path;
    EXPECT_EQ(ExtractFileName(path, sep), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(path, sep), c.ext) << c.path;
    EXPECT_EQ(RemoveFileExt(path, sep), S(c.without_ext, sep)) << c.path;
    EXPECT_EQ(ExtractBaseName(path, sep), c.base) << c.path;
  }
}

// The name generator gives each instance a readable suffix instead of the index.
INSTANTIATE_TEST_SUITE_P(Separators, PathTextTest, ::testing::Values('\\', '/'),
                         [](const auto& info) {
                           return std::string(info.param == '\\' ? "Backslash" : "Slash");
                         });

TEST(RemoveInvalidFileNameCharsTest, RemovesEveryForbiddenCharacterAndNothingElse) {
  // Both separators, the colon, quote, asterisk, angle brackets, question mark and bar are
  // removed. Blanks, dots, dashes, underscores and high bytes stay.
  EXPECT_EQ(RemoveInvalidFileNameChars("a\"b*c/d:e<f>g?h\\i|j"), "abcdefghij");
  EXPECT_EQ(RemoveInvalidFileNameChars("VlrBldInx_Tools 2.0-x\xE9"), "VlrBldInx_Tools 2.0-x\xE9");
  EXPECT_EQ(RemoveInvalidFileNameChars("\"*/:<>?\\|"), "");
}

}  // namespace
}  // namespace inxbld::install
