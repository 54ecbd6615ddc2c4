/*
 * Tests the engine checks against fixture installations: the file and environment checks on Prog
 * folders with chosen client files left out, the version comparison driven by the engine's [TEST]
 * VERSION setting, and the system lock table across the main connection's connected flag. Each
 * test builds its own DbInstallation in a temporary folder. The lock tests start the connection
 * services from that installation before calling OpenSystemLock. SystemLockTest releases the lock
 * after every test.
 */
#include "db/engine_checks.h"

#include <gtest/gtest.h>

#include "db/ads_errors.h"
#include "db/ads_table.h"
#include "db/connection_module.h"
#include "db/db_fixture.h"

namespace inxbld::db {
namespace {

using dbengine::ClientFile;
using testing::DbInstallation;
using testing::InstallationOptions;

// load_engine is off, so the fixture makes no LoadedEngine call and no AdsContext, and ads() must
// not be used with these options.
InstallationOptions Without(std::vector<ClientFile> files) {
  InstallationOptions o;
  o.leave_out = std::move(files);
  o.load_engine = false;
  return o;
}

TEST(CheckEngineFilesTest, MissingFilesInTheChecksOrder) {
  DbInstallation inst(Without({ClientFile::local_engine, ClientFile::collation}));
  std::string missing;
  EXPECT_FALSE(CheckEngineFiles(inst.env_, inst.ProgFolder(), &missing));
  // Each missing name is preceded by "\n\r". The names follow the check's order, not the order of
  // leave_out or of the fixture's copying.
  EXPECT_EQ(missing, "\n\rlibadsloc32.so\n\rAnsi.chr");
}

TEST(CheckEngineEnvironmentTest, AllFiveMissingAreListedClientLibraryFirst) {
  DbInstallation inst(Without({ClientFile::client, ClientFile::local_engine,
                               ClientFile::communication, ClientFile::collation,
                               ClientFile::settings}));
  std::string message;
  EXPECT_FALSE(CheckEngineEnvironment(inst.env_, &message));
  // The message holds the Prog folder, then the missing list, then the executable path in
  // parentheses. The first name has no "\n\r" before it, and the client library comes before the
  // local engine, communication, settings and collation files.
  EXPECT_EQ(message, "VlrBldInx operation stopped.\r\n\r\nFolder:\r\n" + inst.ProgFolder() +
                         "\r\n\r\nMissing Files:\r\nlibace32.so\n\rlibadsloc32.so\n\r"
                         "libaxcws32.so\n\radslocal.cfg\n\rAnsi.chr\r\n\r\n(" +
                         inst.ExePath() + ")");
}

TEST(CheckEngineEnvironmentTest, OneMissingFileStopsBeforeTheVersionIsAsked) {
  // Without the communication module the client library would load and answer its version.
  DbInstallation inst(Without({ClientFile::communication}));
  std::string message;
  EXPECT_FALSE(CheckEngineEnvironment(inst.env_, &message));
  // The list holds only the communication module, followed directly by "\r\n\r\n(", so no version
  // text was added to the message.
  EXPECT_NE(message.find("Missing Files:\r\nlibaxcws32.so\r\n\r\n("), std::string::npos)
      << message;
}

TEST(CheckEngineEnvironmentTest, RequiredVersionPassesWithoutAdsIni) {
  DbInstallation inst;
  // The fixture never writes ads.ini, so this asserts that the check passes without one.
  ASSERT_FALSE(std::filesystem::exists(inst.ProgFolder() + "ads.ini"));
  std::string message;
  // On success the message carries the engine version text instead of an error.
  EXPECT_TRUE(CheckEngineEnvironment(inst.env_, &message));
  EXPECT_EQ(message, "11.10");
  std::string version;
  EXPECT_TRUE(IsRequiredEngineVersion(inst.env_, inst.api(), &version));
  EXPECT_EQ(EngineVersionText(inst.env_, inst.api()), "11.10");
}

// setting is the text written after VERSION= in [TEST]; text is how EngineVersionText shows it,
// with the minor part in two digits, so "11.1" gives "11.01".
struct VersionCase {
  const char* setting;
  const char* text;
};

class VersionMismatchTest : public ::testing::TestWithParam<VersionCase> {};

// The engine's test setting makes the client library report another version.
TEST_P(VersionMismatchTest, MessageSaysOlderWhateverTheVersion) {
  // WithSettings appends the [TEST] section to the copied adslocal.cfg before the engine is
  // loaded.
  DbInstallation inst(testing::WithSettings(std::string("[TEST]\nVERSION=") + GetParam().setting));
  EXPECT_EQ(EngineVersionText(inst.env_, inst.api()), GetParam().text);
  std::string message;
  EXPECT_FALSE(CheckEngineEnvironment(inst.env_, &message));
  // The wording is "An older version" even for 12.10, which is above the required 11.10.
  EXPECT_EQ(message, std::string("A database engine version mismatch was detected.\r\nThe required "
                                 "version is 11.10.\r\nAn older version, ") +
                         GetParam().text + ", is present.\r\n\r\n\r\n(" + inst.ExePath() + ")");
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionMismatchTest,
                         ::testing::Values(VersionCase{"11.1", "11.01"},
                                           VersionCase{"11.0", "11.00"},
                                           VersionCase{"12.10", "12.10"}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                           // The test name replaces the first dot, so "11.01" becomes "V11_01".
                           // Every case text has a dot for find to hit.
                           std::string name = info.param.text;
                           name[name.find('.')] = '_';
                           return "V" + name;
                         });

class SystemLockTest : public ::testing::Test {
 protected:
  // Runs even when a test fails midway, so no lock object is carried into the next test.
  void TearDown() override { ReleaseSystemLock(); }
};

TEST_F(SystemLockTest, HeldOpenUntilTheMainConnectionDisconnects) {
  DbInstallation inst;
  // OpenSystemLock opens SysLock.adt in DB. MissingLockTableReachesTheCaller shows the result when
  // this table is absent.
  inst.CreateTable("SysLock.adt", "ID:C:1");
  StartConnectionServices(inst.services());
  EXPECT_TRUE(OpenSystemLock());
  EXPECT_TRUE(SystemLockOpen());
  TAdsTable probe(inst.ads());
  probe.SetDatabaseName(inst.DbFolder());
  probe.SetTableName("SYSLOCK.ADT");
  probe.SetExclusive(true);
  // An exclusive open fails while the lock table holds the same file shared.
  EXPECT_THROW(probe.Open(), EADSDatabaseError);  // held shared by the lock table

  EXPECT_TRUE(OpenSystemLock());  // a second call keeps the one object open
  // Clearing the connected flag closes the lock table, but the lock object stays until
  // ReleaseSystemLock.
  ConnectionModule()->DBConnection().SetIsConnected(false);
  EXPECT_FALSE(SystemLockOpen());
  EXPECT_TRUE(SystemLockExists());
  ConnectionModule()->DBConnection().SetIsConnected(true);
  // Because connecting again does not reopen the lock, the exclusive probe below succeeds.
  EXPECT_FALSE(SystemLockOpen());  // connecting again does not reopen it
  EXPECT_NO_THROW(probe.Open());
  probe.Close();

  ReleaseSystemLock();
  EXPECT_FALSE(SystemLockExists());
}

TEST_F(SystemLockTest, MissingLockTableReachesTheCaller) {
  DbInstallation inst;
  StartConnectionServices(inst.services());
  try {
    OpenSystemLock();
    FAIL();
  } catch (const EADSDatabaseError& e) {
    // The engine's error code from the missing table reaches the caller as an exception; it is not
    // turned into false.
    EXPECT_EQ(e.EngineErrorCode(), 5174u);
  }
}

TEST_F(SystemLockTest, UnreachableDatabaseGivesFalse) {
  DbInstallation inst;
  // With DB removed, OpenSystemLock returns false, creates no lock object and leaves a single app
  // message.
  std::filesystem::remove_all(inst.DbFolder());
  StartConnectionServices(inst.services());
  EXPECT_FALSE(OpenSystemLock());
  EXPECT_FALSE(SystemLockExists());
  EXPECT_EQ(inst.ui_.Count(uiport::UiEvent::Kind::kAppMessage), 1u);  // shown once, at creation
}

TEST_F(SystemLockTest, ServerInstallationOpensNoLockTable) {
  DbInstallation inst(testing::ServerInstallation());
  StartConnectionServices(inst.services());
  EXPECT_TRUE(OpenSystemLock());
  EXPECT_FALSE(SystemLockExists());
  // On a server installation the connection is Remote and OpenSystemLock reports true without any
  // lock table; this installation never created SysLock.adt.
  EXPECT_EQ(ConnectionModule()->DBConnection().ConnectionType(), "Remote");
}

}  // namespace
}  // namespace inxbld::db
