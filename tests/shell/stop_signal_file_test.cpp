/*
 * Tests StopSignalFile against a test environment with a fixed clock and a fixed random number.
 * The file is created empty in a DBSys folder the class asks for on each use, and removed on
 * delete. It is moved aside under a stamped .old name when deletion is refused. A sharing or
 * create failure is reported once through the event callback instead of being thrown. The callback
 * records sender, tag, detail and exception text in events_, so each test checks both the files
 * left in DBSys and the events raised.
 */
#include "shell/stop_signal_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_env.h"
#include "support/temp_dir.h"
#include "uiport/exception.h"
#include "util/date_time.h"

namespace inxbld::shell {
namespace {

namespace fs = std::filesystem;

struct Event {
  const uiport::Describable* sender;
  std::string tag, detail, exception;  // exception: class name and message, or ""
};

// A clock at 8 December 2026 21:10:00 and the random number 4711.
class FixedEnv : public platform::TestEnv {
 public:
  FixedEnv() {
    platform::DateTime t = 0;
    util::EncodeDateTime({2026, 12, 8, 21, 10, 0, 0}, &t);
    SetNow(t);
  }
  // Returns 4711 for any bound above 4711, which is where the moved file names in these tests get
  // their number.
  uint32_t Random(uint32_t below) override { return 4711 % below; }
};

class StopSignalFileTest : public ::testing::Test {
 protected:
  StopSignalFileTest() { fs::create_directory(dbsys_); }

  // Counts every entry in DBSys, so a leftover or moved-aside file shows as a nonzero count.
  size_t FilesInDbsys() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dbsys_), {}));
  }

  testing::TempDir dir_;
  std::string dbsys_ = dir_.path() + "/DBSys";
  std::string stop_ = dbsys_ + "/VeloraStop.INI";
  FixedEnv env_;
  uiport::Component window_{"TForm1", "MaimInxBld_Unit", "Form1"};
  std::vector<Event> events_;
  // The folder lambda reads dbsys_ on each call, so a test that changes dbsys_ changes the path.
  // The event lambda turns an exception into "class: message" and leaves it empty when none is
  // passed.
  StopSignalFile file_{env_, [this] { return dbsys_; }, &window_,
                       [this](const uiport::Describable* sender, const std::string& tag,
                              const std::string& detail, const std::exception* e) {
                         std::string what;
                         if (e != nullptr) {
                           const uiport::ExceptionInfo info = uiport::DescribeException(*e);
                           what = info.class_name + ": " + info.message;
                         }
                         events_.push_back({sender, tag, detail, what});
                       }};
};

TEST_F(StopSignalFileTest, PathIsTheDbsysFolderAndTheFixedName) {
  EXPECT_EQ(file_.StopFilePath(), stop_);
  dbsys_ += "/";  // worked out anew each time; no doubled separator
  EXPECT_EQ(file_.StopFilePath(), stop_);
}

TEST_F(StopSignalFileTest, MakeCreatesAnEmptyFileAndTruncatesALeftOverOne) {
  file_.MakeStopFile();
  ASSERT_TRUE(fs::exists(stop_));
  EXPECT_EQ(fs::file_size(stop_), 0u);

  std::ofstream(stop_) << "left over by a killed run";
  file_.MakeStopFile();
  EXPECT_EQ(fs::file_size(stop_), 0u);
  EXPECT_TRUE(events_.empty());
}

TEST_F(StopSignalFileTest, DeleteRemovesTheFileAndAMissingFileIsNoFailure) {
  file_.MakeStopFile();
  file_.DeleteStopFile();
  EXPECT_FALSE(fs::exists(stop_));
  file_.DeleteStopFile();  // closing the window with no stop file: nothing at all
  EXPECT_EQ(FilesInDbsys(), 0u);
  EXPECT_TRUE(events_.empty());
}

TEST_F(StopSignalFileTest, AReadOnlyFileIsDeletedWithoutAnyEvent) {
  file_.MakeStopFile();
  ASSERT_TRUE(env_.SetReadOnly(stop_, true).ok());
  file_.DeleteStopFile();
  EXPECT_FALSE(fs::exists(stop_));
  EXPECT_EQ(FilesInDbsys(), 0u);
  EXPECT_TRUE(events_.empty());
  // One DeleteStopFile made exactly two delete calls, raised nothing and left no renamed copy.
  EXPECT_EQ(env_.CallCount(platform::TestEnv::Op::kDeleteFile), 2);
}

TEST_F(StopSignalFileTest, AFileThatCannotBeDeletedIsMovedAside) {
  file_.MakeStopFile();
  // The fault is persistent, so every delete of the stop file is refused and the file is renamed
  // instead. The fixed clock and number give the name: 8 Dec 2026 21:10:00 becomes 081226211000,
  // then _4711.
  env_.InjectFault({.op = platform::TestEnv::Op::kDeleteFile,
                    .code = platform::kErrorAccessDenied,
                    .persistent = true,
                    .path_contains = "VeloraStop"});
  file_.DeleteStopFile();
  EXPECT_FALSE(fs::exists(stop_));
  EXPECT_TRUE(fs::exists(dbsys_ + "/VeloraStop_081226211000_4711.old"));
  EXPECT_TRUE(events_.empty());
}

TEST_F(StopSignalFileTest, AFileHeldOpenElsewhereIsReportedOnceAndLeft) {
  file_.MakeStopFile();
  std::unique_ptr<platform::File> held;
  ASSERT_TRUE(env_.OpenFile(stop_, platform::AccessMode::kRead, platform::ShareMode::kShared,
                            platform::Disposition::kOpenExisting, &held)
                  .ok());
  file_.DeleteStopFile();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].sender, &window_);
  EXPECT_EQ(events_[0].tag, ".DelC_STOP");
  // The detail is the path, a space and the platform error number.
  EXPECT_EQ(events_[0].detail, stop_ + " " + std::to_string(platform::kErrorSharingViolation));
  EXPECT_EQ(events_[0].exception, "");
  EXPECT_TRUE(fs::exists(stop_));
  // A sharing failure leaves the file in place and makes no renamed copy.
  EXPECT_EQ(FilesInDbsys(), 1u);

  held.reset();
  file_.DeleteStopFile();  // the next close removes it
  EXPECT_FALSE(fs::exists(stop_));
}

TEST_F(StopSignalFileTest, AFailedCreateIsReportedWithItsExceptionAndNotRaised) {
  // Without the DBSys folder the create fails. The failure is reported with the environment's last
  // error code and an EFCreateError text, and MakeStopFile returns normally.
  fs::remove(dbsys_);
  file_.MakeStopFile();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].tag, ".MakeC_STOP");
  EXPECT_EQ(events_[0].detail, stop_ + " " + std::to_string(env_.LastError()));
  EXPECT_NE(env_.LastError(), 0u);
  EXPECT_EQ(events_[0].exception.rfind("EFCreateError: ", 0), 0u) << events_[0].exception;
}

TEST(MovedStopFileNameTest, ExtensionReplacedByStampAndNumber) {
  platform::DateTime t = 0;
  util::EncodeDateTime({2026, 12, 8, 21, 10, 0, 0}, &t);
  // The stamp is day, month, two-digit year, hour, minute, second, so 2 Jan 2009 03:04:05 becomes
  // 020109030405. The number is written unpadded, as 0 or 99999.
  EXPECT_EQ(StopSignalFile::MovedStopFileName("C:\\Velora\\DBSys\\VeloraStop.INI", t, 4711, '\\'),
            "C:\\Velora\\DBSys\\VeloraStop_081226211000_4711.old");
  util::EncodeDateTime({2009, 1, 2, 3, 4, 5, 0}, &t);
  EXPECT_EQ(StopSignalFile::MovedStopFileName("/v/DBSys/VeloraStop.INI", t, 0, '/'),
            "/v/DBSys/VeloraStop_020109030405_0.old");
  // Only the last name's extension is replaced. The dot in "d.x" belongs to a folder and "Stop"
  // has no extension, so the stamp is simply appended.
  EXPECT_EQ(StopSignalFile::MovedStopFileName("/v/d.x/Stop", t, 99999, '/'),
            "/v/d.x/Stop_020109030405_99999.old");
}

}  // namespace
}  // namespace inxbld::shell
