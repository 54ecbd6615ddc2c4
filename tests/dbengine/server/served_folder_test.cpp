// The served folder's rule: connect paths and table names resolve inside it or are refused
// with 6423, whatever "." and ".." they hold.
#include "dbengine/server/served_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dbengine/common/error_codes.h"
#include "support/temp_dir.h"

namespace inxbld::dbengine::server {
namespace {

// Normalize is called with '/' as the separator. Backslashes become '/' ("\\a\\b" becomes "/a/b").
// A ".." above an absolute root is dropped ("/../a" becomes "/a") but kept on a relative path
// ("a/../../b" becomes "../b"), and an empty input becomes ".".
TEST(ServedFolder, NormalizeRemovesDotsAndDoubleSeparators) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"/a/b/../c", "/a/c"}, {"/a/./b//c/", "/a/b/c"}, {"/../a", "/a"},
      {"a/../../b", "../b"}, {"\\a\\b", "/a/b"},       {"", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(ServedFolder::Normalize(c.in, '/'), c.out) << c.in;
}

class ServedFolderTest : public ::testing::Test {
 protected:
  // Creates data/sub inside the served root and a sibling "other" beside it, so the escaping cases
  // point at a real folder.
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() + "/data/sub");
    std::filesystem::create_directories(dir_.path() + "/other");
  }
  testing::TempDir dir_;
  std::string root_ = dir_.path() + "/data";
  // The folder is built from the root with a trailing separator, while every expected result is
  // without one.
  ServedFolder folder_{platform::Env::Default(), root_ + "/"};
};

TEST_F(ServedFolderTest, ConnectPathsStayInside) {
  struct Case {
    std::string path;
    std::string resolved;  // empty: refused
  };
  // Relative inputs resolve against the root. The root_+"x" case shows that a path which merely
  // begins with the root's characters is still refused.
  const Case cases[] = {
      {root_, root_},
      {root_ + "/", root_},
      {root_ + "/sub", root_ + "/sub"},
      {"sub", root_ + "/sub"},
      {".", root_},
      {root_ + "/sub/..", root_},
      {root_ + "/..", ""},
      {"..", ""},
      {"sub/../../other", ""},
      {dir_.path() + "/other", ""},
      {root_ + "x", ""},  // a sibling whose name starts like the root
      {"/", ""},
  };
  for (const Case& c : cases) {
    std::string resolved;
    EngineStatus s = folder_.ResolveFolder(c.path, &resolved);
    // A refusal must carry both kOutsideServedFolder and the phrase "outside the folder" in its
    // text.
    if (c.resolved.empty()) {
      EXPECT_EQ(s.code(), code::kOutsideServedFolder) << c.path;
      EXPECT_NE(s.text().find("outside the folder"), std::string::npos) << c.path;
    } else {
      EXPECT_TRUE(s.ok()) << c.path << ": " << s.text();
      EXPECT_EQ(resolved, c.resolved) << c.path;
    }
  }
}

TEST_F(ServedFolderTest, TableNamesStayInside) {
  struct Case {
    std::string name;
    bool inside;
  };
  const Case cases[] = {
      {"Items", true},
      {"Items.ADT", true},
      {"sub/Items.ADT", true},
      {root_ + "/Items.ADT", true},
      {"../Items.ADT", false},
      {"..", false},
      {"sub/../../other/T.ADT", false},
      {dir_.path() + "/other/T.ADT", false},
      {"/etc/passwd", false},
  };
  // Only ok() is compared here; the resolved table path is not checked.
  for (const Case& c : cases)
    EXPECT_EQ(folder_.CheckTableName(root_, c.name).ok(), c.inside) << c.name;
}

}  // namespace
}  // namespace inxbld::dbengine::server
