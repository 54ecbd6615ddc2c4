/*
 * Tests TAdsQuery running against the fixture's Items table through a connection named "Main". It
 * covers parameters in the SQL text, how the prepared statement handle is kept, released and made
 * again, reconnecting a dropped connection, and errors that name the query. SetUp fills Items with
 * four rows, two of them with an empty RECID.
 */
#include "db/ads_query.h"

#include <gtest/gtest.h>

#include "db/ads_errors.h"
#include "db/ads_table.h"
#include "db/db_fixture.h"

namespace inxbld::db {
namespace {

using testing::DbInstallation;

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inst_.CreateTable("Items", "RECID:C:10,NAME:C:20",
                      {{"1", "one"}, {"", "blank"}, {"2", "two"}, {"", "blank2"}});
    connection_.SetConnectPath(inst_.DbFolder());
    connection_.SetAdsServerTypes(stADS_LOCAL);
    query_.SetDatabaseName("Main");
  }

  // Counts rows through a separate table opened by folder path, apart from the query and its
  // connection.
  size_t CountRecords() {
    TAdsTable t(inst_.ads());
    t.SetDatabaseName(inst_.DbFolder());
    t.SetTableName("Items");
    t.Open();
    size_t n = 0;
    for (t.First(); !t.Eof(); t.Next()) ++n;
    return n;
  }

  // Declared before connection_ and query_, which are built from it in member order.
  DbInstallation inst_;
  TAdsConnection connection_{inst_.ads(), nullptr, "Main"};
  TAdsQuery query_{inst_.ads(), nullptr, "AdsQuery1"};
};

TEST_F(QueryTest, SelectClosesItsCursorAndLeavesTheQueryClosed) {
  query_.SetSQL("SELECT * FROM Items");
  query_.ExecuteSql();
  EXPECT_FALSE(query_.Active());
  // The cursor is closed but the prepared statement remains.
  EXPECT_NE(query_.StatementHandle(), 0u);
  // Nothing holds the table: an exclusive open succeeds.
  TAdsTable t(inst_.ads());
  t.SetDatabaseName("Main");
  t.SetTableName("Items");
  t.SetExclusive(true);
  EXPECT_NO_THROW(t.Open());
}

// Params lists each name once, in order of first use and with its case kept. ":notaparam" sits
// inside a quoted literal and is not a parameter. Unbound parameters are bound empty, so RECID =
// '' matches the two blank rows: 2 rows are affected and 4 - 2 = 2 remain.
TEST_F(QueryTest, ParameterWithoutValueIsBoundEmpty) {
  query_.SetSQL(std::vector<std::string>{"DELETE FROM Items", "WHERE RECID = :id OR RECID = :ID2",
                                         "OR NAME = ':notaparam' OR RECID = :id"});
  EXPECT_EQ(query_.Params(), (std::vector<std::string>{"id", "ID2"}));
  // SQLText joins the lines with CRLF.
  EXPECT_EQ(query_.SQLText(),
            "DELETE FROM Items\r\nWHERE RECID = :id OR RECID = :ID2\r\nOR NAME = ':notaparam' "
            "OR RECID = :id");
  query_.ExecuteSql();
  EXPECT_EQ(query_.RowsAffected(), 2);
  EXPECT_EQ(CountRecords(), 2u);
}

// Re-running keeps the same handle. A new text clears Prepared but keeps the handle.
TEST_F(QueryTest, StatementIsKeptReleasedAndRemadeAfterItIsFreed) {
  query_.SetSQL("DELETE FROM Items WHERE RECID = 'x'");
  query_.ExecuteSql();
  const IxHandle first = query_.StatementHandle();
  ASSERT_NE(first, 0u);
  query_.ExecuteSql();
  EXPECT_EQ(query_.StatementHandle(), first);
  query_.SetSQL("DELETE FROM Items WHERE RECID = '1'");
  EXPECT_FALSE(query_.Prepared());
  EXPECT_EQ(query_.StatementHandle(), first);  // kept across a text change
  query_.ExecuteSql();
  EXPECT_EQ(query_.RowsAffected(), 1);

  // ReleaseStatement sets the handle to 0, and a second call is harmless.
  query_.ReleaseStatement();
  EXPECT_EQ(query_.StatementHandle(), 0u);
  EXPECT_NO_THROW(query_.ReleaseStatement());
  query_.ExecuteSql();
  EXPECT_NE(query_.StatementHandle(), 0u);
  EXPECT_NE(query_.StatementHandle(), first);

  // Freed behind the query's back: the old handle is no statement any more, a new one is made.
  const IxHandle second = query_.StatementHandle();
  // Closing the statement directly through the api returns 0, leaving the query holding a stale
  // handle.
  ASSERT_EQ(inst_.api().AdsCloseSQLStatement(second), 0u);
  EXPECT_NO_THROW(query_.ExecuteSql());
  EXPECT_NE(query_.StatementHandle(), second);
}

// Disconnecting the connection drops the query's statement, so its handle becomes 0, and the next
// ExecuteSql connects it again.
TEST_F(QueryTest, TheFirstStatementConnectsTheConnectionAgain) {
  connection_.SetIsConnected(true);
  query_.SetSQL("DELETE FROM Items WHERE RECID = 'x'");
  query_.ExecuteSql();
  connection_.SetIsConnected(false);
  EXPECT_EQ(query_.StatementHandle(), 0u);
  query_.ExecuteSql();
  EXPECT_TRUE(connection_.IsConnected());
  EXPECT_NE(query_.StatementHandle(), 0u);
}

// Setting text the engine rejects throws at once, with engine code 7200 and a nonzero SQL code, so
// the text is checked when it is set.
TEST_F(QueryTest, FailuresNameTheQuery) {
  try {
    query_.SetSQL("DELETE FROM");
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.EngineErrorCode(), 7200u);
    EXPECT_EQ(std::string(e.what()).rfind("AdsQuery1: ", 0), 0u);
    EXPECT_NE(e.SqlErrorCode(), 0u);
  }
  EXPECT_TRUE(query_.SQL().empty());  // a text the engine refused is not taken

  query_.SetSQL("DELETE FROM NoSuchTable");
  try {
    query_.ExecuteSql();
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_NE(e.EngineErrorCode(), 0u);
    EXPECT_EQ(e.Fields().data_set_name, "AdsQuery1");
    EXPECT_EQ(e.Fields().database_name, "Main");
  }
  EXPECT_NE(query_.StatementHandle(), 0u);  // kept: only the 7209 rule releases it

  // Without a DatabaseName the query fails with kAdsInternalError and a fixed message prefixed by
  // its name, before any statement exists.
  TAdsQuery unbound(inst_.ads(), nullptr, "Q");
  unbound.SetSQL("DELETE FROM Items");
  try {
    unbound.ExecuteSql();
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.EngineErrorCode(), kAdsInternalError);
    EXPECT_STREQ(e.what(), "Q: The DatabaseName property has not been assigned a value.");
  }
}

// A query whose DatabaseName is a folder path works on its own connection and leaves the fixture's
// "Main" disconnected.
TEST_F(QueryTest, QueryOnAPathWorksOnItsOwnConnection) {
  TAdsQuery q(inst_.ads(), nullptr, "Q");
  q.SetDatabaseName(inst_.DbFolder());
  q.SetSQL("DELETE FROM Items WHERE RECID = '2'");
  q.ExecuteSql();
  EXPECT_EQ(q.RowsAffected(), 1);
  EXPECT_FALSE(connection_.IsConnected());
}

}  // namespace
}  // namespace inxbld::db
