// Text cases of whole rebuild runs: each file in tests/engine/cases lays out an installation
// (the installation generator's description) and says what a run must leave behind.
//
//   expect result Y|N                   the run's outcome
//   expect orders TABLE NAME=EXPR ...   the table's orders, in order, by name and expression
//   expect records TABLE COUNT          the table's record count
//   expect recids TABLE ID,ID,...       the RECID of each record, in record order ("" empty)
//   expect log TEXT                     the log holds TEXT after the previous "expect log" text
//   expect dialog TEXT                  the next error box shows TEXT (all shown, in order)
//   expect app-message TEXT             an application message contains TEXT
// Every other line belongs to the description (installation_description.h).
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/installation_fixture.h"

namespace inxbld::engine::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> CaseFiles() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(std::string(INXBLD_SOURCE_DIR) + "/tests/engine/cases")) {
    if (e.path().extension() == ".case") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class RebuildCaseTest : public InstallationFixture,
                        public ::testing::WithParamInterface<std::string> {};

TEST_P(RebuildCaseTest, Run) {
  std::string description;
  std::vector<std::string> expectations;
  std::istringstream in(ReadFile(GetParam()));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("expect ", 0) == 0) {
      expectations.push_back(line.substr(7));
    } else {
      description += line + "\n";
    }
  }
  Generate(tools::instgen::ParseDescription(description));
  const bool result = Run();

  const std::string log = Log();
  size_t log_at = 0;
  const std::vector<std::string> dialogs = Errors();
  size_t dialog_at = 0;
  for (const std::string& e : expectations) {
    SCOPED_TRACE("expect " + e);
    std::istringstream words(e);
    std::string kind, table;
    words >> kind;
    const std::string rest = e.size() > kind.size() + 1 ? e.substr(kind.size() + 1) : "";
    if (kind == "result") {
      EXPECT_EQ(result ? "Y" : "N", rest) << log;
    } else if (kind == "orders") {
      words >> table;
      std::vector<std::string> want, got;
      for (std::string o; words >> o;) want.push_back(o);
      for (const auto& o : Inspect(table).orders) got.push_back(o.name + "=" + o.expression);
      EXPECT_EQ(got, want);
    } else if (kind == "records") {
      size_t count = 0;
      words >> table >> count;
      EXPECT_EQ(Inspect(table).records.size(), count);
    } else if (kind == "recids") {
      std::string list;
      words >> table >> list;
      std::string got;
      for (const auto& r : Inspect(table).records) got += (got.empty() ? "" : ",") + r[0];
      EXPECT_EQ(got, list == "\"\"" ? "" : list);
    } else if (kind == "log") {
      const size_t found = log.find(rest, log_at);
      ASSERT_NE(found, std::string::npos) << "--- log ---\n" << log;
      log_at = found + rest.size();
    } else if (kind == "dialog") {
      ASSERT_LT(dialog_at, dialogs.size());
      EXPECT_EQ(dialogs[dialog_at++], rest);
    } else if (kind == "app-message") {
      const auto messages = ui_.Texts(uiport::UiEvent::Kind::kAppMessage);
      ASSERT_FALSE(messages.empty());
      EXPECT_NE(messages[0].find(rest), std::string::npos) << messages[0];
    } else {
      ADD_FAILURE() << "unknown expectation";
    }
  }
  EXPECT_EQ(dialog_at, dialogs.size()) << "error boxes nobody expected";
}

INSTANTIATE_TEST_SUITE_P(Cases, RebuildCaseTest, ::testing::ValuesIn(CaseFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).stem().string();
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace inxbld::engine::testing
