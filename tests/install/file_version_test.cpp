/*
 * Checks the file version helpers. MakeFileVerInfo keeps four numbers together with their dotted
 * text. GetFileVersion reads the numbers through an Env and falls back to an empty TFileVerInfo
 * when the env has none or raises. IsEmptyVersion is true only when all four numbers are 0.
 */
#include "install/file_version.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/env_wrapper.h"

namespace inxbld::install {
namespace {

// Reports fixed version numbers for one file name and none for the others; raises on request.
class VersionEnv : public platform::EnvWrapper {
 public:
  // Only GetFileVersion is overridden, and these tests call nothing else on this env.
  VersionEnv() : EnvWrapper(nullptr) {}
  platform::VersionNumbers GetFileVersion(const std::string& path) override {
    // The throw lets the test check that GetFileVersion turns a raised error into an empty
    // version.
    if (path == "raise") throw std::runtime_error("resource read failed");
    if (path == "VlrBldInx.exe") return {2, 0, 18000, 0};
    if (path == "ace32.dll") return {11, 10, 0, 24};
    return {};
  }
};

TEST(FileVersionTest, TextIsTheFourNumbersJoinedByPoints) {
  struct Case {
    uint32_t major, minor, release, build;
    const char* text;
  };
  const Case cases[] = {
      {2, 0, 18000, 0, "2.0.18000.0"},
      {11, 10, 0, 24, "11.10.0.24"},
      {65535, 65535, 65535, 65535, "65535.65535.65535.65535"},
      {0, 0, 0, 1, "0.0.0.1"},
      {4000000000u, 1, 2, 3, "4000000000.1.2.3"},
  };
  for (const Case& c : cases) {
    const TFileVerInfo info = MakeFileVerInfo(c.major, c.minor, c.release, c.build);
    EXPECT_EQ(info.text, c.text);
    EXPECT_EQ(info.major, c.major);
    EXPECT_EQ(info.build, c.build);
    EXPECT_FALSE(IsEmptyVersion(info));
  }
}

TEST(FileVersionTest, ReadsThroughTheEnvAndClearsWhenThereIsNone) {
  VersionEnv env;
  EXPECT_EQ(GetFileVersion(env, "VlrBldInx.exe"), MakeFileVerInfo(2, 0, 18000, 0));
  EXPECT_EQ(GetFileVersion(env, "ace32.dll").text, "11.10.0.24");
  for (const char* path : {"plain.txt", "raise"}) {
    const TFileVerInfo info = GetFileVersion(env, path);
    EXPECT_TRUE(IsEmptyVersion(info)) << path;
    // A raised error and a missing version both give the default value.
    EXPECT_EQ(info, TFileVerInfo{}) << path;  // numbers 0 and an empty text
  }
}

TEST(FileVersionTest, IsEmptyVersionLooksAtAllFourNumbers) {
  EXPECT_TRUE(IsEmptyVersion(TFileVerInfo{}));
  for (int i = 0; i < 4; ++i) {
    TFileVerInfo info;
    (i == 0 ? info.major : i == 1 ? info.minor : i == 2 ? info.release : info.build) = 1;
    EXPECT_FALSE(IsEmptyVersion(info)) << i;
  }
}

}  // namespace
}  // namespace inxbld::install
