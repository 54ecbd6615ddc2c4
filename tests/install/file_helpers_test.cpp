/*
 * Exercises the install file helpers against a TestEnv and a temporary tree. The helpers cover
 * making folders, finding files, reading sizes and dates, read-only flags, moving a log aside,
 * time-stamped names and loading text with CRLF line ends. Injected faults show which helpers
 * swallow a failed operation and return false or empty text instead of raising. Every test runs
 * through the same env_, so a fault injected there is met by the next matching call the helper
 * makes. Cases that share one file name delete it between rounds.
 */
#include "install/file_helpers.h"

#include <gtest/gtest.h>

#include "install/temp_tree.h"
#include "support/test_env.h"
#include "util/date_time.h"

namespace inxbld::install {
namespace {

using platform::TestEnv;

class FileHelpersTest : public ::testing::Test {
 protected:
  // This is declared before tree_ because members start in declaration order and tree_ is built on
  // env_.
  TestEnv env_;
  testing::TempTree tree_{env_};

  std::string Read(const std::string& relative) { return LoadTextFile(env_, tree_.Path(relative)); }
  // Reports the read-only flag through env_ itself, and fails the test when the attributes cannot
  // be read.
  bool ReadOnly(const std::string& relative) {
    platform::FileAttributes a;
    EXPECT_TRUE(env_.GetAttributes(tree_.Path(relative), &a).ok()) << relative;
    return a.read_only;
  }
};

TEST_F(FileHelpersTest, CreateFolderPathMakesEveryMissingParent) {
  const std::string deep = tree_.Path("Velora/Logs/Old");
  EXPECT_FALSE(FolderExists(env_, tree_.Path("Velora")));
  // A trailing separator is accepted, and every missing parent along the path is made.
  EXPECT_TRUE(CreateFolderPath(env_, deep + env_.PathSeparator()));
  EXPECT_TRUE(FolderExists(env_, tree_.Path("Velora")));
  EXPECT_TRUE(FolderExists(env_, deep));
  EXPECT_TRUE(CreateFolderPath(env_, deep));  // already there
  // An empty path is refused rather than treated as the current folder.
  EXPECT_FALSE(CreateFolderPath(env_, ""));
  EXPECT_FALSE(FolderExists(env_, ""));
}

TEST_F(FileHelpersTest, CreateFolderPathFailsUnderAFileAndEnsureFolderStaysQuiet) {
  tree_.WriteFile("plain.txt", "x");
  EXPECT_FALSE(FolderExists(env_, tree_.Path("plain.txt")));
  // A path whose parent is a plain file cannot be made.
  EXPECT_FALSE(CreateFolderPath(env_, tree_.Path("plain.txt/sub")));
  // EnsureFolder gets the same failure but neither returns it nor raises it.
  EnsureFolder(env_, tree_.Path("plain.txt/sub"));  // reports nothing
  EXPECT_FALSE(FolderExists(env_, tree_.Path("plain.txt/sub")));
  EnsureFolder(env_, tree_.Path("Logs"));
  EXPECT_TRUE(FolderExists(env_, tree_.Path("Logs")));
}

TEST_F(FileHelpersTest, FileDateTimeIsZeroForMissingFiles) {
  // Both a missing file and an empty path give 0 rather than an error.
  EXPECT_EQ(GetFileDateTime(env_, tree_.Path("missing.txt")), 0);
  EXPECT_EQ(GetFileDateTime(env_, ""), 0);
  tree_.WriteFile("a.txt", "abc");
  platform::FileAttributes a;
  ASSERT_TRUE(env_.GetAttributes(tree_.Path("a.txt"), &a).ok());
  EXPECT_EQ(GetFileDateTime(env_, tree_.Path("a.txt")), a.last_write);
  EXPECT_GT(GetFileDateTime(env_, tree_.Path("a.txt")), 40000);  // some day after 2009
}

TEST_F(FileHelpersTest, SearchesAndSizes) {
  tree_.WriteFile("UserLog_A.TXT", "0123456789");
  tree_.MakeFolder("Logs");
  platform::DirEntry found;
  // The lookup ignores letter case and returns the name as stored.
  EXPECT_TRUE(FileFound(env_, tree_.Path("userlog_a.txt"), &found));
  EXPECT_EQ(found.name, "UserLog_A.TXT");
  // A wildcard pattern matches, and nullptr is accepted when the entry is not wanted.
  EXPECT_TRUE(FileFound(env_, tree_.Path("*.TXT"), nullptr));
  EXPECT_TRUE(FileFound(env_, tree_.Path("Logs"), &found));  // folders count too
  EXPECT_TRUE(found.attributes.is_directory);
  EXPECT_FALSE(FileFound(env_, tree_.Path("missing.txt"), &found));
  EXPECT_FALSE(FileFound(env_, tree_.Path("NoFolder/x.txt"), &found));
  EXPECT_EQ(GetFileSizeByName(env_, tree_.Path("UserLog_A.TXT")), 10);
  // A missing file reads as size 0.
  EXPECT_EQ(GetFileSizeByName(env_, tree_.Path("missing.txt")), 0);
}

TEST_F(FileHelpersTest, ReadOnlyFilesRefuseDeletionUntilCleared) {
  tree_.WriteFile("VeloraStop.INI", "");
  const std::string path = tree_.Path("VeloraStop.INI");
  SetFileReadOnly(env_, path, true);
  EXPECT_TRUE(ReadOnly("VeloraStop.INI"));
  // While the flag is set, deletion fails with access denied and the file stays.
  const platform::Status refused = env_.DeleteFile(path);
  EXPECT_EQ(refused.code(), platform::kErrorAccessDenied);
  EXPECT_TRUE(env_.FileExists(path));

  SetFileReadOnly(env_, path, true);  // already read-only: no change, no error
  SetFileReadOnly(env_, path, false);
  EXPECT_FALSE(ReadOnly("VeloraStop.INI"));
  EXPECT_TRUE(env_.DeleteFile(path).ok());
}

TEST_F(FileHelpersTest, SetFileReadOnlyLeavesFoldersAndMissingFilesAlone) {
  tree_.MakeFolder("DBSys");
  // Folders keep their attributes even when asked to become read-only.
  SetFileReadOnly(env_, tree_.Path("DBSys"), true);
  EXPECT_FALSE(ReadOnly("DBSys"));
  SetFileReadOnly(env_, tree_.Path("missing.txt"), true);  // nothing to do, nothing raised
  EXPECT_FALSE(env_.FileExists(tree_.Path("missing.txt")));
}

TEST_F(FileHelpersTest, MoveFileIfLarger) {
  struct Case {
    int size;
    int32_t min_size;
    bool target_exists;
    bool moved;
  };
  // A move needs a size of at least min_size: 10 against 11 stays, while 10 against 10 moves.
  const Case cases[] = {
      {10, 11, false, false}, {10, 10, false, true}, {10, 1, false, true},
      {10, 1, true, false},   // an existing target: both files stay as they were
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + " min " + std::to_string(c.min_size));
    tree_.WriteFile("log.txt", std::string(static_cast<size_t>(c.size), 'x'));
    if (c.target_exists) tree_.WriteFile("old.txt", "old");
    EXPECT_EQ(MoveFileIfLarger(env_, tree_.Path("log.txt"), tree_.Path("old.txt"), c.min_size),
              c.moved);
    EXPECT_EQ(env_.FileExists(tree_.Path("log.txt")), !c.moved);
    if (c.target_exists) {
      EXPECT_EQ(Read("old.txt"), "old");
    }
    if (c.moved) {
      EXPECT_EQ(Read("old.txt"), std::string(static_cast<size_t>(c.size), 'x'));
    }
    // The return status is ignored, since on a moved round log.txt is already gone.
    env_.DeleteFile(tree_.Path("log.txt"));
    env_.DeleteFile(tree_.Path("old.txt"));
  }
}

TEST_F(FileHelpersTest, MoveFileIfLargerLeavesAMissingFileAndSwallowsAFailedMove) {
  EXPECT_FALSE(MoveFileIfLarger(env_, tree_.Path("missing.txt"), tree_.Path("new.txt"), 1));
  EXPECT_FALSE(env_.FileExists(tree_.Path("new.txt")));

  tree_.WriteFile("log.txt", "0123456789");
  TestEnv::Fault fault;
  fault.op = TestEnv::Op::kMoveFile;
  fault.code = platform::kErrorSharingViolation;
  // The fault makes the move fail, and MoveFileIfLarger returns false instead of raising.
  env_.InjectFault(fault);
  EXPECT_FALSE(MoveFileIfLarger(env_, tree_.Path("log.txt"), tree_.Path("new.txt"), 5));
  EXPECT_EQ(Read("log.txt"), "0123456789");
  EXPECT_FALSE(env_.FileExists(tree_.Path("new.txt")));
}

TEST_F(FileHelpersTest, MakeTimeStampedFileNameUsesNowAndKeepsTheExtension) {
  platform::DateTime now = 0;
  ASSERT_TRUE(util::EncodeDateTime({2026, 12, 8, 21, 15, 0, 0}, &now));
  env_.SetNow(now);
  const char sep = env_.PathSeparator();
  const std::string logs = std::string("D:") + sep + "Velora" + sep + "Logs" + sep;
  // The stamp built from the pattern is inserted with a dash before the extension.
  EXPECT_EQ(MakeTimeStampedFileName(env_, logs + "UserLog_VlrBldInx.TXT", "ddmmyyyy-hhmmss"),
            logs + "UserLog_VlrBldInx-08122026-211500.TXT");
  // A name without an extension gets the stamp appended at its end.
  EXPECT_EQ(MakeTimeStampedFileName(env_, logs + "noext", "mmddyyyy"), logs + "noext-12082026");
}

TEST_F(FileHelpersTest, LoadTextFileJoinsLinesWithCrLf) {
  struct Case {
    const char* content;
    const char* expected;
  };
  // Any break (LF, CR or CRLF) becomes CRLF. A final break is dropped, but inner empty lines stay.
  const Case cases[] = {
      {"", ""},
      {"one", "one"},
      {"one\r\n", "one"},
      {"one\ntwo\rthree\r\nfour", "one\r\ntwo\r\nthree\r\nfour"},
      {"a\r\n\r\nb\r\n", "a\r\n\r\nb"},
  };
  for (const Case& c : cases) {
    tree_.WriteFile("t.txt", c.content);
    EXPECT_EQ(Read("t.txt"), c.expected) << c.content;
  }
  const std::string big(200000, 'z');  // more than one read
  tree_.WriteFile("big.txt", big + "\n" + big);
  EXPECT_EQ(Read("big.txt"), big + "\r\n" + big);
}

TEST_F(FileHelpersTest, LoadTextFileGivesEmptyTextWhenTheFileCannotBeRead) {
  EXPECT_EQ(Read("missing.txt"), "");
  tree_.WriteFile("t.txt", "text");
  TestEnv::Fault fault;
  fault.op = TestEnv::Op::kOpenFile;
  fault.code = platform::kErrorSharingViolation;
  env_.InjectFault(fault);
  // A failed open gives empty text rather than an error.
  EXPECT_EQ(Read("t.txt"), "");
  EXPECT_EQ(Read("t.txt"), "text");  // the fault fired once
}

}  // namespace
}  // namespace inxbld::install
