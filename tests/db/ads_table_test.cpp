/*
 * Tests TAdsTable. It covers opening through a connection found by its DatabaseName, errors the
 * object raises itself, index creation with the options and page size passed to the engine,
 * case-insensitive keys, filters and exclusive opens. The helpers read an index's options,
 * expression and page size directly from the engine api by order number, and list NAME over every
 * visible record. Items holds three records stored in the order 3, 1, 2.
 */
#include "db/ads_table.h"

#include <gtest/gtest.h>

#include "db/ads_errors.h"
#include "db/db_fixture.h"

namespace inxbld::db {
namespace {

using testing::DbInstallation;

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inst_.CreateTable("Items", "RECID:C:10,NAME:C:20,QTY:I",
                      {{"3", "three", "30"}, {"1", "One", "10"}, {"2", "two", "20"}});
    connection_.SetConnectPath(inst_.DbFolder());
    connection_.SetAdsServerTypes(stADS_LOCAL);
    table_.SetDatabaseName("Main");
    table_.SetTableName("Items");
  }

  // Options, expression and page size of the order named tag of the open table.
  struct Order {
    uint32_t options = 0;
    std::string expression;
    uint32_t page_size = 0;
  };
  // Each engine call is checked with EXPECT, so a failure is reported but whatever was read is
  // still returned.
  Order OrderOf(TAdsTable& table, uint16_t order) {
    Order o;
    const IxHandle index = table.IndexHandleByOrder(order);
    EXPECT_NE(index, 0u);
    const dbengine::EngineApi& api = inst_.api();
    EXPECT_EQ(api.AdsGetIndexOptions(index, &o.options), 0u);
    // Zero-filled, so the copied expression ends in a terminator.
    char expr[256] = {};
    uint16_t length = sizeof expr;
    EXPECT_EQ(api.AdsGetIndexExpr(index, expr, &length), 0u);
    o.expression = expr;
    EXPECT_EQ(api.AdsGetIndexPageSize(index, &o.page_size), 0u);
    return o;
  }

  std::vector<std::string> Names(TAdsTable& table) {
    std::vector<std::string> names;
    for (table.First(); !table.Eof(); table.Next()) names.push_back(table.FieldByName("NAME"));
    return names;
  }

  DbInstallation inst_;
  TAdsConnection connection_{inst_.ads(), nullptr, "Main"};
  TAdsTable table_{inst_.ads(), nullptr, "MainTbl"};
};

// Open connects the bound connection when needed. With no index active, records come back in
// stored order.
TEST_F(TableTest, OpenReadsRecordsAndConnectsTheBoundConnection) {
  table_.Open();
  EXPECT_TRUE(connection_.IsConnected());
  EXPECT_EQ(Names(table_), (std::vector<std::string>{"three", "One", "two"}));
  table_.Close();
  EXPECT_FALSE(table_.Active());
  EXPECT_EQ(table_.Handle(), 0u);
}

// Each case uses a fresh table so one arrangement can't affect the next, and ADD_FAILURE lets the
// loop go on after a miss. Each case expects kAdsInternalError and its message prefixed by the
// table's name.
TEST_F(TableTest, OpenErrorsFoundByTheObject) {
  struct Case {
    std::function<void(TAdsTable&)> arrange;
    const char* message;
  } cases[] = {
      {[](TAdsTable& t) { t.SetTableName(""); }, "Missing TableName property"},
      {[](TAdsTable& t) { t.SetAdsConnection(nullptr); },
       "One of the DatabaseName property or the AdsConnection property must have a value."},
      {[](TAdsTable& t) { t.Open(); }, "Table is already open."},
  };
  for (const Case& c : cases) {
    TAdsTable table(inst_.ads(), nullptr, "T");
    table.SetDatabaseName("Main");
    table.SetTableName("Items");
    c.arrange(table);
    try {
      table.Open();
      ADD_FAILURE() << c.message;
    } catch (const EADSDatabaseError& e) {
      EXPECT_EQ(e.EngineErrorCode(), kAdsInternalError);
      EXPECT_EQ(std::string(e.what()), std::string("T: ") + c.message);
    }
  }
}

// After Open, AdsIndexPageSize reports the first index's page size (2048 here) whatever value was
// set later; with no index it reports 0.
TEST_F(TableTest, IndexPageSizeIsTheFirstIndexsAfterOpen) {
  table_.SetAdsIndexPageSize(4096);
  table_.Open();
  EXPECT_EQ(table_.AdsIndexPageSize(), 0);  // no index: 0, whatever was set before
  table_.Close();

  table_.SetAdsIndexPageSize(2048);
  table_.CreateIndex("BYID", "RECID", ixPrimary);
  table_.SetAdsIndexPageSize(8192);
  table_.CreateIndex("BYNAME", "NAME", 0);
  table_.SetAdsIndexPageSize(512);
  table_.Open();
  EXPECT_EQ(table_.AdsIndexPageSize(), 2048);
}

// What reached the engine's AdsCreateIndex90 (the real one is called through).
struct CreateIndexCall {
  uint32_t options = 0, page_size = 0;
  std::string expression;
};
// Kept in globals because a plain function pointer can't capture; the recorder forwards each call
// to the saved real function.
decltype(dbengine::EngineApi::AdsCreateIndex90) real_create_index = nullptr;
std::vector<CreateIndexCall> create_index_calls;
IxResult RecordingCreateIndex(IxHandle table, const char* file, const char* tag,
                              const char* expression, const char* condition,
                              const char* while_expr, uint32_t options, uint32_t page_size,
                              const char* collation, IxHandle* index) {
  create_index_calls.push_back({options, page_size, expression});
  return real_create_index(table, file, tag, expression, condition, while_expr, options,
                           page_size, collation, index);
}

// Flags to engine options, as expected here: ixPrimary and 0 both give 2, ixUnique gives 3, and
// ixUnique | ixDescending gives 11.
TEST_F(TableTest, CreateIndexOptionsGiveTheEngineOptions) {
  EXPECT_EQ(TAdsTable::EngineIndexOptions(ixPrimary), 2u);
  EXPECT_EQ(TAdsTable::EngineIndexOptions(ixUnique | ixDescending), 11u);
  EXPECT_EQ(TAdsTable::EngineIndexOptions(ixUnique), 3u);
  EXPECT_EQ(TAdsTable::EngineIndexOptions(0), 2u);

  dbengine::EngineApi recording = inst_.api();
  real_create_index = recording.AdsCreateIndex90;
  recording.AdsCreateIndex90 = &RecordingCreateIndex;
  create_index_calls.clear();
  AdsContext ads{inst_.env_, recording};
  TAdsTable table(ads, nullptr, "T");
  table.SetDatabaseName(inst_.DbFolder());
  table.SetTableName("Items");
  table.Open();
  // The page size set on the table is passed with each creation call.
  table.SetAdsIndexPageSize(4096);
  table.CreateIndex("PRIMARY", "RECID", ixPrimary);
  table.CreateIndex("BYQTY", "QTY", ixUnique | ixDescending);
  ASSERT_EQ(create_index_calls.size(), 2u);
  EXPECT_EQ(create_index_calls[0].options, 2u);
  EXPECT_EQ(create_index_calls[1].options, 11u);
  EXPECT_EQ(create_index_calls[1].page_size, 4096u);
  // The engine made them: unique and descending on the second.
  table.Close();
  table.Open();
  EXPECT_EQ(OrderOf(table, 1).options & (IX_INDEX_UNIQUE | IX_INDEX_DESCENDING), 0u);
  EXPECT_EQ(OrderOf(table, 2).options & (IX_INDEX_UNIQUE | IX_INDEX_DESCENDING),
            IX_INDEX_UNIQUE | IX_INDEX_DESCENDING);
}

// ixCaseInsensitive wraps each character field of a ';'-separated key in UPPER and leaves the
// integer QTY bare. With ixExpression the key is a free expression, so that combination is refused
// with kAdsInternalError before the engine is called.
TEST_F(TableTest, CaseInsensitiveWrapsCharacterFieldsOnly) {
  table_.CreateIndex("CI", "NAME;QTY;RECID", ixCaseInsensitive);
  table_.Open();
  EXPECT_EQ(OrderOf(table_, 1).expression, "UPPER(NAME);QTY;UPPER(RECID)");
  table_.Close();
  try {
    table_.CreateIndex("BAD", "NAME+RECID", ixCaseInsensitive | ixExpression);
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.EngineErrorCode(), kAdsInternalError);
    EXPECT_STREQ(e.what(), "MainTbl: ixCaseInsensitive is not supported with ixExpression indexes");
  }
}

// CreateIndex on a closed table opens it, creates the index and closes it again, even when
// creation fails; each exclusive open proves no handle is left.
TEST_F(TableTest, CreateIndexOnAClosedTableLeavesItClosedAndUnheld) {
  table_.CreateIndex("BYID", "RECID", ixPrimary);
  EXPECT_FALSE(table_.Active());
  // No handle left behind: an exclusive open succeeds.
  table_.SetExclusive(true);
  EXPECT_NO_THROW(table_.Open());
  // A failing creation on a closed table closes its handle as well.
  table_.Close();
  table_.SetExclusive(false);
  EXPECT_THROW(table_.CreateIndex("BAD", "NOSUCHFIELD", 0), EADSDatabaseError);
  table_.SetExclusive(true);
  EXPECT_NO_THROW(table_.Open());
}

TEST_F(TableTest, ExtendedOperationsTolerateNothingToDo) {
  table_.Open();
  EXPECT_FALSE(table_.IsEncrypted());
  EXPECT_NO_THROW(table_.EnableEncryption(""));  // 5068: not encrypted
  EXPECT_NO_THROW(table_.DisableEncryption());   // 5068: not enabled
  // After the tolerated results the table is still on its first record.
  EXPECT_EQ(table_.FieldByName("NAME"), "three");
}

// A new index has page size 1024. ReindexWithPageSize rebuilds with the size set on the table, and
// on a closed table it fails with kAdsInternalError.
TEST_F(TableTest, IndexHandleByOrderAndReindexWithPageSize) {
  table_.CreateIndex("BYID", "RECID", ixPrimary);
  table_.Open();
  EXPECT_EQ(OrderOf(table_, 1).page_size, 1024u);
  EXPECT_THROW(table_.IndexHandleByOrder(2), EADSDatabaseError);  // 5132: no such order
  table_.SetAdsIndexPageSize(4096);
  table_.ReindexWithPageSize();
  EXPECT_EQ(OrderOf(table_, 1).page_size, 4096u);
  table_.Close();
  try {
    table_.ReindexWithPageSize();
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.EngineErrorCode(), kAdsInternalError);
  }
}

// The filter applies at open and takes effect at once when it is switched or changed on the open
// table, with no reopen.
TEST_F(TableTest, FilterShowsMatchingRecords) {
  table_.SetFilter("QTY > 15");
  table_.SetFiltered(true);
  table_.Open();
  EXPECT_EQ(Names(table_), (std::vector<std::string>{"three", "two"}));
  table_.SetFiltered(false);
  EXPECT_EQ(Names(table_), (std::vector<std::string>{"three", "One", "two"}));
  table_.SetFilter("RECID = '1'");
  table_.SetFiltered(true);
  EXPECT_EQ(Names(table_), (std::vector<std::string>{"One"}));
}

// An exclusive open fails with 5035 while another object holds the table, leaves the table
// inactive, and succeeds once the other closes.
TEST_F(TableTest, ExclusiveOpenIsRefusedWhileSharedElsewhere) {
  TAdsTable other(inst_.ads());
  other.SetDatabaseName("Main");
  // "ITEMS.adt" names the same table as "Items", so this open is shared with the one below.
  other.SetTableName("ITEMS.adt");
  other.Open();
  table_.SetExclusive(true);
  try {
    table_.Open();
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.EngineErrorCode(), 5035u);
  }
  EXPECT_FALSE(table_.Active());
  other.Close();
  EXPECT_NO_THROW(table_.Open());
}

}  // namespace
}  // namespace inxbld::db
