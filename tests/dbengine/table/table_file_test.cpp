/*
 * Exercises TableFile against real files in a temporary folder made for each test: creating a
 * table, appending and reading rows back, deleting and scanning, share-mode conflicts between
 * handles, corruption detection, and the update lock. Each test calls Create before any Open,
 * since Open on a missing path reports kFileNotFound. The fault tests give Open a TestEnv so that
 * a chosen write or lock call fails, then reopen through the default Env to see what reached disk.
 * Corrupt flips one bit in place and undoes itself when called twice, so the exhaustive test can
 * restore each byte after checking it.
 */
#include "dbengine/table/table_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "dbengine/table/field_spec.h"
#include "support/test_env.h"

namespace inxbld::dbengine {
namespace {

namespace fs = std::filesystem;
using platform::ShareMode;

class TableFileTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so different tests and parallel runs
  // never share a file; remove_all first clears whatever an aborted earlier run left behind.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tablefile_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "Items.ADT").string();
    // One field of each of the five kinds the tests read back, in the same order that Row fills
    // the values.
    ASSERT_TRUE(ParseFieldSpec("RECID:C:8,QTY:I,PRICE:N:9.2,DAY:D,OK:L", &fields_).ok());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Only the text and the quantity vary. The price, date and logical values are fixed, so rows are
  // told apart by their first two values.
  std::vector<Value> Row(const std::string& id, double qty) {
    return {Value::Text(id), Value::Number(qty), Value::Number(1.25), Value::Date(2460000),
            Value::Logical(true)};
  }

  // Uses EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
  // returning void. Callers check the returned pointer themselves.
  std::unique_ptr<TableFile> OpenShared() {
    std::unique_ptr<TableFile> t;
    EngineStatus s = TableFile::Open(env_, path_, ShareMode::kShared, false, &t);
    EXPECT_TRUE(s.ok()) << s.text();
    return t;
  }

  // XOR with 0x40 changes exactly one bit, so a second call at the same offset restores the byte.
  // The second fseek is required because a C stream needs a positioning call between a read and a
  // write on the same stream.
  void Corrupt(uint64_t at) {
    std::FILE* f = std::fopen(path_.c_str(), "r+b");
    std::fseek(f, long(at), SEEK_SET);
    int c = std::fgetc(f);
    std::fseek(f, long(at), SEEK_SET);
    std::fputc(c ^ 0x40, f);
    std::fclose(f);
  }

  platform::Env* env_ = platform::Env::Default();
  fs::path dir_;
  std::string path_;
  std::vector<FieldDef> fields_;
};

TEST_F(TableFileTest, CreateAppendReadBackAllTypesNullAndEmpty) {
  ASSERT_TRUE(TableFile::Create(env_, path_, fields_).ok());
  auto t = OpenShared();
  ASSERT_TRUE(t);
  uint32_t n = 0;
  // The trailing blank in the id lets the read below show that blanks are stripped.
  ASSERT_TRUE(t->Append(Row("A1 ", 3), &n).ok());
  EXPECT_EQ(n, 1u);
  // Default-constructed Values, one per field, are all null.
  std::vector<Value> nulls(fields_.size());
  ASSERT_TRUE(t->Append(nulls, &n).ok());
  std::vector<Value> empty = Row("", 0);
  ASSERT_TRUE(t->Append(empty, &n).ok());
  // Closing and reopening makes the reads below come from disk rather than from this handle's
  // state.
  t.reset();

  t = OpenShared();
  ASSERT_EQ(t->RecordCount(), 3u);
  std::vector<Value> v;
  // Starts as true so that the check below proves Read clears it.
  bool deleted = true;
  ASSERT_TRUE(t->Read(1, &v, &deleted).ok());
  EXPECT_FALSE(deleted);
  EXPECT_EQ(v[0].text, "A1");  // trailing blanks gone
  EXPECT_EQ(v[1].number, 3);
  EXPECT_EQ(v[2].number, 1.25);
  EXPECT_EQ(v[3].julian, 2460000);
  EXPECT_TRUE(v[4].logical);
  ASSERT_TRUE(t->Read(2, &v, &deleted).ok());
  for (const Value& x : v) EXPECT_TRUE(x.IsNull());
  ASSERT_TRUE(t->Read(3, &v, &deleted).ok());
  // After the round trip an empty string must stay distinct from a null field.
  EXPECT_FALSE(v[0].IsNull());  // the empty text is not null
  EXPECT_EQ(v[0].text, "");
}

TEST_F(TableFileTest, DeletedRecordsAreSkippedByTheScan) {
  ASSERT_TRUE(TableFile::Create(env_, path_, fields_).ok());
  auto t = OpenShared();
  uint32_t n;
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(t->Append(Row("R" + std::to_string(i), i), &n).ok());
  // Record numbers start at 1, so deleting record 2 leaves records 1 and 3 for the scan.
  ASSERT_TRUE(t->MarkDeleted(2).ok());
  std::vector<uint32_t> seen;
  // The callback returns Ok to let the scan go on to the next record.
  ASSERT_TRUE(t->ForEach([&](uint32_t recno, const RecordView&) {
                 seen.push_back(recno);
                 return EngineStatus::Ok();
               }).ok());
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 3}));
}

TEST_F(TableFileTest, CreateRefusesAnExistingFile) {
  ASSERT_TRUE(TableFile::Create(env_, path_, fields_).ok());
  EXPECT_EQ(TableFile::Create(env_, path_, fields_).code(), code::kTableExists);
}

TEST_F(TableFileTest, ShareModesBetweenOpensOfOneProcess) {
  ASSERT_TRUE(TableFile::Create(env_, path_, fields_).ok());
  std::unique_ptr<TableFile> a, b;
  ASSERT_TRUE(TableFile::Open(env_, path_, ShareMode::kShared, false, &a).ok());
  // A shared open blocks an exclusive one, even inside the same process.
  EXPECT_EQ(TableFile::Open(env_, path_, ShareMode::kExclusive, false, &b).code(),
            code::kTableInUse);
  // Two shared opens can coexist.
  ASSERT_TRUE(TableFile::Open(env_, path_, ShareMode::kShared, false, &b).ok());
  a.reset();
  b.reset();
  // Once both handles are gone, the exclusive open succeeds and in turn blocks a shared open.
  ASSERT_TRUE(TableFile::Open(env_, path_, ShareMode::kExclusive, false, &a).ok());
  EXPECT_EQ(TableFile::Open(env_, path_, ShareMode::kShared, false, &b).code(),
            code::kTableInUse);
}

TEST_F(TableFileTest, MissingFileIsNotFound) {
  std::unique_ptr<TableFile> t;
  EXPECT_EQ(TableFile::Open(env_, path_, ShareMode::kShared, false, &t).code(),
            code::kFileNotFound);
}

// Damage anywhere gives 5050 naming the file, never a wrong answer.
TEST_F(TableFileTest, DamageIsReportedWithFileAndPlace) {
  ASSERT_TRUE(TableFile::Create(env_, path_, fields_).ok());
  uint32_t header_length, record_length;
  {
    auto t = OpenShared();
    uint32_t n;
    ASSERT_TRUE(t->Append(Row("A", 1), &n).ok());
    ASSERT_TRUE(t->Append(Row("B", 2), &n).ok());
    // The header and record lengths come from the table itself, so the offsets below follow its
    // real layout.
    header_length = t->Header().header_length;
    record_length = t->Header().record_length;
  }
  // The file image is exactly the header plus two records. It is taken after the handle has
  // closed, so both appends are on disk.
  const std::string pristine = [&] {
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    std::string s(header_length + 2 * record_length, '\0');
    EXPECT_EQ(std::fread(s.data(), 1, s.size(), f), s.size());
    std::fclose(f);
    return s;
  }();
  // Opening with wb truncates the file before the snapshot is written back, which also undoes the
  // resize done at the end of the test.
  auto restore = [&] {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(pristine.data(), 1, pristine.size(), f);
    std::fclose(f);
  };

  // Header damage: version, field type, checksum; each fails the open.
  for (uint64_t at : {uint64_t(8), uint64_t(64 + 32), uint64_t(61)}) {
    restore();
    Corrupt(at);
    std::unique_ptr<TableFile> t;
    EngineStatus s = TableFile::Open(env_, path_, ShareMode::kShared, false, &t);
    EXPECT_EQ(s.code(), code::kCorruptFile) << at;
    // The error text must contain the table's path.
    EXPECT_NE(s.text().find(path_), std::string::npos) << s.text();
  }

  // A damaged record: the open works, reading record 2 names it.
  restore();
  // Flips the byte 3 bytes into the second record. Record 1 must still read, showing that damage
  // is caught per record and not for the whole file.
  Corrupt(header_length + record_length + 3);
  {
    auto t = OpenShared();
    std::vector<Value> v;
    bool deleted;
    EXPECT_TRUE(t->Read(1, &v, &deleted).ok());
    EngineStatus s = t->Read(2, &v, &deleted);
    EXPECT_EQ(s.code(), code::kCorruptFile);
    EXPECT_NE(s.text().find("record 2"), std::string::npos) << s.text();
    // The scan reaches the damaged record and stops with the same error.
    EXPECT_EQ(t->ForEach([](uint32_t, const RecordView&) { return EngineStatus::Ok(); }).code(),
              code::kCorruptFile);
  }

  // Truncated: shorter than the record count says.
  restore();
  // Keeps the header, all of record 1 and only 5 bytes of record 2. Here the open itself fails,
  // and its error names record 2.
  fs::resize_file(path_, header_length + record_length + 5);
  std::unique_ptr<TableFile> t;
  EngineStatus s = TableFile::Open(env_, path_, ShareMode::kShared, false, &t);
  EXPECT_EQ(s.code(), code::kCorruptFile);
  EXPECT_NE(s.text().find("record 2"), std::string::npos) << s.text();
}

// Every single damaged byte is caught: the open or the scan fails with 5050, never a crash and
// never a scan that silently returns different values.
TEST_F(TableFileTest, EveryFlippedByteIsCaught) {
  ASSERT_TRUE(TableFile::Create(env_, path_, fields_).ok());
  {
    auto t = OpenShared();
    uint32_t n;
    ASSERT_TRUE(t->Append(Row("A", 1), &n).ok());
    // The second record is all nulls, so both a filled record and a null record are under test.
    ASSERT_TRUE(t->Append(std::vector<Value>(fields_.size()), &n).ok());
  }
  const uint64_t size = fs::file_size(path_);
  // Every byte of the file is flipped in turn: the header and both records.
  for (uint64_t at = 0; at < size; ++at) {
    Corrupt(at);
    std::unique_ptr<TableFile> t;
    EngineStatus s = TableFile::Open(env_, path_, ShareMode::kShared, true, &t);
    // Some damage passes the open and only shows up in the scan. Either way, the final code must
    // be kCorruptFile.
    if (s.ok()) s = t->ForEach([](uint32_t, const RecordView&) { return EngineStatus::Ok(); });
    EXPECT_EQ(s.code(), code::kCorruptFile) << "byte " << at;
    // The handle is closed first, so no handle holds the file while Corrupt rewrites the byte.
    t.reset();
    Corrupt(at);  // flips it back
  }
}

TEST_F(TableFileTest, FailedAppendLeavesTheCountAlone) {
  ASSERT_TRUE(TableFile::Create(env_, path_, fields_).ok());
  platform::TestEnv env;
  std::unique_ptr<TableFile> t;
  ASSERT_TRUE(TableFile::Open(&env, path_, ShareMode::kShared, false, &t).ok());
  uint32_t n = 0;
  ASSERT_TRUE(t->Append(Row("A", 1), &n).ok());
  // Makes a later write call fail with disk full. The comment on the next line places this failure
  // at the header write of the second append.
  env.InjectFault({platform::TestEnv::Op::kWrite, 2, platform::kErrorDiskFull, false, ""});
  EXPECT_EQ(t->Append(Row("B", 2), &n).code(), code::kIoError);  // header write fails
  t.reset();
  // Reopens through the default Env to see only what actually reached disk.
  ASSERT_TRUE(TableFile::Open(env_, path_, ShareMode::kShared, false, &t).ok());
  EXPECT_EQ(t->RecordCount(), 1u);
}

// Both handles opened the empty table; each append must take the next slot on disk, not the
// one its own stale count points at, and each handle reads what the other appended.
TEST_F(TableFileTest, SharedHandlesAppendToTheCountOnDisk) {
  ASSERT_TRUE(TableFile::Create(env_, path_, fields_).ok());
  std::unique_ptr<TableFile> a = OpenShared(), b = OpenShared();
  uint32_t n = 0;
  ASSERT_TRUE(a->Append(Row("A1", 1), &n).ok());
  EXPECT_EQ(n, 1u);
  // b still saw 0 records when it opened, yet it gets slot 2, because Append takes the count from
  // disk.
  ASSERT_TRUE(b->Append(Row("B1", 2), &n).ok());
  EXPECT_EQ(n, 2u);
  ASSERT_TRUE(a->Append(Row("A2", 3), &n).ok());
  EXPECT_EQ(n, 3u);

  const char* expected[] = {"A1", "B1", "A2"};
  for (TableFile* t : {a.get(), b.get()}) {
    for (uint32_t r = 1; r <= 3; ++r) {
      std::vector<Value> values;
      bool deleted = true;
      EngineStatus s = t->Read(r, &values, &deleted);  // b has not seen record 3 yet
      ASSERT_TRUE(s.ok()) << s.text();
      EXPECT_FALSE(deleted);
      EXPECT_EQ(values[0].text, expected[r - 1]);
    }
    // Having read all three records, both handles now report a count of 3.
    EXPECT_EQ(t->RecordCount(), 3u);
    std::vector<Value> values;
    bool deleted = false;
    // Record 4 is past the end, which is reported as an argument error rather than as corruption.
    EXPECT_EQ(t->Read(4, &values, &deleted).code(), code::kInvalidArgument);
  }
}

// The update lock is on its own byte of the file, held while nested scopes last, and visible
// to every other handle.
TEST_F(TableFileTest, UpdateLockIsHeldUntilTheOutermostUnlock) {
  ASSERT_TRUE(TableFile::Create(env_, path_, fields_).ok());
  std::unique_ptr<TableFile> t = OpenShared();
  // A separate handle on the same file, used only to test whether the lock byte is taken.
  std::unique_ptr<platform::File> probe;
  ASSERT_TRUE(env_->OpenFile(path_, platform::AccessMode::kReadWrite, ShareMode::kShared,
                             platform::Disposition::kOpenExisting, &probe).ok());
  // Reports whether the probe can take the one-byte lock at kUpdateLockOffset, releasing it at
  // once if it could.
  auto free_now = [&] {
    platform::Status s = probe->LockRange(kUpdateLockOffset, 1, false);
    if (s.ok()) probe->UnlockRange(kUpdateLockOffset, 1);
    return s.ok();
  };
  // First level of nesting. The UpdateLock below adds the second level and Append adds the third.
  ASSERT_TRUE(t->LockUpdates().ok());
  {
    UpdateLock inner(t.get());
    ASSERT_TRUE(inner.status().ok());
    uint32_t n = 0;
    ASSERT_TRUE(t->Append(Row("A", 1), &n).ok());  // nests a third time
    EXPECT_FALSE(free_now());
  }
  // Leaving the inner scope releases two levels, but the outer LockUpdates still holds the byte.
  EXPECT_FALSE(free_now());
  t->UnlockUpdates();
  EXPECT_TRUE(free_now());

  std::unique_ptr<TableFile> reader;
  ASSERT_TRUE(TableFile::Open(env_, path_, ShareMode::kShared, true, &reader).ok());
  // A handle opened with the flag set to true refuses the update lock.
  EXPECT_EQ(reader->LockUpdates().code(), code::kInvalidArgument);
}

TEST_F(TableFileTest, AppendThatCannotLockWritesNothing) {
  ASSERT_TRUE(TableFile::Create(env_, path_, fields_).ok());
  platform::TestEnv env;
  std::unique_ptr<TableFile> t;
  ASSERT_TRUE(TableFile::Open(&env, path_, ShareMode::kShared, false, &t).ok());
  // Makes the first LockRange call fail with an invalid-handle error.
  env.InjectFault({platform::TestEnv::Op::kLockRange, 1, platform::kErrorInvalidHandle, false, ""});
  uint32_t n = 0;
  EXPECT_EQ(t->Append(Row("A", 1), &n).code(), code::kIoError);
  // Not a single write call reached the Env.
  EXPECT_EQ(env.CallCount(platform::TestEnv::Op::kWrite), 0);
  EXPECT_EQ(t->RecordCount(), 0u);

  // The failed lock is not counted as held: the next one really takes the byte.
  ASSERT_TRUE(t->LockUpdates().ok());
  std::unique_ptr<platform::File> probe;
  ASSERT_TRUE(env_->OpenFile(path_, platform::AccessMode::kReadWrite, ShareMode::kShared,
                             platform::Disposition::kOpenExisting, &probe).ok());
  // The probe's lock attempt fails with a lock violation, so the table handle really holds the
  // byte.
  EXPECT_EQ(probe->LockRange(kUpdateLockOffset, 1, false).code(), platform::kErrorLockViolation);
  t->UnlockUpdates();
}

}  // namespace
}  // namespace inxbld::dbengine
