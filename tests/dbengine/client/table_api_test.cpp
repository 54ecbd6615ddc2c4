// Tables through the C API: creating, appending, reading with filters and navigation, index
// orders (creation, recreation, unique keys, page sizes, reindex), and share modes between
// connections of one process.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "dbengine/client/engine_api.h"
#include "dbengine/client/engine_loader.h"
#include "dbengine/common/error_codes.h"

// Sanitizer builds: LeakSanitizer's walk of dynamic thread-local storage crashes at exit once
// many copies of the engine modules have been loaded (one per test folder); leaving
// thread-local storage out of the roots only makes the check stricter. One definition for the
// whole test program.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
// What the dynamic loader keeps for thread-local storage, and the message of a failed load
// (dlerror's per-thread buffer), is reachable from there alone.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dl_resize_dtv\nleak:_dl_add_to_slotinfo\nleak:_dlerror_run\n";
}

namespace inxbld::dbengine {
namespace {

using testing::EngineFolder;

// Runs once on the local engine and once through a database server (dbserver).
class TableApiTest : public ::testing::TestWithParam<testing::EngineMode> {
 protected:
  void SetUp() override { c_ = folder_.Connect(); }

  const testing::EngineApi& api() { return folder_.api(); }

  // Creates Items.ADT with the given rows (nullptr cells are null) and returns it open.
  IxHandle Items(const std::vector<std::vector<const char*>>& rows,
                 const char* fields = "RECID:C:10,TYPE:C:1,QTY:I,NAME:V:20") {
    IxHandle t = 0;
    EXPECT_EQ(api().IxCreateTable(c_, "Items.ADT", fields, &t), 0u) << api().LastText();
    for (const auto& row : rows) Append(t, row);
    return t;
  }

  IxResult Append(IxHandle t, const std::vector<const char*>& row) {
    return api().IxAppendRecord(t, uint16_t(row.size()), row.data(), nullptr);
  }

  IxHandle Open(const char* name, uint32_t options, IxResult expect = 0) {
    IxHandle t = 0;
    EXPECT_EQ(api().AdsOpenTable90(c_, name, nullptr, 3, 1, 1, 2, options, nullptr, &t), expect)
        << api().LastText();
    return t;
  }

  std::string Field(IxHandle t, const char* name) {
    char buf[100];
    uint32_t len = sizeof buf;
    EXPECT_EQ(api().AdsGetField(t, name, buf, &len, 0), 0u) << api().LastText();
    return buf;
  }

  // The values of field over the visible records, from the top.
  std::vector<std::string> Column(IxHandle t, const char* name) {
    std::vector<std::string> out;
    EXPECT_EQ(api().AdsGotoBOF(t), 0u);
    uint16_t eof = 0;
    while (api().AdsAtEOF(t, &eof) == 0 && !eof) {
      out.push_back(Field(t, name));
      EXPECT_EQ(api().AdsSkip(t, 1), 0u);
    }
    return out;
  }

  uint32_t PageSizeOfOrder(IxHandle t, uint16_t order) {
    IxHandle i = 0;
    uint32_t size = 0;
    EXPECT_EQ(api().AdsGetIndexHandleByOrder(t, order, &i), 0u) << api().LastText();
    EXPECT_EQ(api().AdsGetIndexPageSize(i, &size), 0u);
    return size;
  }

  uint32_t KeyCount(IxHandle t, uint16_t order) {
    IxHandle i = 0;
    uint32_t n = 0;
    EXPECT_EQ(api().AdsGetIndexHandleByOrder(t, order, &i), 0u);
    EXPECT_EQ(api().AdsGetKeyCount(i, 0, &n), 0u);
    return n;
  }

  IxResult CreateIndex(IxHandle t, const char* tag, const char* expr, uint32_t options,
                       uint32_t page_size = 0) {
    IxHandle i = 0;
    return api().AdsCreateIndex90(t, nullptr, tag, expr, nullptr, nullptr, options, page_size,
                                  nullptr, &i);
  }

  EngineFolder folder_{true, "", GetParam()};
  IxHandle c_ = 0;
};

TEST_P(TableApiTest, FieldsNullsAndEmptyTextReadBack) {
  IxHandle t = Items({{"A1", "U", "3", "Alpha  "}, {nullptr, "S", nullptr, ""}});
  uint16_t n = 0;
  ASSERT_EQ(api().AdsGetNumFields(t, &n), 0u);
  EXPECT_EQ(n, 4);
  char name[32];
  uint16_t len = sizeof name;
  ASSERT_EQ(api().AdsGetFieldName(t, 4, name, &len), 0u);
  EXPECT_STREQ(name, "NAME");
  uint16_t type = 0;
  ASSERT_EQ(api().AdsGetFieldType(t, "name", &type), 0u);  // letter case ignored
  EXPECT_EQ(type, 23);
  ASSERT_EQ(api().AdsGetFieldType(t, "RECID", &type), 0u);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(Column(t, "NAME"), (std::vector<std::string>{"Alpha", ""}));
  EXPECT_EQ(Column(t, "QTY"), (std::vector<std::string>{"3", ""}));

  uint32_t code = 0;
  EXPECT_EQ(api().AdsGetFieldType(t, "NOPE", &type), code::kFieldNotFound);
  EXPECT_NE(api().LastText(&code).find("column \"NOPE\""), std::string::npos);
}

TEST_P(TableApiTest, FilterAndNavigation) {
  IxHandle t = Items({{"1", "U", "1", "a"}, {"2", "S", "2", "b"}, {"3", "U", "3", "c"},
                      {"4", nullptr, "4", "d"}});
  ASSERT_EQ(api().AdsSetAOF(t, "Type = 'U' ", 0), 0u) << api().LastText();
  EXPECT_EQ(Column(t, "RECID"), (std::vector<std::string>{"1", "3"}));
  uint32_t count = 0;
  ASSERT_EQ(api().AdsGetRecordCount(t, 0, &count), 0u);
  EXPECT_EQ(count, 2u);

  // BOF/EOF flags around the visible records.
  ASSERT_EQ(api().AdsGotoBOF(t), 0u);
  uint16_t bof = 0, eof = 0, visible = 0;
  ASSERT_EQ(api().AdsSkip(t, -1), 0u);
  api().AdsAtBOF(t, &bof);
  EXPECT_EQ(bof, 1);
  EXPECT_EQ(Field(t, "RECID"), "1");
  ASSERT_EQ(api().AdsSkip(t, 2), 0u);
  api().AdsAtEOF(t, &eof);
  EXPECT_EQ(eof, 1);
  EXPECT_EQ(api().AdsIsRecordVisible(t, &visible), code::kNothingToDo);
  char buf[8];
  uint32_t len = sizeof buf;
  EXPECT_EQ(api().AdsGetField(t, "RECID", buf, &len, 0), code::kNoCurrentRecord);

  ASSERT_EQ(api().AdsSetAOF(t, "TYPE IS NULL OR QTY >= 3 AND NOT RECID = '3'", 0), 0u)
      << api().LastText();
  EXPECT_EQ(Column(t, "RECID"), (std::vector<std::string>{"4"}));
  EXPECT_EQ(api().AdsSetAOF(t, "TYPE = ", 0), code::kInvalidExpression);
  EXPECT_EQ(Column(t, "RECID"), (std::vector<std::string>{"4"}));  // old filter stays

  ASSERT_EQ(api().AdsClearAOF(t), 0u);
  EXPECT_EQ(api().AdsClearAOF(t), code::kNoFilter);
  EXPECT_EQ(Column(t, "RECID").size(), 4u);
}

TEST_P(TableApiTest, EmptyTableIsAtBofAndEof) {
  IxHandle t = Items({});
  uint16_t bof = 0, eof = 0;
  api().AdsAtBOF(t, &bof);
  api().AdsAtEOF(t, &eof);
  EXPECT_EQ(bof + eof, 2);
}

TEST_P(TableApiTest, OrdersAreListedWithTheirPageSizes) {
  IxHandle t = Items({{"B", "U", "2", "x"}, {"A", "U", "1", "y"}});
  IxHandle none[1];
  uint16_t count = 1;
  ASSERT_EQ(api().AdsGetAllIndexes(t, none, &count), 0u);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(CreateIndex(t, "PRIMARY", "RECID", IX_INDEX_UNIQUE | IX_INDEX_COMPOUND, 2048), 0u)
      << api().LastText();
  ASSERT_EQ(CreateIndex(t, "BYNAME", "UPPER(NAME);QTY", IX_INDEX_COMPOUND, 512), 0u)
      << api().LastText();
  IxHandle one[1] = {0};
  count = 1;
  EXPECT_EQ(api().AdsGetAllIndexes(t, one, &count), code::kInsufficientBuffer);
  EXPECT_EQ(count, 2);
  ASSERT_NE(one[0], 0u);
  uint32_t page = 0;
  ASSERT_EQ(api().AdsGetIndexPageSize(one[0], &page), 0u);
  EXPECT_EQ(page, 2048u);
  EXPECT_EQ(PageSizeOfOrder(t, 2), 512u);
  IxHandle i = 0;
  EXPECT_EQ(api().AdsGetIndexHandleByOrder(t, 3, &i), code::kUnknownIndex);

  // Reindex gives every order the new size; a closed and reopened table shows it from disk.
  ASSERT_EQ(api().AdsReindex61(t, 4096), 0u) << api().LastText();
  ASSERT_EQ(api().AdsCloseTable(t), 0u);
  t = Open("items", 0);
  EXPECT_EQ(PageSizeOfOrder(t, 1), 4096u);
  EXPECT_EQ(PageSizeOfOrder(t, 2), 4096u);
  EXPECT_EQ(KeyCount(t, 2), 2u);
  EXPECT_EQ(api().AdsReindex61(t, 1000), code::kInvalidArgument);
  EXPECT_EQ(CreateIndex(t, "X", "RECID", 0, 3000), code::kInvalidArgument);
}

TEST_P(TableApiTest, ReindexWithoutOrdersSucceedsAndCreatesNoFile) {
  IxHandle t = Items({{"A", "U", "1", "x"}});
  EXPECT_EQ(api().AdsReindex61(t, 4096), 0u) << api().LastText();
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("Items.Adi")));
}

TEST_P(TableApiTest, RecreatingATagRebuildsItUnderTheNewDefinition) {
  IxHandle t = Items({{"A", "U", "1", "x"}, {"B", "S", "2", "y"}});
  ASSERT_EQ(CreateIndex(t, "K", "RECID", 2), 0u) << api().LastText();
  ASSERT_EQ(CreateIndex(t, "k", "TYPE;RECID", 2 | IX_INDEX_DESCENDING, 1024), 0u)
      << api().LastText();
  IxHandle all[4];
  uint16_t count = 4;
  ASSERT_EQ(api().AdsGetAllIndexes(t, all, &count), 0u);
  ASSERT_EQ(count, 1);
  char expr[64];
  uint16_t len = sizeof expr;
  ASSERT_EQ(api().AdsGetIndexExpr(all[0], expr, &len), 0u);
  EXPECT_STREQ(expr, "TYPE;RECID");
  uint32_t options = 0;
  ASSERT_EQ(api().AdsGetIndexOptions(all[0], &options), 0u);
  EXPECT_TRUE(options & IX_INDEX_DESCENDING);
}

TEST_P(TableApiTest, BadExpressionIsNamedAndLeavesNoIndexFile) {
  IxHandle t = Items({{"A", "U", "1", "x"}});
  EXPECT_EQ(CreateIndex(t, "K", "NOSUCH+", 2), code::kInvalidExpression);
  EXPECT_NE(api().LastText().find("NOSUCH+"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("Items.Adi")));
}

// Null and the empty text are the same empty key: two of them break a unique order (7059),
// and the failed creation leaves the orders as they were.
TEST_P(TableApiTest, UniqueOrderRefusesNullAndEmptyKeysTogether) {
  IxHandle t = Items({{"A", "U", "1", "x"}, {nullptr, "U", "2", "y"}, {"", "U", "3", "z"}});
  ASSERT_EQ(CreateIndex(t, "BYQTY", "QTY", 2), 0u);
  EXPECT_EQ(CreateIndex(t, "PRIMARY", "RECID", IX_INDEX_UNIQUE | 2), code::kUniqueKeyViolation);
  const std::string text = api().LastText();
  EXPECT_NE(text.find("PRIMARY"), std::string::npos) << text;
  uint16_t count = 4;
  IxHandle all[4];
  ASSERT_EQ(api().AdsGetAllIndexes(t, all, &count), 0u);
  EXPECT_EQ(count, 1);

  // Without the null record, the empty one alone is fine.
  IxHandle t2 = 0;
  ASSERT_EQ(api().IxCreateTable(c_, "Two", "RECID:C:5", &t2), 0u);
  std::vector<const char*> row = {""};
  ASSERT_EQ(Append(t2, row), 0u);
  row = {"A"};
  ASSERT_EQ(Append(t2, row), 0u);
  ASSERT_EQ(CreateIndex(t2, "PRIMARY", "RECID", IX_INDEX_UNIQUE | 2), 0u) << api().LastText();
  row = {nullptr};
  EXPECT_EQ(Append(t2, row), code::kUniqueKeyViolation);  // null meets the empty key
  uint32_t n = 0;
  ASSERT_EQ(api().AdsGetRecordCount(t2, 0, &n), 0u);
  EXPECT_EQ(n, 2u);  // nothing written
}

TEST_P(TableApiTest, AppendsUpdateEveryOrder) {
  IxHandle t = Items({{"A", "U", "1", "x"}});
  ASSERT_EQ(CreateIndex(t, "P", "RECID", IX_INDEX_UNIQUE | 2), 0u);
  ASSERT_EQ(CreateIndex(t, "Q", "STR(QTY,5)+UPPER(NAME)", 2), 0u) << api().LastText();
  ASSERT_EQ(Append(t, {"B", "U", "2", "y"}), 0u) << api().LastText();
  EXPECT_EQ(Append(t, {"A", "S", "9", "z"}), code::kUniqueKeyViolation);
  EXPECT_EQ(KeyCount(t, 1), 2u);
  EXPECT_EQ(KeyCount(t, 2), 2u);
  char report[256];
  uint32_t len = sizeof report, problems = 99;
  ASSERT_EQ(api().IxVerifyTable(t, report, &len, &problems), 0u) << api().LastText();
  EXPECT_EQ(problems, 0u) << report;
}

TEST_P(TableApiTest, ShareModesBetweenConnections) {
  IxHandle t = Items({});
  IxHandle other = folder_.Connect();
  IxHandle x = 0;
  // Shared by one connection: an exclusive open elsewhere is refused.
  EXPECT_EQ(api().AdsOpenTable90(other, "Items.ADT", nullptr, 3, 1, 1, 2, IX_OPEN_EXCLUSIVE,
                                 nullptr, &x),
            code::kTableInUse);
  ASSERT_EQ(api().AdsCloseTable(t), 0u);
  ASSERT_EQ(api().AdsOpenTable90(other, "ITEMS.adt", nullptr, 3, 1, 1, 2, IX_OPEN_EXCLUSIVE,
                                 nullptr, &x),
            0u);
  uint32_t options = 0;
  ASSERT_EQ(api().AdsGetTableOpenOptions(x, &options), 0u);
  EXPECT_EQ(options, IX_OPEN_EXCLUSIVE);
  Open("Items", 0, code::kTableInUse);  // held exclusively
  // Disconnecting closes the connection's tables.
  ASSERT_EQ(api().AdsDisconnect(other), 0u);
  IxHandle again = Open("Items", 0);
  EXPECT_NE(again, 0u);
  Open("Missing", 0, code::kFileNotFound);
}

// A table in a folder that is not there is a missing table (5174), not a failure of the disk:
// opened, or created there.
TEST_P(TableApiTest, TableInAMissingFolderIsNotFound) {
  Open("NoSuchFolder/Items", 0, code::kFileNotFound);
  EXPECT_NE(api().LastText().find("NoSuchFolder"), std::string::npos) << api().LastText();
  IxHandle t = 0;
  EXPECT_EQ(api().IxCreateTable(c_, "NoSuchFolder/Items.ADT", "RECID:C:10", &t),
            code::kFileNotFound)
      << api().LastText();
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("NoSuchFolder")));
}

// The open table holds its index file open: deleting it is refused until the table closes;
// then the table opens without orders.
TEST_P(TableApiTest, IndexFileIsHeldWhileTheTableIsOpen) {
  IxHandle t = Items({{"A", "U", "1", "x"}});
  ASSERT_EQ(CreateIndex(t, "P", "RECID", 2), 0u);
  platform::Env* env = platform::Env::Default();
  const std::string adi = folder_.Path("Items.Adi");
  platform::Status s = env->DeleteFile(adi);
  EXPECT_EQ(s.code(), platform::kErrorSharingViolation) << s.ToString();
  ASSERT_EQ(api().AdsCloseTable(t), 0u);
  ASSERT_TRUE(env->DeleteFile(adi).ok());
  t = Open("Items.ADT", IX_OPEN_EXCLUSIVE);
  uint16_t count = 4;
  IxHandle all[4];
  ASSERT_EQ(api().AdsGetAllIndexes(t, all, &count), 0u);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Column(t, "RECID"), (std::vector<std::string>{"A"}));
}

// Orders made through one connection show at once through another that has the table open.
TEST_P(TableApiTest, OrdersOfAnotherHandleAreSeen) {
  IxHandle t = Items({{"A", "U", "1", "x"}});
  IxHandle other = folder_.Connect();
  IxHandle t2 = 0;
  ASSERT_EQ(api().AdsOpenTable90(other, "Items", nullptr, 3, 1, 1, 2, 0, nullptr, &t2), 0u);
  ASSERT_EQ(CreateIndex(t, "P", "RECID", 2, 2048), 0u) << api().LastText();
  EXPECT_EQ(PageSizeOfOrder(t2, 1), 2048u);
  ASSERT_EQ(Append(t2, {"B", "S", "2", "y"}), 0u);
  EXPECT_EQ(KeyCount(t, 1), 2u);
}

TEST_P(TableApiTest, EncryptionCallsAreHarmlessNoOps) {
  IxHandle t = Items({});
  uint16_t flag = 9;
  ASSERT_EQ(api().AdsIsTableEncrypted(t, &flag), 0u);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(api().AdsEnableEncryption(t, "secret"), code::kNothingToDo);
  EXPECT_EQ(api().AdsDisableEncryption(t), code::kNothingToDo);
}

INSTANTIATE_TEST_SUITE_P(Engine, TableApiTest,
                         ::testing::Values(testing::EngineMode::kLocal, testing::EngineMode::kRemote),
                         testing::ModeName);

}  // namespace
}  // namespace inxbld::dbengine
