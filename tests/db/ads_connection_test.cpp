/*
 * Tests TAdsConnection and the way data sets bind to a connection. A connection builds its
 * connection string from the path, the server type bits and its settings, connects through
 * SetIsConnected, and tracks the data sets bound to it. A TAdsTable or TAdsQuery looks up a
 * connection by the name given to SetDatabaseName. When no connection matches, it keeps that value
 * as its data path and opens a handle of its own. DbInstallation supplies the engine instance and
 * a database folder, and ConnectionTest creates the tables Items and Other in that folder.
 */
#include "db/ads_connection.h"

#include <gtest/gtest.h>

#include <thread>

#include "db/ads_errors.h"
#include "db/ads_query.h"
#include "db/ads_table.h"
#include "db/db_fixture.h"

namespace inxbld::db {
namespace {

using testing::DbInstallation;

TEST(ConnectionStringTest, PartsOfTheSettingsThisSystemUses) {
  DbInstallation inst;
  // The connection is never connected here, so only the building of the string is checked.
  TAdsConnection c(inst.ads());
  c.SetConnectPath("/data/db");
  c.SetAdsServerTypes(stADS_LOCAL);
  // Each server type bit adds a name, listed as LOCAL, REMOTE, INTERNET and joined by "|". With no
  // bits set the ServerType part is left out, while CommType and SQLTimeout from the settings come
  // before the extra text.
  EXPECT_EQ(c.ConnectionString(), "Data Source=/data/db;FIPS=False;ServerType=LOCAL;");
  c.SetAdsServerTypes(stADS_REMOTE);
  EXPECT_EQ(c.ConnectionString(), "Data Source=/data/db;FIPS=False;ServerType=REMOTE;");
  c.SetAdsServerTypes(stADS_REMOTE | stADS_LOCAL | stADS_AIS);
  EXPECT_EQ(c.ConnectionString(),
            "Data Source=/data/db;FIPS=False;ServerType=LOCAL|REMOTE|INTERNET;");
  c.SetAdsServerTypes(0);
  c.Settings().sql_timeout = 30;
  c.Settings().communication_type = "TCP_IP";
  c.Settings().extra_connect_text = "X=1;";
  EXPECT_EQ(c.ConnectionString(),
            "Data Source=/data/db;FIPS=False;CommType=TCP_IP;SQLTimeout=30;X=1;");
  EXPECT_FALSE(c.IsDictionaryConnection());
  // A connect path ending in ".add" makes this a dictionary connection.
  c.SetConnectPath("/data/MY.add");
  EXPECT_TRUE(c.IsDictionaryConnection());
}

TEST(ConnectionStringTest, DataSourceCarriesAtMost255Characters) {
  DbInstallation inst;
  TAdsConnection c(inst.ads());
  // The path has 300 characters ("/" plus 299), and Data Source keeps its first 255 ("/" plus
  // 254).
  c.SetConnectPath("/" + std::string(299, 'a'));
  c.SetAdsServerTypes(stADS_LOCAL);
  EXPECT_EQ(c.ConnectionString(),
            "Data Source=/" + std::string(254, 'a') + ";FIPS=False;ServerType=LOCAL;");
}

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inst_.CreateTable("Items", "RECID:C:10,NAME:C:20", {{"1", "one"}, {"2", "two"}});
    inst_.CreateTable("Other", "RECID:C:10", {{"9"}});
  }
  DbInstallation inst_;
};

TEST_F(ConnectionTest, ConnectsAndDisconnects) {
  TAdsConnection c(inst_.ads(), nullptr, "Main");
  c.SetConnectPath(inst_.DbFolder());
  c.SetAdsServerTypes(stADS_LOCAL);
  c.SetIsConnected(true);
  ASSERT_TRUE(c.IsConnected());
  EXPECT_NE(c.Handle(), 0u);
  EXPECT_EQ(c.ConnectionType(), "Local");
  uint16_t major = 1, minor = 1;
  // The fields start at 1 so the test can see they were written: a connection that is not to a
  // dictionary reports version 0.0.
  c.DictionaryVersion(&major, &minor);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
  // The path cannot be changed while connected. The call throws and the old path stays.
  EXPECT_THROW(c.SetConnectPath("/elsewhere"), AdsConnectionError);
  EXPECT_EQ(c.ConnectPath(), inst_.DbFolder());
  c.SetIsConnected(false);
  EXPECT_FALSE(c.IsConnected());
  EXPECT_EQ(c.Handle(), 0u);
  EXPECT_EQ(c.ConnectionType(), "");
  // Disconnecting a connection that is not connected neither throws nor changes anything.
  EXPECT_NO_THROW(c.SetIsConnected(false));
}

TEST_F(ConnectionTest, EmptyPathIsRefusedBeforeTheEngine) {
  TAdsConnection c(inst_.ads());
  try {
    // With an empty path, connecting throws this fixed message before the engine is called, and
    // the connection stays disconnected.
    c.SetIsConnected(true);
    FAIL();
  } catch (const AdsConnectionError& e) {
    EXPECT_STREQ(e.what(), "Must specify connection string before getting a server connection.");
    EXPECT_EQ(e.ClassName(), "AdsConnectionError");
  }
  EXPECT_FALSE(c.IsConnected());
}

// The connection string carries 255 characters of the path: a longer path is refused instead
// of reaching a folder whose name is the first 255 characters of it.
TEST_F(ConnectionTest, DataPathLongerThan255IsRefusedAndOf255Connects) {
  namespace fs = std::filesystem;
  std::string base = inst_.DbFolder() + "/";
  // The path is padded with 'x' to exactly 255 characters, the longest path that is accepted.
  std::string at255 = base + std::string(255 - base.size(), 'x');
  ASSERT_EQ(at255.size(), 255u);
  fs::create_directories(at255);
  TAdsConnection c(inst_.ads());
  c.SetAdsServerTypes(stADS_LOCAL);
  c.SetConnectPath(at255);
  EXPECT_NO_THROW(c.SetIsConnected(true));
  EXPECT_TRUE(c.IsConnected());
  c.SetIsConnected(false);

  // The first 255 characters of this path name the folder above, which exists: the engine
  // would have connected there.
  const std::string at256 = at255 + "y";
  fs::create_directories(at256);
  // Setting the over-long path while disconnected is allowed. The length check happens on connect,
  // and its message quotes the full path.
  c.SetConnectPath(at256);
  try {
    c.SetIsConnected(true);
    FAIL() << "a cut path reached the engine";
  } catch (const AdsConnectionError& e) {
    EXPECT_NE(std::string(e.what()).find("longer than 255 characters"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find(at256), std::string::npos);
  }
  EXPECT_FALSE(c.IsConnected());
  EXPECT_EQ(c.ConnectPath(), at256);
}

TEST_F(ConnectionTest, EngineConnectErrorIsUnprefixedWithEmptyDataSetFields) {
  TAdsConnection c(inst_.ads(), nullptr, "Main");
  c.SetAdsServerTypes(stADS_LOCAL);
  // A folder that does not exist makes the engine refuse. The error keeps the engine's code, its
  // message is not prefixed with the connection name, its data set fields are empty, and the path
  // is kept.
  c.SetConnectPath(inst_.DbFolder() + "/missing");
  try {
    c.SetIsConnected(true);
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.EngineErrorCode(), 5040u);
    EXPECT_EQ(e.ClassName(), "EADSDatabaseError");
    // rfind with position 0 checks only whether the message starts with "Main".
    EXPECT_EQ(std::string(e.what()).rfind("Main", 0), std::string::npos);
    const uiport::DatabaseErrorFields& f = e.Fields();
    EXPECT_EQ(f.data_set_name, "");
    EXPECT_EQ(f.data_set_owner_name, "");
    EXPECT_EQ(f.database_name, "");
    EXPECT_EQ(f.path, "");
    EXPECT_EQ(f.table_name, "");
    EXPECT_EQ(f.column_name, "");
  }
  EXPECT_FALSE(c.IsConnected());
  EXPECT_EQ(c.ConnectPath(), inst_.DbFolder() + "/missing");
}

TEST_F(ConnectionTest, BindingByNameAndByOwnerDotName) {
  uiport::Component module("TDBConnectionDM", "", "DBConnectionDM");
  uiport::Component form("TForm1", "", "Form1");
  TAdsConnection main(inst_.ads(), &module, "DBConnection");
  main.SetConnectPath(inst_.DbFolder());
  main.SetAdsServerTypes(stADS_LOCAL);

  TAdsTable by_name(inst_.ads(), &form, "T1");
  by_name.SetDatabaseName("dbconnection");  // letter case ignored
  EXPECT_EQ(by_name.AdsConnection(), &main);

  TAdsTable by_owner_name(inst_.ads(), &form, "T2");
  // The connection's owner name and its own name, joined by a dot, also find it.
  by_owner_name.SetDatabaseName("DBConnectionDM.DBConnection");
  EXPECT_EQ(by_owner_name.AdsConnection(), &main);
  // Both tables are registered as bound, one found by plain name and one by owner and name.
  EXPECT_EQ(main.BoundDataSets().size(), 2u);

  // With no hit the previous binding stays and the value is kept as the data path.
  TAdsTable path_table(inst_.ads(), &form, "T3");
  // No connection is named after the folder, so the table stays unbound and keeps the value as its
  // data path.
  path_table.SetDatabaseName(inst_.DbFolder());
  EXPECT_EQ(path_table.AdsConnection(), nullptr);
  EXPECT_EQ(path_table.DataPath(), inst_.DbFolder());
  // A table that is already bound keeps its connection and only stores the value as its data path.
  by_name.SetDatabaseName(inst_.DbFolder());
  EXPECT_EQ(by_name.AdsConnection(), &main);
  EXPECT_EQ(by_name.DataPath(), inst_.DbFolder());
}

// The lookup runs in passes. Pass 1 takes a connection with the same owner on this thread, pass 2
// any connection on this thread, and pass 3 a connection with the same owner made on another
// thread.
TEST_F(ConnectionTest, BindingPrefersSameOwnerThenCallingThread) {
  uiport::Component a("TA", "", "A"), b("TB", "", "B");
  TAdsConnection of_b(inst_.ads(), &b, "Conn");
  TAdsConnection of_a(inst_.ads(), &a, "Conn");
  TAdsTable table(inst_.ads(), &a, "T");
  table.SetDatabaseName("Conn");
  EXPECT_EQ(table.AdsConnection(), &of_a);  // pass 1: same owner, this thread
  TAdsTable table_b(inst_.ads(), &b, "T");
  table_b.SetDatabaseName("Conn");
  EXPECT_EQ(table_b.AdsConnection(), &of_b);

  // A connection made on another thread loses to one of this thread (pass 2 before pass 3).
  std::unique_ptr<TAdsConnection> other_thread;
  std::thread([&] { other_thread = std::make_unique<TAdsConnection>(inst_.ads(), &a, "Conn2"); })
      .join();
  TAdsConnection this_thread(inst_.ads(), &b, "Conn2");
  TAdsTable t2(inst_.ads(), &a, "T2");
  t2.SetDatabaseName("Conn2");
  EXPECT_EQ(t2.AdsConnection(), &this_thread);
  // Only another thread's connection has the name: pass 3 (same owner) finds it.
  other_thread.reset();
  std::thread([&] { other_thread = std::make_unique<TAdsConnection>(inst_.ads(), &a, "Conn4"); })
      .join();
  TAdsTable t4(inst_.ads(), &a, "T4");
  t4.SetDatabaseName("Conn4");
  EXPECT_EQ(t4.AdsConnection(), other_thread.get());
  t4.SetAdsConnection(nullptr);
}

TEST_F(ConnectionTest, BindingAnOpenDataSetIsRefused) {
  TAdsConnection main(inst_.ads(), nullptr, "Main");
  main.SetConnectPath(inst_.DbFolder());
  main.SetAdsServerTypes(stADS_LOCAL);
  TAdsConnection other(inst_.ads(), nullptr, "Other");
  TAdsTable table(inst_.ads());
  table.SetDatabaseName("Main");
  table.SetTableName("Items");
  table.Open();
  try {
    table.SetDatabaseName("Other");
    FAIL();
  } catch (const EADSDatabaseError& e) {
    // Both refusals raise the internal error code, but the message differs between the two
    // setters.
    EXPECT_EQ(e.EngineErrorCode(), kAdsInternalError);
    EXPECT_STREQ(e.what(), "Cannot perform this operation on an open dataset");
  }
  try {
    table.SetAdsConnection(&other);
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Table must not be Active.");
  }
  // Neither refused call changed the binding.
  EXPECT_EQ(table.AdsConnection(), &main);
}

TEST_F(ConnectionTest, DisconnectClosesEveryBoundTableAndReconnectDoesNotReopen) {
  TAdsConnection main(inst_.ads(), nullptr, "Main");
  main.SetConnectPath(inst_.DbFolder());
  main.SetAdsServerTypes(stADS_LOCAL);
  main.SetIsConnected(true);
  TAdsTable items(inst_.ads()), other(inst_.ads()), unopened(inst_.ads());
  for (TAdsTable* t : {&items, &other, &unopened}) t->SetDatabaseName("Main");
  items.SetTableName("Items");
  other.SetTableName("Other");
  items.Open();
  other.Open();
  TAdsQuery query(inst_.ads());
  query.SetDatabaseName("Main");
  query.SetSQL("DELETE FROM Other WHERE RECID = 'none'");
  // After ExecuteSql the query still holds a statement handle, so the test can check that the
  // disconnect frees it.
  query.ExecuteSql();
  ASSERT_NE(query.StatementHandle(), 0u);

  // Disconnecting closes both open tables and clears the query's statement handle. All four data
  // sets, including the unopened table and the query, stay bound.
  main.SetIsConnected(false);
  EXPECT_FALSE(items.Active());
  EXPECT_FALSE(other.Active());
  EXPECT_EQ(query.StatementHandle(), 0u);  // the engine freed it with the connection
  EXPECT_EQ(items.AdsConnection(), &main);  // still bound
  EXPECT_EQ(main.BoundDataSets().size(), 4u);

  // Reconnecting does not reopen the tables, and the locks of the earlier opens are gone, so an
  // exclusive open succeeds.
  main.SetIsConnected(true);
  EXPECT_FALSE(items.Active());
  EXPECT_FALSE(other.Active());
  // Tables held open before are free again: an exclusive open succeeds.
  items.SetExclusive(true);
  EXPECT_NO_THROW(items.Open());
}

TEST_F(ConnectionTest, DestroyingTheConnectionDetachesItsDataSets) {
  auto main = std::make_unique<TAdsConnection>(inst_.ads(), nullptr, "Main");
  main->SetConnectPath(inst_.DbFolder());
  main->SetAdsServerTypes(stADS_LOCAL);
  TAdsTable items(inst_.ads());
  items.SetDatabaseName("Main");
  items.SetTableName("Items");
  items.Open();
  // Destroying the connection takes it out of the registry (the count drops by one), closes the
  // open table and unbinds it.
  const size_t registered = RegisteredConnectionCount();
  main.reset();
  EXPECT_EQ(RegisteredConnectionCount(), registered - 1);
  EXPECT_FALSE(items.Active());
  EXPECT_EQ(items.AdsConnection(), nullptr);
  // It now works on its own handle, on the data path it kept.
  EXPECT_THROW(items.Open(), EADSDatabaseError);  // "Main" is no path
}

TEST_F(ConnectionTest, DataSetOnAPathConnectsItsOwnHandle) {
  // This table is bound to no connection: its database name is a folder, so it opens on a handle
  // of its own. FieldByName reads the first record, "one".
  TAdsTable items(inst_.ads(), nullptr, "Items1");
  items.SetDatabaseName(inst_.DbFolder());
  items.SetTableName("items");  // the engine's rule: letter case ignored
  items.Open();
  EXPECT_TRUE(items.Active());
  EXPECT_EQ(items.FieldByName("NAME"), "one");
}

}  // namespace
}  // namespace inxbld::db
