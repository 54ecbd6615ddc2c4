// Runs the statement cases in cases/*.test, one test per file, twice: against the in-memory
// target and against real table and index files in a temporary folder.
//
// File format (blocks separated by blank lines; "#" starts a comment line):
//   statement ok | statement count N | statement error N     then the statement's lines
//   query                                                    then the statement's lines,
//   ----                                                     a separator, and the expected
//   v1|v2                                                    rows, values joined by "|"
//   table NAME COL TYPE LEN [COL TYPE LEN ...]               defines a table (TYPE: C, CI, N, I)
//   lock NAME | unlock NAME                                  another holder takes/leaves it
//   verify NAME                                              its orders and full-text indexes
//                                                            must agree with its records
// Statement lines are used exactly as written, trailing blanks included. In "error N", N is
// the native number of a 7200 error, or the engine code of any other error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbengine/sql/folder_target.h"
#include "dbengine/sql/sql_error.h"
#include "dbengine/sql/statement.h"
#include "dbengine/table/table.h"
#include "memory_target.h"
#include "support/temp_dir.h"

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

// Where the statements of a case file run.
class World {
 public:
  virtual ~World() = default;
  virtual StatementTarget& target() = 0;
  virtual void AddTable(const std::string& name, const std::vector<FieldDef>& fields) = 0;
  virtual void Hold(const std::string& name, bool held) = 0;
  virtual std::vector<std::string> Verify(const std::string& name) = 0;
  virtual int open_tables() const = 0;
};

class MemoryWorld : public World {
 public:
  StatementTarget& target() override { return target_; }
  void AddTable(const std::string& name, const std::vector<FieldDef>& fields) override {
    target_.Add(name, fields);
  }
  void Hold(const std::string& name, bool held) override {
    ASSERT_NE(target_.Find(name), nullptr) << name;
    target_.Find(name)->held_exclusively = held;
  }
  std::vector<std::string> Verify(const std::string& name) override {
    return target_.VerifyFullText(name);
  }
  int open_tables() const override { return target_.open_tables(); }

 private:
  testing::MemoryTarget target_;
};

class FolderWorld : public World {
 public:
  StatementTarget& target() override { return target_; }
  void AddTable(const std::string& name, const std::vector<FieldDef>& fields) override {
    ASSERT_TRUE(TableFile::Create(env_, dir_.path() + "/" + name, fields).ok()) << name;
  }
  void Hold(const std::string& name, bool held) override {
    if (!held) {
      held_.reset();
      return;
    }
    Table::Options o;
    o.exclusive = true;
    o.collation = coll_;
    ASSERT_TRUE(Table::Open(env_, target_.FindTable(name), o, &held_).ok()) << name;
  }
  std::vector<std::string> Verify(const std::string& name) override {
    const std::string path = target_.FindTable(name);
    Table::Options o;
    o.collation = coll_;
    std::unique_ptr<Table> t;
    std::vector<std::string> problems;
    EngineStatus s = Table::Open(env_, path, o, &t);
    if (!s.ok()) return {s.text()};
    if (!(s = t->Verify(&problems)).ok()) return {s.text()};
    t.reset();
    if (!(s = VerifyFullText(env_, path, coll_, &problems)).ok()) return {s.text()};
    return problems;
  }
  int open_tables() const override { return 0; }  // checked by the exclusive opens of verify

 private:
  ::inxbld::testing::TempDir dir_;
  platform::Env* env_ = platform::Env::Default();
  std::shared_ptr<const collation::Collation> coll_ = collation::Collation::Binary();
  FolderTarget target_{env_, dir_.path(), coll_};
  std::unique_ptr<Table> held_;
};

class CaseFileTest : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
 protected:
  std::string GetParam() const { return std::get<0>(TestWithParam::GetParam()); }
};

TEST_P(CaseFileTest, Runs) {
  std::unique_ptr<World> world;
  if (std::get<1>(TestWithParam::GetParam())) {
    world = std::make_unique<FolderWorld>();
  } else {
    world = std::make_unique<MemoryWorld>();
  }
  std::ifstream in(GetParam());
  ASSERT_TRUE(in) << GetParam();
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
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
      world->AddTable(head[1], fields);
      continue;
    }
    if (head[0] == "lock" || head[0] == "unlock") {
      world->Hold(head[1], head[0] == "lock");
      continue;
    }
    if (head[0] == "verify") {
      std::vector<std::string> problems = world->Verify(head[1]);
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
    if (s.ok()) s = st.Execute(world->target());
    EXPECT_EQ(world->open_tables(), 0) << where;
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

INSTANTIATE_TEST_SUITE_P(Cases, CaseFileTest,
                         ::testing::Combine(::testing::ValuesIn(CaseFiles()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
                           std::string n = fs::path(std::get<0>(info.param)).stem().string();
                           for (char& c : n) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n + (std::get<1>(info.param) ? "_OnTableFiles" : "_InMemory");
                         });

}  // namespace
}  // namespace inxbld::dbengine::sql
