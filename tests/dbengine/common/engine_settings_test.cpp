/*
 * Checks LoadEngineSettings against an adslocal.cfg written into a per-process temporary folder. A
 * missing file gives the defaults, each key in its section is read, and bad values give
 * kInvalidArgument with the file name in the text.
 */
#include "dbengine/common/engine_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dbengine/common/error_codes.h"

namespace inxbld::dbengine {
namespace {

namespace fs = std::filesystem;

class EngineSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by process id so concurrent test runs do not share it, and it is removed
    // first in case a crashed run left files behind.
    dir_ = fs::temp_directory_path() / ("settings_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  EngineStatus Load(const std::string& text, EngineSettings* out) {
    // Empty text writes no file at all, which is how the missing-file case is made.
    if (!text.empty()) std::ofstream(dir_ / "adslocal.cfg") << text;
    return LoadEngineSettings(platform::Env::Default(), dir_.string() + "/", out);
  }

  fs::path dir_;
};

TEST_F(EngineSettingsTest, MissingFileGivesTheDefaults) {
  EngineSettings s;
  // A nonzero value is set first so the test can see that loading resets it.
  s.test_connect_error = 1;
  ASSERT_TRUE(Load("", &s).ok());
  // The default sort budget is 16 MiB, that is 16 << 20 = 16777216 bytes.
  EXPECT_EQ(s.sort_budget, size_t(16) << 20);
  EXPECT_EQ(s.test_connect_error, 0u);
  // Major times 100 plus minor folds the pair into one number to compare against.
  EXPECT_EQ(s.version_major * 100 + s.version_minor, 1110u);
}

TEST_F(EngineSettingsTest, ReadsEveryKey) {
  EngineSettings s;
  // Section names match without regard to case. SORT_BUFFER_KB is in KiB, so 128 gives 131072
  // bytes.
  ASSERT_TRUE(Load("[settings]\nSORT_BUFFER_KB=128\n[TEST]\nCONNECT_ERROR=6633\nVERSION=12.10\n",
                   &s).ok());
  EXPECT_EQ(s.sort_budget, 128u * 1024);
  EXPECT_EQ(s.test_connect_error, 6633u);
  EXPECT_EQ(s.version_major, 12u);
  EXPECT_EQ(s.version_minor, 10u);
}

TEST_F(EngineSettingsTest, RefusesValuesOutOfRange) {
  // The cases are a budget too small, a value that is not a number, a version without a minor part
  // and a negative error code.
  for (const char* text : {"[SETTINGS]\nSORT_BUFFER_KB=1\n", "[SETTINGS]\nSORT_BUFFER_KB=lots\n",
                           "[TEST]\nVERSION=11\n", "[TEST]\nCONNECT_ERROR=-1\n"}) {
    EngineSettings s;
    EngineStatus st = Load(text, &s);
    EXPECT_EQ(st.code(), code::kInvalidArgument) << text;
    EXPECT_NE(st.text().find("adslocal.cfg"), std::string::npos) << st.text();
  }
}

}  // namespace
}  // namespace inxbld::dbengine
