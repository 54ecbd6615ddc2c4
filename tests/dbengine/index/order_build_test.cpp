// Order builds end to end over a table file of several scan chunks: every order kind of the
// benchmark, in memory and through the external merge, against a reference built from records
// read one by one; a damaged record and a duplicate key fail the build and leave the index
// file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dbengine/expr/key_expression.h"
#include "dbengine/table/field_spec.h"
#include "dbengine/table/table.h"
#include "dbengine/table/table_format.h"
#include "index_test_util.h"
#include "platform/env_wrapper.h"
#include "support/temp_dir.h"

namespace inxbld::dbengine {
namespace {

constexpr uint32_t kRecords = 30000;  // about 2.4 MB of records: several scan chunks

struct OrderCase {
  const char* tag;
  const char* expression;
  uint32_t options;
};

const OrderCase kOrders[] = {
    {"CODE", "CODE", index::kOptionUnique},
    {"CITYNAME", "CITY;NAME", 0},
    {"UNAME", "UPPER(NAME)", 0},
    {"BORN", "BORN", index::kOptionDescending},
    {"AMOUNT", "AMOUNT", 0},
    {"MIXED", "LEFT(CITY,3)+STR(AMOUNT);BORN", index::kOptionDescending},
};

class OrderBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ParseFieldSpec("CODE:C:12,NAME:C:30,CITY:C:20,BORN:D,AMOUNT:I", &fields_).ok());
    path_ = dir_.Path("bench.ADT");
    // The table file written in one piece: live, deleted and null-bearing records.
    TableHeader h = LayOut(fields_);
    h.record_count = kRecords;
    std::string bytes = EncodeHeader(h);
    std::mt19937 rng(17);
    const char* last[] = {"Albrecht", "baumann", "CONRAD", "Dietrich", "eckert", "Fischer"};
    for (uint32_t i = 0; i < kRecords; ++i) {
      std::vector<Value> v;
      char code[16];
      std::snprintf(code, sizeof code, "K%011u", (i * 2654435761u) % 100000000u);
      v.push_back(Value::Text(code));
      v.push_back(i % 97 == 0 ? Value::Null()
                              : Value::Text(std::string(last[rng() % 6]) + " " +
                                            std::to_string(rng() % 50)));
      v.push_back(Value::Text(i % 89 == 0 ? "" : "City" + std::to_string(rng() % 40)));
      v.push_back(i % 83 == 0 ? Value::Null() : Value::Date(2420000 + int32_t(rng() % 30000)));
      v.push_back(Value::Number(double(int32_t(rng() % 2000001) - 1000000)));
      bytes += EncodeRecord(h, i % 101 == 5, v);
    }
    table_bytes_ = bytes;
    dir_.WriteFile("bench.ADT", bytes);
  }

  std::unique_ptr<Table> Open(size_t budget) {
    Table::Options o;
    o.exclusive = true;
    o.collation = collation::Collation::Binary();
    o.sort_budget = budget;
    std::unique_ptr<Table> t;
    EngineStatus s = Table::Open(platform::Env::Default(), path_, o, &t);
    EXPECT_TRUE(s.ok()) << s.text();
    return t;
  }

  // The record numbers of an order as a plain sort of (key, record number) gives them, keys
  // evaluated on records read one at a time.
  std::vector<uint32_t> Expected(Table& t, const OrderCase& c) {
    std::unique_ptr<expr::KeyExpression> k;
    EXPECT_TRUE(expr::KeyExpression::Parse(c.expression, fields_, collation::Collation::Binary(),
                                           &k).ok());
    std::vector<std::pair<std::string, uint32_t>> entries;
    for (uint32_t n = 1; n <= t.File().RecordCount(); ++n) {
      std::vector<Value> values;
      bool deleted = false;
      EXPECT_TRUE(t.File().Read(n, &values, &deleted).ok());
      if (deleted) continue;
      std::string key(k->KeyLength(), '\0');
      k->Evaluate(RecordValues(&fields_, values), key.data());
      if (c.options & index::kOptionDescending)
        for (char& ch : key) ch = char(255 - uint8_t(ch));
      entries.emplace_back(key, n);
    }
    std::sort(entries.begin(), entries.end());
    std::vector<uint32_t> out;
    for (const auto& e : entries) out.push_back(e.second);
    return out;
  }

  static std::vector<uint32_t> Walk(Table& t, size_t order) {
    return index::OrderRecnos(*t.Index(), order);
  }

  inxbld::testing::TempDir dir_;
  std::vector<FieldDef> fields_;
  std::string path_;
  std::string table_bytes_;
};

TEST_F(OrderBuildTest, EveryOrderMatchesAPlainSortInMemoryAndThroughTheMerge) {
  // 16 MiB: all in memory; 64 KiB: runs merged with the buffers; 6 KiB: merge passes.
  for (size_t budget : {size_t(16) << 20, size_t(64) << 10, size_t(6) << 10}) {
    std::filesystem::remove(dir_.Path("bench.Adi"));
    auto t = Open(budget);
    ASSERT_TRUE(t);
    for (size_t i = 0; i < std::size(kOrders); ++i) {
      const OrderCase& c = kOrders[i];
      EngineStatus s = t->CreateOrder(c.tag, c.expression, c.options, 0);
      ASSERT_TRUE(s.ok()) << c.tag << " budget " << budget << ": " << s.text();
      EXPECT_EQ(Walk(*t, i), Expected(*t, c)) << c.tag << " budget " << budget;
    }
    // The one-scan rebuild of all of them gives the same orders.
    ASSERT_TRUE(t->Reindex(0).ok());
    for (size_t i = 0; i < std::size(kOrders); ++i)
      EXPECT_EQ(Walk(*t, i), Expected(*t, kOrders[i])) << "reindexed " << kOrders[i].tag;
    std::vector<std::string> problems;
    ASSERT_TRUE(t->Verify(&problems).ok());
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
}

TEST_F(OrderBuildTest, DamagedRecordOrDuplicateKeyLeavesTheIndexFileAsItWas) {
  struct Failure {
    const char* what;
    uint32_t record;      // 1-based record whose bytes are changed
    bool break_checksum;  // else: its CODE becomes that of record 1 (a duplicate)
    uint32_t code;
    const char* text;     // expected in the error text
  };
  const Failure failures[] = {
      {"checksum in a later chunk", 29000, true, code::kCorruptFile, "record 29000"},
      {"checksum of the last record", kRecords, true, code::kCorruptFile, "record 30000"},
      {"duplicate far apart", 28001, false, code::kUniqueKeyViolation, "\"CODE\""},
  };
  const TableHeader h = LayOut(fields_);
  for (const Failure& f : failures) {
    for (size_t budget : {size_t(16) << 20, size_t(6) << 10}) {
      std::string bytes = table_bytes_;
      const size_t at = h.header_length + size_t(f.record - 1) * h.record_length;
      if (f.break_checksum) {
        bytes[at + h.offsets[4] + 2] ^= 0x40;
      } else {
        // Same code as record 1, checksum sealed again: a sound record with a duplicate key.
        std::vector<Value> values;
        bool deleted = false;
        const std::string first = bytes.substr(h.header_length, h.record_length);
        ASSERT_TRUE(DecodeRecord("t", h, 1, first, &deleted, &values).ok());
        std::vector<Value> mine;
        ASSERT_TRUE(DecodeRecord("t", h, f.record, bytes.substr(at, h.record_length), &deleted,
                                 &mine).ok());
        mine[0] = values[0];
        bytes.replace(at, h.record_length, EncodeRecord(h, false, mine));
      }
      // One order built over the sound table, then the table damaged under it.
      dir_.WriteFile("bench.ADT", table_bytes_);
      std::filesystem::remove(dir_.Path("bench.Adi"));
      {
        auto sound = Open(budget);
        ASSERT_TRUE(sound);
        ASSERT_TRUE(sound->CreateOrder("AMOUNT", "AMOUNT", 0, 0).ok());
      }
      dir_.WriteFile("bench.ADT", bytes);
      const std::string before = inxbld::testing::ReadWholeFile(dir_.Path("bench.Adi"));
      auto t = Open(budget);
      ASSERT_TRUE(t);
      EngineStatus s = t->CreateOrder("CODE", "CODE", index::kOptionUnique, 0);
      EXPECT_EQ(s.code(), f.code) << f.what << ": " << s.text();
      EXPECT_NE(s.text().find(f.text), std::string::npos) << f.what << ": " << s.text();
      EXPECT_EQ(inxbld::testing::ReadWholeFile(dir_.Path("bench.Adi")), before) << f.what;
      EXPECT_EQ(t->Orders().size(), 1u) << f.what;
    }
  }
}

// An Env whose table files fail every read that reaches past a given offset.
class FailingReadEnv : public platform::EnvWrapper {
 public:
  explicit FailingReadEnv(uint64_t fail_from) : EnvWrapper(platform::Env::Default()), from_(fail_from) {}
  platform::Status OpenFile(const std::string& path, platform::AccessMode access,
                            platform::ShareMode share, platform::Disposition disposition,
                            std::unique_ptr<platform::File>* out) override {
    platform::Status s = EnvWrapper::OpenFile(path, access, share, disposition, out);
    if (s.ok() && path.size() > 4 && path.compare(path.size() - 4, 4, ".ADT") == 0)
      *out = std::make_unique<File>(std::move(*out), from_);
    return s;
  }

 private:
  class File : public platform::File {
   public:
    File(std::unique_ptr<platform::File> f, uint64_t from) : f_(std::move(f)), from_(from) {}
    platform::Status Read(uint64_t offset, size_t n, char* buf, size_t* read) override {
      if (offset + n > from_) return platform::Status::Error(platform::kErrorInvalidHandle, "bad sector");
      return f_->Read(offset, n, buf, read);
    }
    platform::Status Write(uint64_t o, const char* d, size_t n) override { return f_->Write(o, d, n); }
    platform::Status Append(const char* d, size_t n) override { return f_->Append(d, n); }
    platform::Status Sync() override { return f_->Sync(); }
    platform::Status Size(uint64_t* size) override { return f_->Size(size); }
    platform::Status Truncate(uint64_t size) override { return f_->Truncate(size); }
    const std::string& Path() const override { return f_->Path(); }
    platform::Status LockRange(uint64_t o, uint64_t l, bool w) override { return f_->LockRange(o, l, w); }
    platform::Status UnlockRange(uint64_t o, uint64_t l) override { return f_->UnlockRange(o, l); }

   private:
    std::unique_ptr<platform::File> f_;
    uint64_t from_;
  };
  uint64_t from_;
};

TEST_F(OrderBuildTest, ReadFailureInTheMiddleOfTheScanFailsTheBuildAndChangesNothing) {
  {
    auto t = Open(size_t(16) << 20);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->CreateOrder("AMOUNT", "AMOUNT", 0, 0).ok());
  }
  const std::string before = inxbld::testing::ReadWholeFile(dir_.Path("bench.Adi"));
  const TableHeader h = LayOut(fields_);
  // A failing read in the first chunk, in a middle one, and in the last.
  for (uint32_t record : {2u, 15000u, kRecords}) {
    FailingReadEnv env(h.header_length + uint64_t(record) * h.record_length - 1);
    Table::Options o;
    o.exclusive = true;
    o.collation = collation::Collation::Binary();
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::Open(&env, path_, o, &t).ok());
    EngineStatus s = t->CreateOrder("CODE", "CODE", index::kOptionUnique, 0);
    EXPECT_EQ(s.code(), code::kIoError) << record << ": " << s.text();
    EXPECT_NE(s.text().find("bad sector"), std::string::npos) << s.text();
    t.reset();
    EXPECT_EQ(inxbld::testing::ReadWholeFile(dir_.Path("bench.Adi")), before) << record;
  }
}

}  // namespace
}  // namespace inxbld::dbengine
