// The TestEnv fake: fixed clock and pauses, fixed system facts, counted fault injection.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace inxbld::platform {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using Op = TestEnv::Op;

// 0xFFFFFF00 is 256 below the uint32_t limit, so 3050 ms of sleeps wrap TickCount to 2794, while
// Now moves by 3050/86400000 of a day.
TEST(TestEnvClock, SleepRecordsAndAdvancesTheClockInsteadOfWaiting) {
  TestEnv env;
  env.SetNow(45000.0);
  env.SetTickCount(0xFFFFFF00u);
  env.SleepMs(1000);
  env.SleepMs(2000);
  env.SleepMs(50);
  EXPECT_EQ(env.Sleeps(), (std::vector<uint32_t>{1000, 2000, 50}));
  EXPECT_EQ(env.TotalSleptMs(), 3050u);
  EXPECT_EQ(env.TickCount(), static_cast<uint32_t>(0xFFFFFF00u + 3050u));  // wraps
  EXPECT_DOUBLE_EQ(env.Now(), 45000.0 + 3050.0 / 86400000.0);
}

// The name is read before any setter runs, showing that unset facts forward to Env::Default.
TEST(TestEnvFacts, SetValuesReplaceTheRealOnesAndOthersForward) {
  TestEnv env;
  const std::string real_exe = Env::Default()->ExecutableFileName();
  EXPECT_EQ(env.ExecutableFileName(), real_exe);
  env.SetUserName("operator");
  env.SetComputerName("CRM-SERVER");
  env.SetModuleFileName("/opt/crm/bin/lib.so");
  env.SetExecutableFileName("/opt/crm/bin/tool");
  LocaleFormats formats;
  formats.short_date = "dd/MM/yyyy";
  env.SetLocaleFormats(formats);
  OsVersion os;
  os.platform_id = 2;
  os.major = 10;
  env.SetOsVersion(os);
  EXPECT_EQ(env.UserName(), "operator");
  EXPECT_EQ(env.ComputerName(), "CRM-SERVER");
  EXPECT_EQ(env.ModuleFileName(), "/opt/crm/bin/lib.so");
  EXPECT_EQ(env.ExecutableFileName(), "/opt/crm/bin/tool");
  EXPECT_EQ(env.GetLocaleFormats().short_date, "dd/MM/yyyy");
  EXPECT_EQ(env.GetOsVersion().major, 10u);
}

class TestEnvFaults : public ::testing::Test {
 protected:
  TestEnv env;
  TempDir dir;

  // Writes the file first so an unfaulted delete succeeds; returns the Status code, 0 on success.
  uint32_t Delete(const std::string& name) {
    dir.WriteFile(name, "x");
    return env.DeleteFile(dir.Path(name)).code();
  }
};

// Five deletes per case: nth 1 fails only the first, nth 3 only the third, and persistent nth 3
// the third, fourth and fifth.
TEST_F(TestEnvFaults, NthCallFailsOnceOrFromThenOn) {
  struct Case {
    int nth;
    bool persistent;
    std::vector<uint32_t> codes;  // of five calls in a row
  } cases[] = {
      {1, false, {kErrorAccessDenied, 0, 0, 0, 0}},
      {3, false, {0, 0, kErrorAccessDenied, 0, 0}},
      {3, true, {0, 0, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied}},
  };
  // ClearFaults drops the previous case's fault and its seen count; CallCount keeps growing across
  // cases but is not checked here.
  for (const Case& c : cases) {
    env.ClearFaults();
    env.InjectFault({Op::kDeleteFile, c.nth, kErrorAccessDenied, c.persistent, ""});
    std::vector<uint32_t> codes;
    for (int i = 0; i < 5; ++i) codes.push_back(Delete("f" + std::to_string(i)));
    EXPECT_EQ(codes, c.codes) << "nth " << c.nth << " persistent " << c.persistent;
  }
}

TEST_F(TestEnvFaults, InjectedFailureDoesNotReachTheRealEnvAndSetsLastError) {
  const std::string path = dir.WriteFile("keep.adi", "x");
  env.InjectFault({Op::kDeleteFile, 1, kErrorSharingViolation, false, ""});
  Status s = env.DeleteFile(path);
  EXPECT_EQ(s.code(), kErrorSharingViolation);
  EXPECT_NE(s.message().find(path), std::string::npos);
  EXPECT_EQ(env.LastError(), kErrorSharingViolation);
  // The file survives, so the injected failure never reached the real delete; the failed call
  // still counts as one.
  EXPECT_TRUE(env.FileExists(path));
  EXPECT_EQ(env.CallCount(Op::kDeleteFile), 1);
}

TEST_F(TestEnvFaults, PathFilterCountsOnlyMatchingCalls) {
  // Only .adi deletes advance this fault: a.adi is its first match, b.adi its second, which fails;
  // all four calls still count in CallCount.
  env.InjectFault({Op::kDeleteFile, 2, kErrorAccessDenied, false, ".adi"});
  EXPECT_EQ(Delete("a.adt"), 0u);
  EXPECT_EQ(Delete("a.adi"), 0u);
  EXPECT_EQ(Delete("b.adt"), 0u);
  EXPECT_EQ(Delete("b.adi"), kErrorAccessDenied);
  EXPECT_EQ(env.CallCount(Op::kDeleteFile), 4);
}

TEST_F(TestEnvFaults, FileWritesAndSyncsOfOpenedFilesFail) {
  env.InjectFault({Op::kWrite, 2, kErrorDiskFull, false, ""});
  // Persistent from the first Sync, so every Sync fails.
  env.InjectFault({Op::kSync, 1, kErrorWriteProtect, true, ""});
  std::unique_ptr<File> f;
  ASSERT_TRUE(env.OpenFile(dir.Path("log.txt"), AccessMode::kReadWrite, ShareMode::kShared,
                           Disposition::kCreateAlways, &f)
                  .ok());
  // "one" is write call 1 and passes, the Write of "two" is call 2 and fails, "three" is call 3
  // and passes since that fault is not persistent.
  EXPECT_TRUE(f->Append("one", 3).ok());
  EXPECT_EQ(f->Write(3, "two", 3).code(), kErrorDiskFull);
  EXPECT_TRUE(f->Append("three", 5).ok());
  EXPECT_EQ(f->Sync().code(), kErrorWriteProtect);
  EXPECT_EQ(f->Sync().code(), kErrorWriteProtect);
  // Closes the file before reading it back; the failed Write never reached it, leaving "onethree".
  f.reset();
  EXPECT_EQ(ReadWholeFile(dir.Path("log.txt")), "onethree");
}

TEST_F(TestEnvFaults, OpenAndMoveFail) {
  const std::string path = dir.WriteFile("t.adt", "x");
  // Each fault fires once: the open fails and f stays null, the first move fails and leaves the
  // file, and the second move succeeds.
  env.InjectFault({Op::kOpenFile, 1, kErrorSharingViolation, false, ""});
  env.InjectFault({Op::kMoveFile, 1, kErrorAccessDenied, false, ""});
  std::unique_ptr<File> f;
  EXPECT_EQ(env.OpenFile(path, AccessMode::kRead, ShareMode::kShared, Disposition::kOpenExisting,
                         &f)
                .code(),
            kErrorSharingViolation);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(env.MoveFile(path, dir.Path("u.adt")).code(), kErrorAccessDenied);
  EXPECT_TRUE(env.FileExists(path));
  EXPECT_TRUE(env.MoveFile(path, dir.Path("u.adt")).ok());
}

}  // namespace
}  // namespace inxbld::platform
