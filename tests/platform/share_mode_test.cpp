// Share modes between two opens of one file, inside this process and against a second process
// (platform_holder), and the in-use refusals of DeleteFile and MoveFile.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "holder_process.h"
#include "support/temp_dir.h"

namespace inxbld::platform {
namespace {

using testing::HolderProcess;
using testing::ReadWholeFile;
using testing::TempDir;

// The access and share mode of one open.
struct OpenMode {
  AccessMode access;
  ShareMode share;
};

// The first open is held while the second is attempted; second_admitted is the expected outcome,
// and name becomes the instance name of each parameterized test.
struct ShareCase {
  const char* name;
  OpenMode first, second;
  bool second_admitted;
};

// Short aliases keep each row of the table on one line.
constexpr AccessMode R = AccessMode::kRead;
constexpr AccessMode RW = AccessMode::kReadWrite;
constexpr ShareMode kShared = ShareMode::kShared;
constexpr ShareMode kDenyWrite = ShareMode::kDenyWrite;
constexpr ShareMode kExclusive = ShareMode::kExclusive;

// Each row runs three ways: both opens in this process, this process holding first, and the holder
// process holding first. By these rows, deny-write refuses any writer on either side, and
// exclusive refuses every other open in either order.
const ShareCase kShareCases[] = {
    {"SharedReadersCoexist", {R, kShared}, {R, kShared}, true},
    {"SharedWritersCoexist", {RW, kShared}, {RW, kShared}, true},
    {"DenyWriteAdmitsReader", {R, kDenyWrite}, {R, kShared}, true},
    {"DenyWriteRefusesWriter", {R, kDenyWrite}, {RW, kShared}, false},
    {"DenyWriteReadersCoexist", {R, kDenyWrite}, {R, kDenyWrite}, true},
    {"WriterRefusesDenyWrite", {RW, kShared}, {R, kDenyWrite}, false},
    {"DenyWriteWriterAdmitsReader", {RW, kDenyWrite}, {R, kShared}, true},
    {"DenyWriteWriterRefusesDenyWrite", {RW, kDenyWrite}, {R, kDenyWrite}, false},
    {"ExclusiveRefusesReader", {R, kExclusive}, {R, kShared}, false},
    {"ExclusiveRefusesExclusive", {RW, kExclusive}, {R, kExclusive}, false},
    {"ReaderRefusesExclusive", {R, kShared}, {R, kExclusive}, false},
    {"WriterRefusesExclusive", {RW, kShared}, {RW, kExclusive}, false},
};

// These words are the holder process's arguments. Any access other than RW maps to "read".
std::string AccessWord(AccessMode a) { return a == RW ? "write" : "read"; }
std::string ShareWord(ShareMode s) {
  return s == kExclusive ? "exclusive" : s == kDenyWrite ? "denywrite" : "shared";
}

// As in the range-lock fixture, dir must be declared before path, which is created inside it.
class ShareModeTest : public ::testing::TestWithParam<ShareCase> {
 protected:
  Env* env = Env::Default();
  TempDir dir;
  std::string path = dir.WriteFile("table.adt", "rows");

  // Always opens the existing file, so no case creates or truncates it.
  Status Open(const OpenMode& m, std::unique_ptr<File>* out) {
    return env->OpenFile(path, m.access, m.share, Disposition::kOpenExisting, out);
  }
};

TEST_P(ShareModeTest, InsideOneProcess) {
  const ShareCase& c = GetParam();
  std::unique_ptr<File> first, second;
  ASSERT_TRUE(Open(c.first, &first).ok());
  Status s = Open(c.second, &second);
  if (c.second_admitted) {
    EXPECT_TRUE(s.ok()) << s.ToString();
  } else {
    // A refusal must carry the sharing-violation code and also leave it as the last error.
    EXPECT_EQ(s.code(), kErrorSharingViolation) << s.ToString();
    EXPECT_EQ(env->LastError(), kErrorSharingViolation);
  }
  // second may be null here when it was refused; reset on a null pointer does nothing.
  second.reset();
  first.reset();
  // Opening the second mode alone, once both handles are gone, shows that no claim outlived its
  // handle.
  EXPECT_TRUE(Open(c.second, &second).ok()) << "the claim must end with the handle";
}

TEST_P(ShareModeTest, SecondProcessAsksWhileWeHold) {
  const ShareCase& c = GetParam();
  std::unique_ptr<File> first;
  ASSERT_TRUE(Open(c.first, &first).ok());
  HolderProcess other(path, AccessWord(c.second.access), ShareWord(c.second.share));
  // The refused answer carries the numeric error code the holder got.
  EXPECT_EQ(other.answer(), c.second_admitted ? "holding" : "refused 32");
}

TEST_P(ShareModeTest, WeAskWhileSecondProcessHolds) {
  const ShareCase& c = GetParam();
  HolderProcess other(path, AccessWord(c.first.access), ShareWord(c.first.share));
  ASSERT_EQ(other.answer(), "holding");
  std::unique_ptr<File> second;
  Status s = Open(c.second, &second);
  // Comparing ok() against the expectation covers both the admitted and the refused rows in one
  // check.
  EXPECT_EQ(s.ok(), c.second_admitted) << s.ToString();
  if (!c.second_admitted) {
    EXPECT_EQ(s.code(), kErrorSharingViolation);
  }
  // Our handle is closed before the holder is released, so the final open competes with nothing.
  second.reset();
  other.Release();
  EXPECT_TRUE(Open(c.second, &second).ok()) << "the claim must end with the process";
}

// Names each instance after its row, so a failure shows the case name rather than an index.
INSTANTIATE_TEST_SUITE_P(All, ShareModeTest, ::testing::ValuesIn(kShareCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The fixture file orders.adi holds the text "index", which later checks read back.
class InUseTest : public ::testing::Test {
 protected:
  Env* env = Env::Default();
  TempDir dir;
  std::string path = dir.WriteFile("orders.adi", "index");
};

TEST_F(InUseTest, OpenFileRefusesDeleteAndMoveInThisProcess) {
  std::unique_ptr<File> f;
  ASSERT_TRUE(env->OpenFile(path, R, kShared, Disposition::kOpenExisting, &f).ok());
  EXPECT_EQ(env->DeleteFile(path).code(), kErrorSharingViolation);
  // The move is refused, so moved.adi does not exist until the move after the close.
  EXPECT_EQ(env->MoveFile(path, dir.Path("moved.adi")).code(), kErrorSharingViolation);
  EXPECT_EQ(env->LastError(), kErrorSharingViolation);
  f.reset();
  // The moved file is removed from its new path, which shows that the move took effect.
  EXPECT_TRUE(env->MoveFile(path, dir.Path("moved.adi")).ok());
  EXPECT_TRUE(env->DeleteFile(dir.Path("moved.adi")).ok());
}

TEST_F(InUseTest, FileHeldByAnotherProcessRefusesOpenDeleteAndMoveUntilItExits) {
  HolderProcess other(path, "read", "exclusive");
  ASSERT_EQ(other.answer(), "holding");

  std::unique_ptr<File> f;
  EXPECT_EQ(env->OpenFile(path, R, kShared, Disposition::kOpenExisting, &f).code(),
            kErrorSharingViolation);
  EXPECT_EQ(env->DeleteFile(path).code(), kErrorSharingViolation);
  EXPECT_EQ(env->MoveFile(path, dir.Path("moved.adi")).code(), kErrorSharingViolation);
  // CreateAlways must not truncate a file that it may not open.
  EXPECT_EQ(env->OpenFile(path, RW, kShared, Disposition::kCreateAlways, &f).code(),
            kErrorSharingViolation);
  // Together with the read after the release, this shows that the refused CreateAlways neither
  // deleted nor emptied the file.
  EXPECT_TRUE(env->FileExists(path));

  other.Release();
  // Read once the holder is gone: on Windows its exclusive open refuses every reader.
  EXPECT_EQ(ReadWholeFile(path), "index");
  // An exclusive open succeeds only if no claim of the exited holder remains.
  EXPECT_TRUE(env->OpenFile(path, R, kExclusive, Disposition::kOpenExisting, &f).ok());
  // Closed first because an open handle refuses the move.
  f.reset();
  EXPECT_TRUE(env->MoveFile(path, dir.Path("moved.adi")).ok());
  EXPECT_TRUE(env->DeleteFile(dir.Path("moved.adi")).ok());
}

// The second open asks only for read access, yet CreateAlways would truncate; the reader's
// deny-write refuses it, and the content stays whole.
TEST_F(InUseTest, TruncatingCountsAsWritingEvenForAReadHandle) {
  std::unique_ptr<File> reader, truncating;
  ASSERT_TRUE(env->OpenFile(path, R, kDenyWrite, Disposition::kOpenExisting, &reader).ok());
  EXPECT_EQ(env->OpenFile(path, R, kShared, Disposition::kCreateAlways, &truncating).code(),
            kErrorSharingViolation);
  EXPECT_EQ(ReadWholeFile(path), "index");
}

// A delete is refused even when the other process only reads and shares everything.
TEST_F(InUseTest, SharedReaderInAnotherProcessStillBlocksDelete) {
  HolderProcess other(path, "read", "shared");
  ASSERT_EQ(other.answer(), "holding");
  EXPECT_EQ(env->DeleteFile(path).code(), kErrorSharingViolation);
  other.Release();
  EXPECT_TRUE(env->DeleteFile(path).ok());
}

// Accesses alternate between read and write. All six holders stay alive in the vector, so each
// loser asks while the winner still holds. Any one of them may win.
TEST_F(InUseTest, ProcessesRacingForExclusiveAccessAdmitExactlyOne) {
  constexpr int kProcesses = 6;
  std::vector<std::unique_ptr<HolderProcess>> holders;
  for (int i = 0; i < kProcesses; ++i) {
    holders.push_back(std::make_unique<HolderProcess>(path, i % 2 ? "write" : "read", "exclusive"));
  }
  int holding = 0;
  for (auto& h : holders) {
    if (h->answer() == "holding") {
      ++holding;
    } else {
      EXPECT_EQ(h->answer(), "refused 32");
    }
  }
  EXPECT_EQ(holding, 1);
}

// Every handle stays in files until the test ends, so the winner keeps the file open while the
// other threads try. If it closed early, a later thread could also be admitted.
TEST_F(InUseTest, ConcurrentExclusiveOpensAdmitExactlyOne) {
  constexpr int kThreads = 8;
  std::vector<std::unique_ptr<File>> files(kThreads);
  std::vector<uint32_t> codes(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Each thread writes only its own slots, and the join comes before any read, so no lock is
      // needed. A code of 0 means the open was admitted.
      codes[i] = env->OpenFile(path, RW, kExclusive, Disposition::kOpenExisting, &files[i]).code();
    });
  }
  for (auto& t : threads) t.join();
  int admitted = 0;
  for (uint32_t code : codes) {
    if (code == 0) {
      ++admitted;
    } else {
      EXPECT_EQ(code, kErrorSharingViolation);
    }
  }
  EXPECT_EQ(admitted, 1);
}

}  // namespace
}  // namespace inxbld::platform
