/*
 * Tests TDBConnectionDM, which owns the main connection "DBConnection" and makes further
 * connections. Building it connects to the installation's database folder and logs the parameters.
 * On failure it shows a message chosen by the engine code, or nothing inside a shared library, and
 * logs the details. Free functions wrap one process-wide module made after
 * StartConnectionServices. Exclusive connections are new registered objects that FreeConnection
 * destroys while setting the caller's pointer to null. Info lines start "ConnInfo: " followed by 0
 * for local or 1 for remote.
 */
#include "db/connection_module.h"

#include <gtest/gtest.h>

#include "db/ads_errors.h"
#include "db/ads_table.h"
#include "db/db_fixture.h"
#include "db/db_texts.h"
#include "uiport/text_resources.h"

namespace inxbld::db {
namespace {

using testing::DbInstallation;
using testing::InstallationOptions;
using Kind = uiport::UiEvent::Kind;

// The thread id as ConnectionInfo writes it.
std::string ThreadText(DbInstallation& inst) { return std::to_string(inst.env_.CurrentThreadId()); }

TEST(ConnectionModuleTest, MainConnectionConnectsToTheDatabaseFolder) {
  DbInstallation inst;
  TDBConnectionDM dm(inst.services());
  TAdsConnection& main = dm.DBConnection();
  EXPECT_TRUE(main.IsConnected());
  EXPECT_EQ(main.ConnectPath(), inst.DbFolder());
  EXPECT_EQ(main.AdsServerTypes(), stADS_LOCAL);
  EXPECT_EQ(main.Name(), "DBConnection");
  EXPECT_TRUE(inst.ui_.Events().empty());
  // Expected field order: server flag, executable path, connection type, a connected flag of 1,
  // connect path, name, two fields expected to be 0, and the thread id. A blank line follows, then
  // "NO ADS" with the ini path that was looked for when no file exists.
  EXPECT_EQ(dm.ConnectionInfo(&main),
            "ConnInfo: 0 " + inst.ExePath() + " Local 1 " + inst.DbFolder() +
                " DBConnection 0 0 " + ThreadText(inst) + "\r\n\r\nNO ADS " +
                inst.ProgFolder() + "ads.ini");
  // A null connection gives the short "Con is Nil" form.
  EXPECT_EQ(dm.ConnectionInfo(nullptr), "ConnInfo: 0 " + inst.ExePath() + " Con is Nil");
  const std::string log = inst.ReadLog();
  EXPECT_NE(log.find("VurUzuDBConnectionDM.SetConnectionParams-Gen"), std::string::npos);
  // On success the log shows "Y" just before the connection info; the failure tests look for "N"
  // there.
  EXPECT_NE(log.find("Y\r\nConnInfo: 0 "), std::string::npos);
  EXPECT_EQ(log.find("SetConnectionParams-Err"), std::string::npos);
  // Tables bind to it by the module's name, as the engine's table is designed.
  inst.CreateTable("Items", "RECID:C:10", {{"1"}});
  TAdsTable table(inst.ads());
  // The name qualified by the module resolves to the main connection.
  table.SetDatabaseName("DBConnectionDM.DBConnection");
  EXPECT_EQ(table.AdsConnection(), &main);
}

// EngineIniInfo is the file's path, a 19-character file time, CRLF CRLF, then the content. Mixed
// line breaks become CRLF, blank lines are kept and the trailing break is dropped, so "A=1\r\n\n"
// turns into "A=1\r\n\r\n".
TEST(ConnectionModuleTest, EngineIniIsDescribedWhenPresent) {
  DbInstallation inst;
  std::ofstream(inst.ProgFolder() + "ads.ini") << "[SETTINGS]\nA=1\r\n\n[Databases]\n";
  // Locale formats are cleared so the time follows the default layout checked below: '/' at
  // position 2 and ':' at 13.
  inst.env_.SetLocaleFormats({});
  TDBConnectionDM dm(inst.services());
  const std::string info = dm.EngineIniInfo();
  const std::string head = inst.ProgFolder() + "ads.ini ";
  ASSERT_EQ(info.rfind(head, 0), 0u) << info;
  const std::string time = info.substr(head.size(), 19);
  EXPECT_EQ(time.size(), 19u);
  EXPECT_EQ(time[2], '/');
  EXPECT_EQ(time[13], ':');
  EXPECT_EQ(info.substr(head.size() + 19), "\r\n\r\n[SETTINGS]\r\nA=1\r\n\r\n[Databases]");
}

// The engine code to inject, whether the failure appears as a remote-session notice instead of an
// app message, and a fragment the user's text must contain.
struct ConnectErrorCase {
  uint32_t code;
  bool remote_notice;
  std::string shown_fragment;
};

class ConnectErrorTest : public ::testing::TestWithParam<ConnectErrorCase> {};

// The engine's test setting makes every connect fail with the code.
TEST_P(ConnectErrorTest, ShownAndLogged) {
  const ConnectErrorCase& c = GetParam();
  DbInstallation inst(testing::WithSettings("[TEST]\nCONNECT_ERROR=" + std::to_string(c.code)));
  // The constructor connects, and may fail, so the message texts must be registered before it
  // runs.
  AddDatabaseTexts();
  TDBConnectionDM dm(inst.services());
  EXPECT_FALSE(dm.DBConnection().IsConnected());
  EXPECT_EQ(dm.DBConnection().ConnectPath(), inst.DbFolder());

  std::string user_text;
  if (c.remote_notice) {
    EXPECT_EQ(inst.ui_.Count(Kind::kRemoteSessionNotice), 1u);
    EXPECT_EQ(inst.ui_.Count(Kind::kAppMessage), 0u);
    // The notice event carries no text, so the expected text comes from the resource.
    user_text = uiport::ResourceText(text_id::kRemoteSessionStopped);
  } else {
    EXPECT_EQ(inst.ui_.Count(Kind::kRemoteSessionNotice), 0u);
    ASSERT_EQ(inst.ui_.Count(Kind::kAppMessage), 1u);
    user_text = inst.ui_.Texts(Kind::kAppMessage)[0];
  }
  EXPECT_NE(user_text.find(c.shown_fragment), std::string::npos) << user_text;
  EXPECT_EQ(inst.ui_.Count(Kind::kDefaultCursor), 1u);  // the cursor is reset first
  const std::string log = inst.ReadLog();
  const size_t err = log.find("VurUzuDBConnectionDM.SetConnectionParams-Err");
  const size_t gen = log.find("VurUzuDBConnectionDM.SetConnectionParams-Gen");
  ASSERT_NE(err, std::string::npos);
  ASSERT_NE(gen, std::string::npos);
  // The error entry is written before the general parameters entry.
  EXPECT_LT(err, gen);
  // The user's text is logged after "N" and before the connection info.
  EXPECT_NE(log.find("N\r\n" + user_text + "\r\n\r\nConnInfo: 0 "), std::string::npos);
  EXPECT_NE(log.find("EADSDatabaseError"), std::string::npos);
  EXPECT_NE(log.find(std::to_string(c.code)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ConnectErrorTest,
    ::testing::Values(ConnectErrorCase{5185, true, "Procedure stopped.\n\r\n\rYou can run Velora"},
                      ConnectErrorCase{6316, false, "SQL"},
                      ConnectErrorCase{6633, false, "SQL"},
                      ConnectErrorCase{5040, false,
                                       "Procedure halted due to database/server access error.\n\r"}),
    [](const ::testing::TestParamInfo<ConnectErrorCase>& info) {
      return "Code" + std::to_string(info.param.code);
    });

// Each text ends in "\n\r" plus the code in parentheses: 2 + 6 = 8 characters.
TEST(ConnectErrorTextTest, OldSqlTextsAreHebrewWithTheCodeOnTheLastLine) {
  AddDatabaseTexts();
  for (auto [id, code] : {std::pair{text_id::kOldSqlVersion6316, "(6316)"},
                          std::pair{text_id::kOldSqlVersion6633, "(6633)"}}) {
    const std::string& text = uiport::ResourceText(id);
    EXPECT_EQ(text.substr(text.size() - 8), std::string("\n\r") + code);
    // Windows-1255 Hebrew letters are the bytes 0xE0 to 0xFA.
    size_t hebrew = 0;
    for (unsigned char ch : text) hebrew += ch >= 0xE0 && ch <= 0xFA;
    EXPECT_GT(hebrew, 20u);
  }
}

// The installation is marked as a server one but no server answers, so the connection is remote.
// The message puts the path in parentheses and the log shows the server flag 1.
TEST(ConnectErrorTextTest, ServerInstallationAccessErrorNamesThePathInParentheses) {
  InstallationOptions options;
  options.marker_only = true;  // no server answers
  DbInstallation inst(options);
  TDBConnectionDM dm(inst.services());
  EXPECT_FALSE(dm.DBConnection().IsConnected());
  EXPECT_EQ(dm.DBConnection().AdsServerTypes(), stADS_REMOTE);
  ASSERT_EQ(inst.ui_.Count(Kind::kAppMessage), 1u);
  const std::string shown = inst.ui_.Texts(Kind::kAppMessage)[0];
  EXPECT_EQ(shown.rfind("Procedure halted due to data server access error.\n\r(" +
                            inst.DbFolder() + ")\n\r\n\r",
                        0),
            0u)
      << shown;
  EXPECT_NE(inst.ReadLog().find("ConnInfo: 1 "), std::string::npos);
}

// A failure that is not the engine's (here the data path too long for the connection string)
// still tells the user what failed, instead of an empty box.
TEST(ConnectErrorTextTest, NonEngineFailureShowsTheAccessErrorWithItsMessage) {
  DbInstallation inst;
  TDBConnectionDM dm(inst.services());
  inst.ui_.Clear();
  // The 300-character component pushes the path past 255 characters; SetConnectionParams returns
  // false. Unlike the server case, the path appears without parentheses, followed by the
  // exception's message.
  const std::string long_path = inst.DbFolder() + "/" + std::string(300, 'p');
  EXPECT_FALSE(dm.SetConnectionParams(dm.DBConnection(), long_path));
  ASSERT_EQ(inst.ui_.Count(Kind::kAppMessage), 1u);
  const std::string shown = inst.ui_.Texts(Kind::kAppMessage)[0];
  EXPECT_EQ(shown.rfind("Procedure halted due to database/server access error.\n\r" + long_path +
                            "\n\r\n\rThe data path is longer than 255 characters",
                        0),
            0u)
      << shown;
  const std::string log = inst.ReadLog();
  EXPECT_NE(log.find("N\r\n" + shown + "\r\n\r\nConnInfo: 0 "), std::string::npos);
  EXPECT_NE(log.find("AdsConnectionError"), std::string::npos);
}

// When the module name is a shared library, no UI event appears, but the user's text still reaches
// the log.
TEST(ConnectErrorTextTest, InsideASharedLibraryNothingIsShownButEverythingLogged) {
  InstallationOptions options = testing::WithSettings("[TEST]\nCONNECT_ERROR=5185");
  options.module_name = "libtool.so";
  DbInstallation inst(options);
  TDBConnectionDM dm(inst.services());
  EXPECT_FALSE(dm.DBConnection().IsConnected());
  EXPECT_EQ(inst.ui_.Count(Kind::kRemoteSessionNotice), 0u);
  EXPECT_EQ(inst.ui_.Count(Kind::kAppMessage), 0u);
  EXPECT_NE(inst.ReadLog().find("Procedure stopped."), std::string::npos);
}

TEST(ConnectionModuleTest, ExclusiveConnectionsAreNewObjectsFreedByFreeConnection) {
  DbInstallation inst;
  inst.CreateTable("Items", "RECID:C:10", {{"1"}});
  TDBConnectionDM dm(inst.services());
  // A baseline count, since the main connection is already registered.
  const size_t registered = RegisteredConnectionCount();
  bool ok = false;
  TAdsConnection* exclusive = dm.CreateExclusiveConnection(inst.DbFolder(), &ok);
  ASSERT_NE(exclusive, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_NE(exclusive, &dm.DBConnection());
  EXPECT_EQ(exclusive->Name().rfind("CONNECTEXCLUSIVE", 0), 0u);
  // 16 is the length of "CONNECTEXCLUSIVE"; the digits after it are checked below 100000.
  const std::string number = exclusive->Name().substr(16);
  ASSERT_FALSE(number.empty());
  EXPECT_LT(std::stoul(number), 100000u);
  EXPECT_EQ(exclusive->Owner(), nullptr);
  EXPECT_EQ(exclusive->ConnectionType(), "Local");
  EXPECT_EQ(RegisteredConnectionCount(), registered + 1);

  TAdsTable table(inst.ads());
  table.SetDatabaseName(exclusive->Name());
  EXPECT_EQ(table.AdsConnection(), exclusive);
  table.SetTableName("Items");
  table.SetExclusive(true);
  table.Open();

  // Freeing closes and unbinds tables on the connection, unregisters it and sets the caller's
  // pointer to null.
  dm.FreeConnection(exclusive);
  EXPECT_EQ(exclusive, nullptr);
  EXPECT_EQ(RegisteredConnectionCount(), registered);
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.AdsConnection(), nullptr);

  // Another name is the main connection, unchanged; freeing it only clears the reference.
  TAdsConnection* main = dm.CreateConnection("Other", "/elsewhere", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(main, &dm.DBConnection());
  EXPECT_EQ(main->ConnectPath(), inst.DbFolder());
  dm.FreeConnection(main);
  EXPECT_EQ(main, nullptr);
  EXPECT_TRUE(dm.DBConnection().IsConnected());

  // A failed exclusive connect still hands back an object, to be freed.
  TAdsConnection* failed = dm.CreateExclusiveConnection(inst.DbFolder() + "/missing", &ok);
  ASSERT_NE(failed, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(failed->IsConnected());
  dm.FreeConnection(failed);
  EXPECT_EQ(RegisteredConnectionCount(), registered);
}

// Until StartConnectionServices, the free functions return false or nullopt.
// EnsureConnectionModule then creates one module and later calls reuse it. OpenMainConnection
// reconnects it, and StopConnectionServices removes it.
TEST(ConnectionModuleTest, ProcessModuleAndItsFreeFunctions) {
  DbInstallation inst;
  EXPECT_FALSE(EnsureConnectionModule());  // no services yet
  EXPECT_FALSE(OpenMainConnection());
  EXPECT_EQ(MainConnectionInfo(), std::nullopt);
  StartConnectionServices(inst.services());
  EXPECT_TRUE(EnsureConnectionModule());
  TDBConnectionDM* module = ConnectionModule();
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(EnsureConnectionModule());
  EXPECT_EQ(ConnectionModule(), module);
  module->DBConnection().SetIsConnected(false);
  EXPECT_TRUE(OpenMainConnection());
  EXPECT_EQ(MainConnectionInfo()->rfind("ConnInfo: 0 " + inst.ExePath() + " Local 1 ", 0), 0u);
  bool ok = false;
  TAdsConnection* exclusive = CreateExclusiveConnection(inst.DbFolder(), &ok);
  EXPECT_TRUE(ok);
  FreeConnection(exclusive);
  EXPECT_EQ(exclusive, nullptr);
  StopConnectionServices();
  EXPECT_EQ(ConnectionModule(), nullptr);
}

TEST(ConnectionModuleTest, OpenMainConnectionLogsAFailureAndShowsNothing) {
  DbInstallation inst;
  TDBConnectionDM dm(inst.services());
  dm.DBConnection().SetIsConnected(false);
  // Removing the folder makes the reconnect fail.
  std::filesystem::remove_all(inst.DbFolder());
  inst.ui_.Clear();
  EXPECT_FALSE(dm.OpenMainConnection());
  EXPECT_TRUE(inst.ui_.Events().empty());
  EXPECT_NE(inst.ReadLog().find(".OpenMainConnection"), std::string::npos);
}

// On a server installation connections are remote and CreateConnection always makes a new object.
// An exclusive remote connection serves a table that reads both records, and the main connection
// reopens afterwards with no UI events.
TEST(ServerInstallationTest, ConnectionsGoThroughTheDatabaseServer) {
  DbInstallation inst(testing::ServerInstallation());
  inst.CreateTable("Items", "RECID:C:10", {{"1"}, {"2"}});
  StartConnectionServices(inst.services());
  ASSERT_TRUE(EnsureConnectionModule());
  TDBConnectionDM& dm = *ConnectionModule();
  EXPECT_EQ(dm.DBConnection().AdsServerTypes(), stADS_REMOTE);
  EXPECT_EQ(dm.DBConnection().ConnectionType(), "Remote");
  const std::string info = *MainConnectionInfo();
  EXPECT_EQ(info.rfind("ConnInfo: 1 " + inst.ExePath() + " Remote 1 " + inst.DbFolder() +
                           " DBConnection 0 0 ",
                       0),
            0u)
      << info;

  // Every connection is a new one on a server installation, whatever its name.
  bool ok = false;
  TAdsConnection* named = CreateConnection("Other", inst.DbFolder(), &ok);
  EXPECT_TRUE(ok);
  EXPECT_NE(named, &dm.DBConnection());
  FreeConnection(named);

  // The main connection is dropped first, and the exclusive connect below still succeeds.
  dm.DBConnection().SetIsConnected(false);
  TAdsConnection* exclusive = CreateExclusiveConnection(inst.DbFolder(), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(exclusive->ConnectionType(), "Remote");
  EXPECT_NE(ConnectionInfo(exclusive).find(" Remote 1 "), std::string::npos);
  TAdsTable table(inst.ads(), nullptr, "MainTbl");
  table.SetDatabaseName(exclusive->Name());
  table.SetTableName("Items");
  table.SetExclusive(true);
  table.Open();
  size_t n = 0;
  for (table.First(); !table.Eof(); table.Next()) ++n;
  EXPECT_EQ(n, 2u);
  FreeConnection(exclusive);
  EXPECT_TRUE(OpenMainConnection());
  EXPECT_TRUE(inst.ui_.Events().empty());
}

}  // namespace
}  // namespace inxbld::db
