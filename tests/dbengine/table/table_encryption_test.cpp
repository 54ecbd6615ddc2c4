// Encrypted tables through the table layer: converted in place by EncryptTable, opened locked,
// enabled with the password (a wrong one refused), indexed with small sort budgets while
// every byte written to any file is checked for the plain values, locked again, damaged,
// and converted back.
#include "dbengine/table/table_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

#include "dbengine/crypto/key_header.h"
#include "dbengine/table/change_journal.h"
#include "dbengine/table/field_spec.h"
#include "dbengine/table/table.h"
#include "platform/env_wrapper.h"
#include "support/temp_dir.h"

namespace inxbld::dbengine {
namespace {

constexpr crypto::KdfParams kFast{10, 1};
const char kPassword[] = "S3cret-pass";

// Records every byte written through any file it opens, per path, also of files since
// deleted (sort runs).
class RecordingEnv : public platform::EnvWrapper {
 public:
  RecordingEnv() : EnvWrapper(platform::Env::Default()) {}
  platform::Status OpenFile(const std::string& path, platform::AccessMode access,
                            platform::ShareMode share, platform::Disposition disposition,
                            std::unique_ptr<platform::File>* out) override {
    std::unique_ptr<platform::File> inner;
    platform::Status s = target()->OpenFile(path, access, share, disposition, &inner);
    if (s.ok()) *out = std::make_unique<Recorder>(this, std::move(inner));
    return s;
  }
  // Paths whose written bytes contain text.
  std::vector<std::string> WritersOf(const std::string& text) {
    std::lock_guard<std::mutex> l(mu_);
    std::vector<std::string> found;
    for (const auto& [path, bytes] : written_)
      if (bytes.find(text) != std::string::npos) found.push_back(path);
    return found;
  }
  size_t FilesWritten() {
    std::lock_guard<std::mutex> l(mu_);
    return written_.size();
  }
  // Paths written other than those given.
  size_t OtherFilesWritten(const std::vector<std::string>& known) {
    std::lock_guard<std::mutex> l(mu_);
    size_t n = 0;
    for (const auto& [path, bytes] : written_)
      n += std::find(known.begin(), known.end(), path) == known.end();
    return n;
  }
  void Forget() {
    std::lock_guard<std::mutex> l(mu_);
    written_.clear();
  }

 private:
  class Recorder : public platform::File {
   public:
    Recorder(RecordingEnv* env, std::unique_ptr<platform::File> f) : env_(env), f_(std::move(f)) {}
    platform::Status Read(uint64_t o, size_t n, char* b, size_t* r) override { return f_->Read(o, n, b, r); }
    platform::Status Write(uint64_t o, const char* d, size_t n) override {
      env_->Note(Path(), d, n);
      return f_->Write(o, d, n);
    }
    platform::Status Append(const char* d, size_t n) override {
      env_->Note(Path(), d, n);
      return f_->Append(d, n);
    }
    platform::Status Sync() override { return f_->Sync(); }
    platform::Status Size(uint64_t* s) override { return f_->Size(s); }
    platform::Status Truncate(uint64_t s) override { return f_->Truncate(s); }
    const std::string& Path() const override { return f_->Path(); }
    platform::Status LockRange(uint64_t o, uint64_t l, bool w) override { return f_->LockRange(o, l, w); }
    platform::Status UnlockRange(uint64_t o, uint64_t l) override { return f_->UnlockRange(o, l); }

   private:
    RecordingEnv* env_;
    std::unique_ptr<platform::File> f_;
  };
  void Note(const std::string& path, const char* d, size_t n) {
    std::lock_guard<std::mutex> l(mu_);
    written_[path].append(d, n);
  }
  std::mutex mu_;
  std::map<std::string, std::string> written_;
};

std::string Name(int i) { return "Zebulon" + std::to_string(100000 + i); }

class TableEncryptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.Path("Secrets.ADT");
    std::vector<FieldDef> fields;
    ASSERT_TRUE(ParseFieldSpec("NAME:C:20,QTY:I", &fields).ok());
    ASSERT_TRUE(TableFile::Create(&env_, path_, fields).ok());
    auto t = Open();
    for (int i = 0; i < kRows; ++i) {
      uint32_t recno = 0;
      ASSERT_TRUE(t->Append({Value::Text(Name(i)), Value::Number(i)}, &recno).ok());
    }
    ASSERT_TRUE(t->CreateOrder("BYNAME", "NAME", 0, 0).ok());
  }

  std::unique_ptr<Table> Open(bool exclusive = true, size_t budget = index::kDefaultSortBudget) {
    Table::Options o;
    o.exclusive = exclusive;
    o.collation = collation::Collation::Binary();
    o.sort_budget = budget;
    std::unique_ptr<Table> t;
    EngineStatus s = Table::Open(&env_, path_, o, &t);
    EXPECT_TRUE(s.ok()) << s.text();
    return t;
  }
  void Encrypt() {
    EngineStatus s = EncryptTable(&env_, path_, kPassword, kFast);
    ASSERT_TRUE(s.ok()) << s.text();
  }
  // The plain values found in the files of the folder.
  std::vector<std::string> PlainOnDisk() {
    std::vector<std::string> found;
    for (const std::string& file : {path_, IndexPathFor(path_)}) {
      const std::string bytes = testing::ReadWholeFile(file);
      for (int i = 0; i < kRows; i += 7)
        if (bytes.find(Name(i)) != std::string::npos) found.push_back(file + ": " + Name(i));
    }
    return found;
  }

  static constexpr int kRows = 300;
  testing::TempDir dir_;
  RecordingEnv env_;
  std::string path_;
};

TEST_F(TableEncryptionTest, LockedUntilTheRightPasswordThenEverythingWorks) {
  ASSERT_FALSE(PlainOnDisk().empty());  // the check below can see plain values
  Encrypt();
  EXPECT_TRUE(PlainOnDisk().empty()) << PlainOnDisk()[0];

  auto t = Open();
  ASSERT_TRUE(t->Encrypted());
  EXPECT_TRUE(t->Locked());
  ASSERT_EQ(t->Fields().size(), 2u);  // the field definitions are stored in clear
  EXPECT_EQ(t->Fields()[0].name, "NAME");
  std::vector<Value> values;
  bool deleted = false;
  uint32_t recno = 0;
  std::vector<std::string> problems;
  // Every way to the records or orders says why it cannot go on.
  EXPECT_EQ(t->Refresh().code(), code::kEncryptionNotEnabled);
  EXPECT_EQ(t->Append({Value::Text("x"), Value::Number(1)}, &recno).code(), code::kEncryptionNotEnabled);
  EXPECT_EQ(t->Delete(1).code(), code::kEncryptionNotEnabled);
  EXPECT_EQ(t->CreateOrder("Q", "QTY", 0, 0).code(), code::kEncryptionNotEnabled);
  EXPECT_EQ(t->Reindex(0).code(), code::kEncryptionNotEnabled);
  EXPECT_EQ(t->Verify(&problems).code(), code::kEncryptionNotEnabled);
  EXPECT_TRUE(t->Orders().empty());
  EXPECT_EQ(t->DisableEncryption().code(), code::kNothingToDo);

  for (const char* wrong : {"", "s3cret-pass", "S3cret-pass "}) {
    EXPECT_EQ(t->EnableEncryption(wrong).code(), code::kWrongPassword) << wrong;
    EXPECT_TRUE(t->Locked());
  }
  ASSERT_TRUE(t->EnableEncryption(kPassword).ok());
  EXPECT_FALSE(t->Locked());
  EXPECT_EQ(t->EnableEncryption(kPassword).code(), code::kNothingToDo);
  ASSERT_TRUE(t->Refresh().ok());
  ASSERT_EQ(t->File().RecordCount(), uint32_t(kRows));
  ASSERT_TRUE(t->File().Read(42, &values, &deleted).ok());
  EXPECT_EQ(values[0].text, Name(41));
  ASSERT_EQ(t->Orders().size(), 1u);
  EXPECT_EQ(t->Orders()[0].key_count, uint32_t(kRows));

  // Changes, orders and checks, with nothing plain written anywhere.
  env_.Forget();
  EngineStatus as = t->Append({Value::Text(Name(kRows)), Value::Number(7)}, &recno);
  ASSERT_TRUE(as.ok()) << as.text();
  ASSERT_TRUE(t->Delete(3).ok());
  ASSERT_TRUE(t->CreateOrder("BYQTY", "QTY", 0, 0).ok());
  ASSERT_TRUE(t->Reindex(0).ok());
  ASSERT_TRUE(t->Verify(&problems).ok());
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_GT(env_.FilesWritten(), 0u);
  EXPECT_TRUE(env_.WritersOf(Name(kRows)).empty());
  EXPECT_TRUE(env_.WritersOf(Name(10)).empty());
  EXPECT_TRUE(env_.WritersOf(kPassword).empty());

  ASSERT_TRUE(t->DisableEncryption().ok());
  EXPECT_TRUE(t->Locked());
  EXPECT_EQ(t->Refresh().code(), code::kEncryptionNotEnabled);
  EXPECT_EQ(t->Verify(&problems).code(), code::kEncryptionNotEnabled);
  // Still held with the table's share mode while locked.
  EXPECT_EQ(Table::Open(&env_, path_, Table::Options{false, false, collation::Collation::Binary()}, &t)
                .code(), code::kTableInUse);
}

// A table without an index file gets an encrypted one from its first order; a large build
// with a tiny sort budget spills sorted runs to temporary files, and none of them is plain.
TEST_F(TableEncryptionTest, NewIndexFileAndSortRunsAreEncrypted) {
  {
    auto t = Open();
    for (int i = kRows; i < 6000; ++i) {
      uint32_t recno = 0;
      ASSERT_TRUE(t->Append({Value::Text(Name(i)), Value::Number(i)}, &recno).ok());
    }
  }
  ASSERT_TRUE(env_.DeleteFile(IndexPathFor(path_)).ok());
  Encrypt();
  env_.Forget();
  auto t = Open(true, /*budget=*/64 << 10);
  ASSERT_TRUE(t->EnableEncryption(kPassword).ok());
  EXPECT_TRUE(t->Orders().empty());
  ASSERT_TRUE(t->CreateOrder("BYNAME", "NAME", 0, 0).ok());
  ASSERT_TRUE(t->CreateOrder("BYQTY", "QTY", index::kOptionDescending, 0).ok());
  // Sort runs went to files beside the index file, which are gone again.
  EXPECT_GE(env_.OtherFilesWritten({path_, IndexPathFor(path_)}), 1u);
  for (int i = 0; i < 6000; i += 501)
    EXPECT_TRUE(env_.WritersOf(Name(i)).empty()) << Name(i) << " in " << env_.WritersOf(Name(i))[0];
  std::vector<std::string> problems;
  ASSERT_TRUE(t->Verify(&problems).ok());
  EXPECT_TRUE(problems.empty());
  t.reset();
  EXPECT_TRUE(PlainOnDisk().empty());
  // The new index file opens with the table's password.
  t = Open();
  ASSERT_TRUE(t->EnableEncryption(kPassword).ok());
  EXPECT_EQ(t->Orders().size(), 2u);
}

// Error texts reach dialogs and logs: a duplicate key of an encrypted table is not shown.
TEST_F(TableEncryptionTest, DuplicateKeyErrorsDoNotShowTheKey) {
  uint32_t recno = 0;
  {
    auto plain = Open();
    ASSERT_TRUE(plain->Append({Value::Text(Name(5)), Value::Number(5)}, &recno).ok());
    const EngineStatus s = plain->CreateOrder("UNAME", "NAME", index::kOptionUnique, 0);
    ASSERT_EQ(s.code(), code::kUniqueKeyViolation);
    EXPECT_NE(s.text().find(Name(5)), std::string::npos) << s.text();  // a plain table names it
  }
  Encrypt();
  auto t = Open();
  ASSERT_TRUE(t->EnableEncryption(kPassword).ok());
  auto expect_hidden = [](const EngineStatus& s, const std::string& key) {
    EXPECT_EQ(s.code(), code::kUniqueKeyViolation);
    EXPECT_EQ(s.text().find(key), std::string::npos) << s.text();
    EXPECT_NE(s.text().find("UNAME"), std::string::npos) << s.text();
    EXPECT_NE(s.text().find("not shown"), std::string::npos) << s.text();
  };
  expect_hidden(t->CreateOrder("UNAME", "NAME", index::kOptionUnique, 0), Name(5));
  ASSERT_TRUE(t->Delete(kRows + 1).ok());
  ASSERT_TRUE(t->CreateOrder("UNAME", "NAME", index::kOptionUnique, 0).ok());
  expect_hidden(t->Append({Value::Text(Name(7)), Value::Number(1)}, &recno), Name(7));
  ASSERT_TRUE(t->Reindex(0).ok());
  expect_hidden(t->Append({Value::Text(Name(9)), Value::Number(1)}, &recno), Name(9));

  // A record the orders do not know (written past them): verify names it without its key.
  ASSERT_TRUE(t->File().Append({Value::Text("Quillfeather"), Value::Number(3)}, &recno).ok());
  std::vector<std::string> problems;
  ASSERT_TRUE(t->Verify(&problems).ok());
  ASSERT_FALSE(problems.empty());
  for (const std::string& line : problems) {
    EXPECT_EQ(line.find("Quillfeather"), std::string::npos) << line;
    EXPECT_NE(line.find("(not shown)"), std::string::npos) << line;
  }
}

TEST_F(TableEncryptionTest, DamagedBlockIsAnErrorNamingTheFile) {
  Encrypt();
  const std::string good = testing::ReadWholeFile(path_);
  std::string bytes = good;
  bytes[bytes.size() - 100] ^= 0x20;  // inside the last block of records
  dir_.WriteFile("Secrets.ADT", bytes);
  auto t = Open();
  ASSERT_TRUE(t->EnableEncryption(kPassword).ok());
  std::vector<Value> values;
  bool deleted = false;
  EngineStatus s = t->File().Read(kRows, &values, &deleted);
  EXPECT_EQ(s.code(), code::kCorruptFile);
  EXPECT_NE(s.text().find(path_), std::string::npos) << s.text();
  EXPECT_NE(s.text().find("authentication"), std::string::npos) << s.text();
  EXPECT_NE(s.text().find("block"), std::string::npos) << s.text();
  EXPECT_TRUE(values.empty());
  ASSERT_TRUE(t->File().Read(1, &values, &deleted).ok());  // other blocks still read
  t.reset();

  // A damaged index file: enabling fails naming it, as opening a plain table would.
  dir_.WriteFile("Secrets.ADT", good);
  const std::string index = IndexPathFor(path_);
  bytes = testing::ReadWholeFile(index);
  bytes[bytes.size() - 20] ^= 0x01;
  dir_.WriteFile("Secrets.Adi", bytes);
  t = Open();
  s = t->EnableEncryption(kPassword);
  EXPECT_EQ(s.code(), code::kCorruptFile) << s.text();
  EXPECT_NE(s.text().find(index), std::string::npos) << s.text();
  EXPECT_TRUE(t->Locked());
}

TEST_F(TableEncryptionTest, ConversionsLeaveTheOriginalUntouchedOnFailure) {
  const std::string plain_table = testing::ReadWholeFile(path_);
  const std::string plain_index = testing::ReadWholeFile(IndexPathFor(path_));
  EXPECT_EQ(DecryptTable(&env_, path_, kPassword).code(), code::kInvalidArgument);
  Encrypt();
  const std::string enc_table = testing::ReadWholeFile(path_);
  const std::string enc_index = testing::ReadWholeFile(IndexPathFor(path_));
  // A journal left beside the table belongs to the form the table has now.
  auto with_journal = [&](const std::function<EngineStatus()>& convert) {
    std::unique_ptr<platform::File> j;
    EXPECT_TRUE(env_.OpenFile(JournalPathFor(path_), platform::AccessMode::kReadWrite,
                              platform::ShareMode::kShared, platform::Disposition::kCreateNew, &j)
                    .ok());
    j.reset();
    EngineStatus s = convert();
    EXPECT_TRUE(env_.DeleteFile(JournalPathFor(path_)).ok());
    return s;
  };
  struct Case {
    const char* what;
    EngineStatus status;
    uint32_t code;
  } cases[] = {
      {"wrong password", DecryptTable(&env_, path_, "nope"), code::kWrongPassword},
      {"encrypted twice", EncryptTable(&env_, path_, kPassword, kFast), code::kInvalidArgument},
      {"unfinished change", with_journal([&] { return DecryptTable(&env_, path_, kPassword); }),
       code::kInvalidArgument},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status.code(), c.code) << c.what;
    EXPECT_EQ(testing::ReadWholeFile(path_), enc_table) << c.what;
    EXPECT_EQ(testing::ReadWholeFile(IndexPathFor(path_)), enc_index) << c.what;
  }
  {
    auto held = Open();  // anyone holding the table stops the conversion
    EXPECT_EQ(DecryptTable(&env_, path_, kPassword).code(), code::kTableInUse);
  }
  EXPECT_EQ(testing::ReadWholeFile(path_), enc_table);
  ASSERT_TRUE(DecryptTable(&env_, path_, kPassword).ok());
  EXPECT_EQ(testing::ReadWholeFile(path_), plain_table);
  EXPECT_EQ(testing::ReadWholeFile(IndexPathFor(path_)), plain_index);
  EXPECT_FALSE(env_.FileExists(path_ + ".convert"));
  EXPECT_FALSE(env_.FileExists(path_ + ".replaced"));
  auto t = Open();
  EXPECT_FALSE(t->Encrypted());
}

}  // namespace
}  // namespace inxbld::dbengine
