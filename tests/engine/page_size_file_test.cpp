/*
 * Checks how PageSizeFile answers a table's InxPageSize request from a settings file, and which
 * sizes IsValidPageSize accepts. Each test writes the file into a folder of its own, then asks by
 * table name.
 */
#include "engine/page_size_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace inxbld::engine {
namespace {

class PageSizeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name make the folder unique to each test and each run, and
    // TearDown removes it again.
    dir_ = std::filesystem::temp_directory_path() /
           ("pagesize_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "VeloraInx3.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Binary mode keeps "\n" exactly as written on every platform.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(PageSizeFileTest, ReadsRequests) {
  Write("[Items.ADT]\nInxPageSize=4096\n[Wrong.ADT]\nInxPageSize=1000\n[Zero.ADT]\n"
        "InxPageSize=0\n[Text.ADT]\nInxPageSize=big\n[Other.ADT]\nPageSize=512\n");
  PageSizeFile file(*platform::Env::Default(), path_);
  using Kind = PageSizeRequest::Kind;
  // The lookup ignores letter case, so items.adt finds [Items.ADT]. The size 1000 comes back as
  // kWrong with its value, while zero, text, another key or no section all give kNone and 0.
  struct Case {
    const char* table;
    Kind kind;
    int64_t size;
  } cases[] = {{"items.adt", Kind::kValid, 4096}, {"Wrong.ADT", Kind::kWrong, 1000},
               {"Zero.ADT", Kind::kNone, 0},      {"Text.ADT", Kind::kNone, 0},
               {"Other.ADT", Kind::kNone, 0},     {"Missing.ADT", Kind::kNone, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const PageSizeRequest r = file.Read(c.table);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.size, c.size);
  }
}

TEST_F(PageSizeFileTest, EditsCountForLaterQuestions) {
  Write("[A.ADT]\nInxPageSize=512\n");
  PageSizeFile file(*platform::Env::Default(), path_);
  EXPECT_EQ(file.Read("A.ADT").size, 512);
  // The second value must be seen, so Read cannot answer from what the file held at construction.
  Write("[A.ADT]\nInxPageSize=8192\n");
  EXPECT_EQ(file.Read("A.ADT").size, 8192);
}

TEST(PageSizeTest, ValidSizes) {
  // The sizes 512 to 8192, in powers of two, pass; 256 and 16384 just outside that range, a
  // non-power, zero and a negative fail.
  for (int64_t n : {512, 1024, 2048, 4096, 8192}) EXPECT_TRUE(IsValidPageSize(n)) << n;
  for (int64_t n : {0, 256, 1000, 16384, -512}) EXPECT_FALSE(IsValidPageSize(n)) << n;
}

}  // namespace
}  // namespace inxbld::engine
