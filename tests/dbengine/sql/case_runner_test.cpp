// Runs the statement cases in cases/*.test against the in-memory target, one test per file.
//
// File format (blocks separated by blank lines; "#" starts a comment line):
//   statement ok | statement count N | statement error N     then the statement's lines
//   query                                                    then the statement's lines,
//   ----                                                     a separator, and the expected
//   v1|v2                                                    rows, values joined by "|"
//   table NAME COL TYPE LEN [COL TYPE LEN ...]               defines a table (TYPE: C, CI, N, I)
//   lock NAME | unlock NAME                                  another holder takes/leaves it
//   verify NAME                                              its full-text indexes must agree
// Statement lines are used exactly as written, trailing blanks included. In "error N", N is
// the native number of a 7200 error, or the engine code of any other error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbengine/sql/sql_error.h"
#include "dbengine/sql/statement.h"
#include "memory_target.h"

namespace inxbld::dbengine::sql {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> CaseFiles() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(fs::path(INXBLD_SOURCE_DIR) / "tests/dbengine/sql/cases")) {
    if (e.path().extension() == ".test") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

class CaseFileTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CaseFileTest, Runs) {
  std::ifstream in(GetParam());
  ASSERT_TRUE(in) << GetParam();
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  testing::MemoryTarget target;
  int checks = 0;
  size_t i = 0;
  auto blank = [&](size_t k) { return k >= lines.size() || Words(lines[k]).empty(); };
  while (i < lines.size()) {
    if (blank(i) || lines[i][0] == '#') { ++i; continue; }
    const size_t at = i + 1;  // 1-based line of the directive
    const std::vector<std::string> head = Words(lines[i++]);
    const std::string where = GetParam() + ":" + std::to_string(at);
    if (head[0] == "table") {
      std::vector<FieldDef> fields;
      for (size_t k = 2; k + 2 < head.size(); k += 3) {
        FieldDef f{head[k], FieldType::kCharacter, static_cast<uint16_t>(std::stoi(head[k + 2])), 0};
        if (head[k + 1] == "CI") f.type = FieldType::kCiCharacter;
        if (head[k + 1] == "N") f.type = FieldType::kNumeric;
        if (head[k + 1] == "I") f.type = FieldType::kInteger;
        fields.push_back(f);
      }
      target.Add(head[1], fields);
      continue;
    }
    if (head[0] == "lock" || head[0] == "unlock") {
      ASSERT_NE(target.Find(head[1]), nullptr) << where;
      target.Find(head[1])->held_exclusively = head[0] == "lock";
      continue;
    }
    if (head[0] == "verify") {
      std::vector<std::string> problems = target.VerifyFullText(head[1]);
      EXPECT_TRUE(problems.empty()) << where << ": " << (problems.empty() ? "" : problems[0]);
      ++checks;
      continue;
    }
    ASSERT_TRUE(head[0] == "statement" || head[0] == "query") << where << ": unknown directive";
    std::string text;
    while (!blank(i) && lines[i] != "----") {
      text += (text.empty() ? "" : "\n") + lines[i++];
    }
    SqlStatement st;
    EngineStatus s = st.Prepare(text);
    if (s.ok()) s = st.Execute(target);
    EXPECT_EQ(target.open_tables(), 0) << where;
    ++checks;
    if (head[0] == "statement") {
      if (head[1] == "error") {
        const uint32_t want = static_cast<uint32_t>(std::stoul(head[2]));
        const uint32_t got = s.code() == code::kSqlError ? NativeErrorOf(s.text()) : s.code();
        EXPECT_EQ(got, want) << where << ": " << text << "\n" << s.text();
      } else {
        ASSERT_TRUE(s.ok()) << where << ": " << text << "\n" << s.text();
        if (head[1] == "count") {
          EXPECT_EQ(st.LastResult().affected, std::stoll(head[2])) << where << ": " << text;
        }
      }
      continue;
    }
    ASSERT_TRUE(s.ok()) << where << ": " << text << "\n" << s.text();
    ASSERT_EQ(i < lines.size() ? lines[i] : "", "----") << where << ": query without ----";
    ++i;
    std::vector<std::string> want;
    while (!blank(i)) want.push_back(lines[i++]);
    std::vector<std::string> got;
    for (const auto& row : st.LastResult().rows) {
      std::string r;
      for (size_t c = 0; c < row.size(); ++c) r += (c ? "|" : "") + testing::ShowValue(row[c]);
      got.push_back(r);
    }
    EXPECT_EQ(got, want) << where << ": " << text;
  }
  EXPECT_GT(checks, 0) << GetParam() << " checks nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseFileTest, ::testing::ValuesIn(CaseFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = fs::path(info.param).stem().string();
                           for (char& c : n) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

}  // namespace
}  // namespace inxbld::dbengine::sql
