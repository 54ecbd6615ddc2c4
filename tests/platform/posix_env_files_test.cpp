// Files, attributes, folders and directory search of the real Env.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "support/temp_dir.h"

namespace inxbld::platform {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;

// Fixture for the file tests: each test gets the real default Env and its own fresh temporary
// folder, which the tests build every path from.
class FilesTest : public ::testing::Test {
 protected:
  Env* env = Env::Default();
  TempDir dir;

  // Wraps OpenFile with defaults for opening an existing file with full sharing. Note the order
  // differs from OpenFile: here disposition comes before share, so callers pass a disposition
  // first.
  Status Open(const std::string& path, AccessMode access, std::unique_ptr<File>* out,
              Disposition disposition = Disposition::kOpenExisting,
              ShareMode share = ShareMode::kShared) {
    return env->OpenFile(path, access, share, disposition, out);
  }
};

TEST_F(FilesTest, WriteReadAppendTruncateRoundTrip) {
  std::unique_ptr<File> f;
  const std::string path = dir.Path("data.bin");
  ASSERT_TRUE(Open(path, AccessMode::kReadWrite, &f, Disposition::kCreateNew).ok());
  EXPECT_EQ(f->Path(), path);
  ASSERT_TRUE(f->Write(0, "hello", 5).ok());
  // Traced size: "hello" fills bytes 0–4, "far" at 10 fills 10–12 and leaves 5–9 as zeros, and
  // Append puts "!" at 13, so Size gives 14.
  ASSERT_TRUE(f->Write(10, "far", 3).ok());  // extends with a zero-filled gap
  ASSERT_TRUE(f->Append("!", 1).ok());
  ASSERT_TRUE(f->Sync().ok());
  uint64_t size = 0;
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(size, 14u);

  char buf[32];
  size_t got = 0;
  // Asks for 32 bytes from offset 3 but only 11 remain, "lo", five zeros, "far!"; a short read is
  // still ok, with got set to the real count.
  ASSERT_TRUE(f->Read(3, sizeof buf, buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), std::string("lo\0\0\0\0\0far!", 11));
  // An offset past the end is not an error: it reads zero bytes.
  ASSERT_TRUE(f->Read(100, 4, buf, &got).ok());
  EXPECT_EQ(got, 0u);

  // The handle is closed before ReadWholeFile so the check sees what reached the file through an
  // independent reader.
  ASSERT_TRUE(f->Truncate(2).ok());
  f.reset();
  EXPECT_EQ(ReadWholeFile(path), "he");
}

TEST_F(FilesTest, ReadOnlyHandleRefusesWrites) {
  const std::string path = dir.WriteFile("a.txt", "abc");
  std::unique_ptr<File> f;
  ASSERT_TRUE(Open(path, AccessMode::kRead, &f).ok());
  // All three writing calls on a read-only handle fail with kErrorAccessDenied, and the content
  // stays "abc".
  for (Status s : {f->Write(0, "x", 1), f->Append("x", 1), f->Truncate(0)}) {
    EXPECT_EQ(s.code(), kErrorAccessDenied);
  }
  f.reset();
  EXPECT_EQ(ReadWholeFile(path), "abc");
}

// One row of the disposition table; a code of 0 means the open succeeds.
struct DispositionCase {
  const char* name;
  Disposition disposition;
  bool exists;
  uint32_t code;            // expected result
  const char* content_after;  // file content after the open (nullptr: no file)
};

class DispositionTest : public FilesTest,
                        public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(DispositionTest, OpensCreatesOrRefuses) {
  const DispositionCase& c = GetParam();
  const std::string path = dir.Path("f.dat");
  // "old" marks a file that was there before, so kept content can be told apart from a truncated
  // or newly created file.
  if (c.exists) dir.WriteFile("f.dat", "old");
  std::unique_ptr<File> f;
  Status s = Open(path, AccessMode::kReadWrite, &f, c.disposition);
  EXPECT_EQ(s.code(), c.code) << s.ToString();
  f.reset();
  if (c.content_after == nullptr) {
    EXPECT_FALSE(env->FileExists(path));
  } else {
    EXPECT_EQ(ReadWholeFile(path), c.content_after);
  }
}

// Each disposition runs with the file present and missing. For example CreateNewPresent fails with
// kErrorFileExists and keeps "old", while CreateAlwaysPresent succeeds and leaves it empty; each
// instance is named by its name field.
INSTANTIATE_TEST_SUITE_P(
    All, DispositionTest,
    ::testing::Values(
        DispositionCase{"OpenExistingPresent", Disposition::kOpenExisting, true, 0, "old"},
        DispositionCase{"OpenExistingMissing", Disposition::kOpenExisting, false,
                        kErrorFileNotFound, nullptr},
        DispositionCase{"CreateNewMissing", Disposition::kCreateNew, false, 0, ""},
        DispositionCase{"CreateNewPresent", Disposition::kCreateNew, true, kErrorFileExists, "old"},
        DispositionCase{"CreateAlwaysPresent", Disposition::kCreateAlways, true, 0, ""},
        DispositionCase{"CreateAlwaysMissing", Disposition::kCreateAlways, false, 0, ""},
        DispositionCase{"OpenAlwaysPresent", Disposition::kOpenAlways, true, 0, "old"},
        DispositionCase{"OpenAlwaysMissing", Disposition::kOpenAlways, false, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, FailuresNameTheFileAndSetThisThreadsLastError) {
  // This thread's last error is reset first, so the value seen after the failed open must come
  // from that open.
  env->SetLastError(kErrorSuccess);
  const std::string missing = dir.Path("nope.adt");
  std::unique_ptr<File> f;
  Status s = Open(missing, AccessMode::kRead, &f);
  EXPECT_EQ(s.code(), kErrorFileNotFound);
  EXPECT_NE(s.message().find(missing), std::string::npos) << s.message();
  EXPECT_EQ(env->LastError(), kErrorFileNotFound);

  // Success leaves the last error alone.
  dir.WriteFile("yes.adt", "");
  ASSERT_TRUE(Open(dir.Path("yes.adt"), AccessMode::kRead, &f).ok());
  // A successful open afterwards must not reset the last error to success.
  EXPECT_EQ(env->LastError(), kErrorFileNotFound);

  // Another thread has its own.
  uint32_t other = 99;
  // A new thread reads its own last error, which starts as success even though this thread's holds
  // kErrorFileNotFound.
  std::thread([&] { other = env->LastError(); }).join();
  EXPECT_EQ(other, kErrorSuccess);
}

TEST_F(FilesTest, MissingFolderIsPathNotFound) {
  std::unique_ptr<File> f;
  const std::string path = dir.Path("no-such-folder/x.adt");
  // A missing parent folder gives kErrorPathNotFound, not kErrorFileNotFound, for open, create,
  // delete and attribute reads alike.
  EXPECT_EQ(Open(path, AccessMode::kRead, &f).code(), kErrorPathNotFound);
  EXPECT_EQ(Open(path, AccessMode::kReadWrite, &f, Disposition::kCreateAlways).code(),
            kErrorPathNotFound);
  EXPECT_EQ(env->DeleteFile(path).code(), kErrorPathNotFound);
  FileAttributes a;
  EXPECT_EQ(env->GetAttributes(path, &a).code(), kErrorPathNotFound);
}

TEST_F(FilesTest, FolderIsNotOpenedOrDeletedAsAFile) {
  ASSERT_TRUE(env->CreateFolder(dir.Path("sub")).ok());
  std::unique_ptr<File> f;
  // A folder opened or deleted as a file gives kErrorAccessDenied, and the folder survives.
  EXPECT_EQ(Open(dir.Path("sub"), AccessMode::kRead, &f).code(), kErrorAccessDenied);
  EXPECT_EQ(env->DeleteFile(dir.Path("sub")).code(), kErrorAccessDenied);
  EXPECT_TRUE(env->FolderExists(dir.Path("sub")));
}

TEST_F(FilesTest, ReadOnlyFileRefusesDeleteAndWritesUntilCleared) {
  const std::string path = dir.WriteFile("ro.adi", "keep");
  ASSERT_TRUE(env->SetReadOnly(path, true).ok());
  FileAttributes a;
  ASSERT_TRUE(env->GetAttributes(path, &a).ok());
  EXPECT_TRUE(a.read_only);

  std::unique_ptr<File> f;
  // With the read-only attribute set, opening for writing fails, and so does kCreateAlways even
  // with read access, since it would truncate; delete fails and sets the last error, while a plain
  // read open still succeeds.
  EXPECT_EQ(Open(path, AccessMode::kReadWrite, &f).code(), kErrorAccessDenied);
  EXPECT_EQ(Open(path, AccessMode::kRead, &f, Disposition::kCreateAlways).code(),
            kErrorAccessDenied);
  EXPECT_EQ(env->DeleteFile(path).code(), kErrorAccessDenied);
  EXPECT_EQ(env->LastError(), kErrorAccessDenied);
  EXPECT_EQ(ReadWholeFile(path), "keep");
  EXPECT_TRUE(Open(path, AccessMode::kRead, &f).ok());
  f.reset();

  ASSERT_TRUE(env->SetReadOnly(path, false).ok());
  ASSERT_TRUE(env->GetAttributes(path, &a).ok());
  EXPECT_FALSE(a.read_only);
  EXPECT_TRUE(env->DeleteFile(path).ok());
  EXPECT_FALSE(env->FileExists(path));
}

TEST_F(FilesTest, AttributesReportSizeKindAndRecentWriteTime) {
  const std::string path = dir.WriteFile("a.txt", "12345");
  FileAttributes a;
  ASSERT_TRUE(env->GetAttributes(path, &a).ok());
  EXPECT_FALSE(a.is_directory);
  EXPECT_FALSE(a.read_only);
  EXPECT_EQ(a.size, 5u);
  // last_write is compared with Now in days, so 1.0 / 24 is one hour and both must use the same
  // local time base.
  EXPECT_NEAR(a.last_write, env->Now(), 1.0 / 24);  // within the hour, in local time

  ASSERT_TRUE(env->GetAttributes(dir.path(), &a).ok());
  EXPECT_TRUE(a.is_directory);
}

TEST_F(FilesTest, MoveFileRenamesButNeverReplaces) {
  const std::string from = dir.WriteFile("a.txt", "A");
  const std::string to = dir.WriteFile("b.txt", "B");
  // MoveFile refuses an existing target with kErrorAlreadyExists, leaving "B" intact; a missing
  // source gives kErrorFileNotFound, a missing target folder kErrorPathNotFound.
  EXPECT_EQ(env->MoveFile(from, to).code(), kErrorAlreadyExists);
  EXPECT_EQ(ReadWholeFile(to), "B");
  EXPECT_EQ(env->MoveFile(dir.Path("none"), dir.Path("c.txt")).code(), kErrorFileNotFound);
  EXPECT_EQ(env->MoveFile(from, dir.Path("missing/c.txt")).code(), kErrorPathNotFound);

  ASSERT_TRUE(env->MoveFile(from, dir.Path("c.txt")).ok());
  EXPECT_FALSE(env->FileExists(from));
  EXPECT_EQ(ReadWholeFile(dir.Path("c.txt")), "A");
}

TEST_F(FilesTest, MoveFileToAnotherFileSystemCopiesThenDeletes) {
  struct stat here, shm;
  // Runs only when /dev/shm exists on a device other than the temporary folder's, since only then
  // must the move copy and delete instead of renaming.
  if (stat(dir.path().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const std::string from = dir.WriteFile("big.adt", std::string(200000, 'r') + "end");
  const std::string to = "/dev/shm/inxbld-move-" + std::to_string(getpid()) + ".adt";
  ASSERT_TRUE(env->MoveFile(from, to).ok());
  EXPECT_FALSE(env->FileExists(from));
  EXPECT_EQ(ReadWholeFile(to), std::string(200000, 'r') + "end");

  // Back again, onto an existing name: refused, nothing lost.
  dir.WriteFile("big.adt", "other");
  // Even across file systems an existing target is refused before any copying, so "other" is
  // untouched.
  EXPECT_EQ(env->MoveFile(to, from).code(), kErrorAlreadyExists);
  EXPECT_EQ(ReadWholeFile(from), "other");
  EXPECT_TRUE(env->DeleteFile(to).ok());
}

TEST_F(FilesTest, FoldersAreCreatedAndDeletedOneAtATime) {
  const std::string sub = dir.Path("sub");
  // CreateFolder makes one level only: "x/y" fails because x is missing. FileExists is true for
  // folders as well, FolderExists only for folders.
  EXPECT_EQ(env->CreateFolder(dir.Path("x/y")).code(), kErrorPathNotFound);
  ASSERT_TRUE(env->CreateFolder(sub).ok());
  EXPECT_TRUE(env->FolderExists(sub));
  EXPECT_TRUE(env->FileExists(sub));
  EXPECT_EQ(env->CreateFolder(sub).code(), kErrorAlreadyExists);

  dir.WriteFile("sub/f", "");
  EXPECT_FALSE(env->FolderExists(dir.Path("sub/f")));
  EXPECT_TRUE(env->FileExists(dir.Path("sub/f")));
  // A folder still holding a file gives kErrorDirNotEmpty; deleting it once it is gone gives
  // kErrorFileNotFound.
  EXPECT_EQ(env->DeleteFolder(sub).code(), kErrorDirNotEmpty);
  ASSERT_TRUE(env->DeleteFile(dir.Path("sub/f")).ok());
  ASSERT_TRUE(env->DeleteFolder(sub).ok());
  EXPECT_FALSE(env->FileExists(sub));
  EXPECT_EQ(env->DeleteFolder(sub).code(), kErrorFileNotFound);
}

TEST_F(FilesTest, FindFilesMatchesWildcardsWithoutRegardToCase) {
  for (const char* name : {"Orders.ADT", "orders.adi", "Customers.adt", "README", "a1.adt"}) {
    dir.WriteFile(name, "xy");
  }
  ASSERT_TRUE(env->CreateFolder(dir.Path("Sub.adt")).ok());

  struct Case {
    const char* mask;
    // The comparison is exact, so FindFiles must return entries in this byte order, where
    // uppercase sorts before lowercase.
    std::vector<std::string> names;  // sorted
  } cases[] = {
      {"*.adt", {"Customers.adt", "Orders.ADT", "Sub.adt", "a1.adt"}},
      {"ORDERS.*", {"Orders.ADT", "orders.adi"}},
      {"?1.ADT", {"a1.adt"}},
      {"*.*", {"Customers.adt", "Orders.ADT", "README", "Sub.adt", "a1.adt", "orders.adi"}},
      {"*.dbf", {}},
  };
  for (const Case& c : cases) {
    std::vector<DirEntry> found;
    ASSERT_TRUE(env->FindFiles(dir.Path(c.mask), &found).ok()) << c.mask;
    std::vector<std::string> names;
    for (const DirEntry& e : found) names.push_back(e.name);
    EXPECT_EQ(names, c.names) << c.mask;
  }

  std::vector<DirEntry> found;
  ASSERT_TRUE(env->FindFiles(dir.Path("*"), &found).ok());
  // "*" must list no "." or ".." entries; only Sub.adt is a directory and every file reports its
  // 2-byte size.
  for (const DirEntry& e : found) {
    EXPECT_NE(e.name, ".");
    EXPECT_NE(e.name, "..");
    EXPECT_EQ(e.attributes.is_directory, e.name == "Sub.adt") << e.name;
    if (!e.attributes.is_directory) {
      EXPECT_EQ(e.attributes.size, 2u) << e.name;
    }
  }
  // A pattern under a missing folder gives kErrorPathNotFound rather than an empty list.
  EXPECT_EQ(env->FindFiles(dir.Path("none/*"), &found).code(), kErrorPathNotFound);
}

TEST_F(FilesTest, SyncFolderSyncsAnExistingFolderAndNamesAMissingOne) {
  EXPECT_TRUE(env->SyncFolder(dir.path()).ok());
  // A missing folder fails with kErrorPathNotFound, and the message carries the full path asked
  // for.
  Status s = env->SyncFolder(dir.Path("none/deeper"));
  EXPECT_EQ(s.code(), kErrorPathNotFound);
  EXPECT_NE(s.message().find(dir.Path("none/deeper")), std::string::npos) << s.message();
}

}  // namespace
}  // namespace inxbld::platform
