// Name matching: wildcards of directory searches and case-insensitive path lookup.
#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "platform/wildcard.h"
#include "support/temp_dir.h"

namespace inxbld::platform {
namespace {

using testing::TempDir;

TEST(Wildcard, MatchesLikeDirectorySearches) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "", true},
      {"*", "anything.adt", true},
      {"*.*", "README", true},
      {"*.adt", "Orders.ADT", true},
      {"*.adt", "Orders.adt.bak", false},
      {"*.ADT", "orders.adi", false},
      {"ord*", "ORDERS.ADT", true},
      {"?", "", false},
      {"?.adt", "a.adt", true},
      {"?.adt", "ab.adt", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*ab", "aab", true},  // needs backtracking past the first 'a'
      {"**x", "x", true},
      {"exact", "EXACT", true},
      {"exact", "exactly", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

class FindCaseInsensitiveTest : public ::testing::Test {
 protected:
  Env* env = Env::Default();
  TempDir dir;
  void SetUp() override {
    ASSERT_TRUE(env->CreateFolder(dir.Path("Data")).ok());
    ASSERT_TRUE(env->CreateFolder(dir.Path("Data/DBSys")).ok());
    dir.WriteFile("Data/DBSys/VeloraInx.ini", "");
    dir.WriteFile("Data/Orders.ADT", "");
  }
};

TEST_F(FindCaseInsensitiveTest, ResolvesEveryComponent) {
  struct Case {
    const char* asked;
    const char* found;  // relative to the folder
  } cases[] = {
      {"Data/Orders.ADT", "Data/Orders.ADT"},
      {"data/orders.adt", "Data/Orders.ADT"},
      {"DATA/dbsys/VELORAINX.INI", "Data/DBSys/VeloraInx.ini"},
      {"data//DBSYS/./veloraInx.ini", "Data/DBSys/./VeloraInx.ini"},
      {"data/dbsys", "Data/DBSys"},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    // The disk ignores letter case itself: every spelling exists and comes back as asked.
    EXPECT_EQ(env->FindCaseInsensitive(dir.Path(c.asked)), dir.Path(c.asked)) << c.asked;
    EXPECT_TRUE(env->FileExists(dir.Path(c.asked))) << c.asked;
#else
    EXPECT_EQ(env->FindCaseInsensitive(dir.Path(c.asked)), dir.Path(c.found)) << c.asked;
#endif
  }
}

TEST_F(FindCaseInsensitiveTest, MissingNameComesBackUnchanged) {
  for (const char* asked : {"data/missing.adt", "nodata/Orders.ADT", "Data/Orders.ADT/x"}) {
    EXPECT_EQ(env->FindCaseInsensitive(dir.Path(asked)), dir.Path(asked)) << asked;
  }
  EXPECT_EQ(env->FindCaseInsensitive(""), "");
}

#ifndef _WIN32
// POSIX only: on Windows two names that differ only in letter case cannot both exist.
TEST_F(FindCaseInsensitiveTest, ExactNameWinsOverOtherCases) {
  dir.WriteFile("Data/orders.adt", "");
  EXPECT_EQ(env->FindCaseInsensitive(dir.Path("Data/orders.adt")), dir.Path("Data/orders.adt"));
  EXPECT_EQ(env->FindCaseInsensitive(dir.Path("Data/Orders.ADT")), dir.Path("Data/Orders.ADT"));
  // Neither spelling asked: the smallest name is taken, the same every time.
  EXPECT_EQ(env->FindCaseInsensitive(dir.Path("Data/ORDERS.adt")), dir.Path("Data/Orders.ADT"));
}
#endif

}  // namespace
}  // namespace inxbld::platform
