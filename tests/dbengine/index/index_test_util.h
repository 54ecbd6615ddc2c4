// Shared set-up of the index tests: a table in memory, an index file in a temporary folder
// opened through a chosen Env, and helpers to list an order's record numbers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbengine/collation/collation.h"
#include "dbengine/expr/test_records.h"
#include "dbengine/index/index_file.h"
#include "platform/env.h"
#include "support/temp_dir.h"

namespace inxbld::dbengine::index {

inline std::shared_ptr<const collation::Collation> AnsiCollation() {
  std::shared_ptr<const collation::Collation> c;
  EngineStatus s = collation::Collation::Load(
      "Ansi.chr", inxbld::testing::ReadWholeFile(std::string(INXBLD_SOURCE_DIR) + "/data/Ansi.chr"),
      &c);
  EXPECT_TRUE(s.ok()) << s.text();
  return c;
}

inline const std::vector<FieldDef>& TestFields() {
  static const std::vector<FieldDef> fields = {
      {"NAME", FieldType::kCharacter, 12, 0},
      {"CITY", FieldType::kCiCharacter, 10, 0},
      {"QTY", FieldType::kInteger, 4, 0},
      {"BORN", FieldType::kDate, 8, 0},
  };
  return fields;
}

// The record numbers of an order, walked in key order with a cursor.
inline std::vector<uint32_t> OrderRecnos(IndexFile& index, size_t order) {
  std::unique_ptr<Cursor> c;
  EXPECT_TRUE(index.OpenCursor(order, &c).ok());
  std::vector<uint32_t> out;
  EngineStatus s = c->First();
  while (s.ok() && !c->AtEnd()) {
    out.push_back(c->Recno());
    s = c->Next();
  }
  EXPECT_TRUE(s.ok()) << s.text();
  return out;
}

class IndexTest : public ::testing::Test {
 protected:
  IndexTest() : table_(TestFields()) {}

  std::string IndexPath() const { return dir_.Path("Items.Adi"); }

  // Opens (create: makes empty) the index file through env.
  std::unique_ptr<IndexFile> OpenIndex(bool create, platform::Env* env = nullptr,
                                       EngineStatus* status = nullptr) {
    if (!env) env = platform::Env::Default();
    std::unique_ptr<platform::File> file;
    platform::Status ps = env->OpenFile(
        IndexPath(), platform::AccessMode::kReadWrite, platform::ShareMode::kShared,
        create ? platform::Disposition::kCreateAlways : platform::Disposition::kOpenExisting,
        &file);
    EXPECT_TRUE(ps.ok()) << ps.ToString();
    if (!ps.ok()) return nullptr;
    std::unique_ptr<IndexFile> index;
    EngineStatus s = create ? IndexFile::Create(env, std::move(file), TestFields(), collation_,
                                                &index)
                            : IndexFile::Open(env, std::move(file), TestFields(), collation_,
                                              &index);
    if (status) *status = s;
    else EXPECT_TRUE(s.ok()) << s.text();
    return index;
  }

  static std::vector<uint32_t> Recnos(IndexFile& index, size_t order) {
    return OrderRecnos(index, order);
  }

  std::vector<std::string> Problems(IndexFile& index) {
    std::vector<std::string> problems;
    EngineStatus s = index.Verify(table_, &problems);
    EXPECT_TRUE(s.ok()) << s.text();
    return problems;
  }

  std::string FileBytes() const { return inxbld::testing::ReadWholeFile(IndexPath()); }
  // The file's bytes with the header's random identity (and so its checksum) zeroed, for
  // comparing files created apart.
  std::string FileBytesBesideIdentity() const { return BesideIdentity(FileBytes()); }
  static std::string BesideIdentity(std::string b) {
    for (size_t i : {12, 13, 14, 15, 32, 33, 34, 35, 36, 37, 38, 39})
      if (i < b.size()) b[i] = '\0';
    return b;
  }

  inxbld::testing::TempDir dir_;
  testing::MemoryTable table_;
  std::shared_ptr<const collation::Collation> collation_ = AnsiCollation();
};

inline Value Day(int n) { return Value::Date(2451545 + n); }  // 2000-01-01 + n

}  // namespace inxbld::dbengine::index
