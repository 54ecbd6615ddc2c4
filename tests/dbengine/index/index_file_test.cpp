/*
 * Builds orders over the IndexTest fixture's table and checks the record numbers each yields
 * against hand-worked sequences, for plain, descending, compound and unique orders. Each test adds
 * records, opens or creates the index file, builds with CreateOrder or ReindexAll and reads back
 * with Recnos. A refused request is compared against a FileBytes snapshot taken before it and must
 * leave the file unchanged, and Problems must report nothing after successful changes. Reopening
 * with OpenIndex(false) checks what the file keeps, and cursors are driven directly through Seek
 * on an ascending and a descending order.
 */
#include "dbengine/index/index_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "dbengine/index/index_test_util.h"

namespace inxbld::dbengine::index {
namespace {

using testing::N;
using testing::Null;
using testing::T;

class IndexFileTest : public IndexTest {
 protected:
  // Seven records with a null or empty value in each column, mixed letter case and ties (quantity
  // 5 twice, day 3 twice, two of each city); the trailing comments give each record number.
  void AddSevenRecords() {
    // recno:       name        city       qty     born
    table_.Add({T("delta"), T("Rome"), N(5), Day(3)});      // 1
    table_.Add({T("Alpha"), T("Oslo"), N(-3), Day(-400)});  // 2
    table_.Add({T(""), T("Rome"), N(100), Null()});         // 3
    table_.Add({Null(), T("Oslo"), Null(), Day(0)});        // 4
    table_.Add({T("charlie"), T("Bern"), N(0), Day(3)});    // 5
    table_.Add({T("Bravo"), Null(), N(-50), Day(10000)});   // 6
    table_.Add({T("alpha"), T("Bern"), N(5), Day(1)});      // 7
  }
};

TEST_F(IndexFileTest, OrdersFollowTheirKeysAscendingAndDescending) {
  AddSevenRecords();
  auto index = OpenIndex(true);
  const struct {
    const char* expr;
    uint32_t options;
    std::vector<uint32_t> order;
  } cases[] = {
      // Letters sort A a B b ... by the collation; null and "" are the same empty key.
      {"NAME", 0, {3, 4, 2, 7, 6, 5, 1}},
      {"NAME", kOptionDescending, {1, 5, 6, 7, 2, 3, 4}},
      {"UPPER(NAME)", 0, {3, 4, 2, 7, 6, 5, 1}},
      {"QTY", 0, {4, 6, 2, 5, 1, 7, 3}},
      {"QTY", kOptionDescending, {3, 1, 7, 5, 2, 6, 4}},
      {"BORN", 0, {3, 2, 4, 7, 1, 5, 6}},
      {"DTOS(BORN)", kOptionDescending, {6, 1, 5, 7, 4, 2, 3}},
      {"CITY;QTY", 0, {6, 5, 7, 4, 2, 1, 3}},
      {"CITY;QTY", kOptionDescending, {3, 1, 2, 4, 7, 5, 6}},
      {"CITY+STR(QTY,4)", 0, {6, 5, 7, 4, 2, 1, 3}},
  };
  for (const auto& c : cases) {
    // Tags T0..T9 follow the case's place in the array, so "T8" below is the descending "CITY;QTY"
    // case.
    const std::string tag = "T" + std::to_string(&c - cases);
    EngineStatus s = index->CreateOrder(tag, c.expr, c.options, 512, table_);
    ASSERT_TRUE(s.ok()) << c.expr << ": " << s.text();
    // FindOrder gives the position in Orders(); each new tag is appended, so positions follow
    // creation order here.
    const int at = index->FindOrder(tag);
    ASSERT_GE(at, 0);
    EXPECT_EQ(Recnos(*index, size_t(at)), c.order) << c.expr << " options " << c.options;
    // Null and empty values get keys too, so each order counts all 7 records.
    EXPECT_EQ(index->Orders()[at].key_count, 7u);
  }
  EXPECT_TRUE(Problems(*index).empty());
  // Compound is recorded from the expression; the options given are kept.
  const OrderInfo& compound = index->Orders()[index->FindOrder("T8")];
  // Compound is set because the expression holds ";"; the descending option given is kept beside
  // it.
  EXPECT_EQ(compound.options, kOptionCompound | kOptionDescending);
  EXPECT_EQ(compound.key_length, 10u + 9u);
}

TEST_F(IndexFileTest, OrdersAndPageSizesSurviveReopening) {
  AddSevenRecords();
  {
    auto index = OpenIndex(true);
    // One order per page size in the same file; only the 512 order is unique, since kOptionUnique
    // times (size == 512) is the flag or 0.
    const uint32_t sizes[] = {512, 1024, 2048, 4096, 8192};
    for (uint32_t size : sizes)
      ASSERT_TRUE(index->CreateOrder("P" + std::to_string(size), "NAME;CITY",
                                     kOptionUnique * (size == 512), size, table_)
                      .ok());
  }
  auto index = OpenIndex(false);
  ASSERT_EQ(index->Orders().size(), 5u);
  const uint32_t expected[] = {512, 1024, 2048, 4096, 8192};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(index->Orders()[i].page_size, expected[i]);
    EXPECT_EQ(index->Orders()[i].expression, "NAME;CITY");
    // Null name (4) and empty name (3) share the empty key, and here the city decides: Oslo puts 4
    // before Rome's 3, whereas NAME alone lists 3 first.
    EXPECT_EQ(Recnos(*index, i), (std::vector<uint32_t>{4, 3, 2, 7, 6, 5, 1}));
  }
  EXPECT_EQ(index->Orders()[0].options, kOptionUnique | kOptionCompound);
  // The lookup ignores case, "p2048" finding "P2048" at position 2; an unknown tag gives -1.
  EXPECT_EQ(index->FindOrder("p2048"), 2);
  EXPECT_EQ(index->FindOrder("nope"), -1);
}

TEST_F(IndexFileTest, UniqueOrderRefusesDuplicatesIncludingNullAndEmpty) {
  // Quantities 1..4 are distinct, so BYQTY builds; names include a null (record 2) and an empty
  // string (record 4), which share the empty key.
  table_.Add({T("A"), T(""), N(1), Null()});
  table_.Add({Null(), T(""), N(2), Null()});
  table_.Add({T("B"), T(""), N(3), Null()});
  table_.Add({T(""), T(""), N(4), Null()});
  auto index = OpenIndex(true);
  ASSERT_TRUE(index->CreateOrder("BYQTY", "QTY", kOptionUnique, 1024, table_).ok());
  const std::string before = FileBytes();

  EngineStatus s = index->CreateOrder("PRIMARY", "NAME", kOptionUnique, 1024, table_);
  EXPECT_EQ(s.code(), code::kUniqueKeyViolation);
  EXPECT_NE(s.text().find("\"PRIMARY\""), std::string::npos) << s.text();
  // The message quotes the tag and the duplicate key, here the empty one; the file bytes and the
  // order list must be unchanged.
  EXPECT_NE(s.text().find("key \"\""), std::string::npos) << s.text();
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(index->Orders().size(), 1u);

  // A duplicate text key is named in the message.
  table_.At(4).values()[0] = T("B");
  s = index->CreateOrder("PRIMARY", "NAME", kOptionUnique, 1024, table_);
  EXPECT_EQ(s.code(), code::kUniqueKeyViolation);
  EXPECT_NE(s.text().find("key \"B\""), std::string::npos) << s.text();

  // Without the empty keys the order builds; the same keys in a plain order are fine.
  table_.At(4).values()[0] = T("C");
  // Record 4 becomes "C" and record 2 is deleted, leaving A, B, C distinct; the order is appended
  // at position 1 with records 1, 3, 4.
  table_.Delete(2);
  ASSERT_TRUE(index->CreateOrder("PRIMARY", "NAME", kOptionUnique, 1024, table_).ok());
  EXPECT_EQ(Recnos(*index, 1), (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(index->Orders()[1].key_count, 3u) << "deleted records are not indexed";
}

TEST_F(IndexFileTest, RecreatingATagRebuildsItUnderTheNewDefinition) {
  AddSevenRecords();
  auto index = OpenIndex(true);
  ASSERT_TRUE(index->CreateOrder("FIRST", "QTY", 0, 512, table_).ok());
  ASSERT_TRUE(index->CreateOrder("BYNAME", "NAME", 0, 512, table_).ok());
  ASSERT_TRUE(index->CreateOrder("LAST", "BORN", 0, 512, table_).ok());
  // "byname" matches "BYNAME" regardless of case, so that order is rebuilt at its own position 1
  // with the new expression, options and page size, and the count stays 3.
  ASSERT_TRUE(index->CreateOrder("byname", "QTY", kOptionDescending, 4096, table_).ok());
  ASSERT_EQ(index->Orders().size(), 3u);
  const OrderInfo& o = index->Orders()[1];
  EXPECT_EQ(o.expression, "QTY");
  EXPECT_EQ(o.page_size, 4096u);
  EXPECT_EQ(o.options, kOptionDescending);
  // Descending QTY: 100 (3), the two 5s by record number (1, 7), 0 (5), -3 (2), -50 (6), and null
  // (4) last.
  EXPECT_EQ(Recnos(*index, 1), (std::vector<uint32_t>{3, 1, 7, 5, 2, 6, 4}));
  auto reopened = OpenIndex(false);
  EXPECT_EQ(Recnos(*reopened, 1), (std::vector<uint32_t>{3, 1, 7, 5, 2, 6, 4}));
  EXPECT_TRUE(Problems(*reopened).empty());
}

TEST_F(IndexFileTest, BadCreationRequestsChangeNothing) {
  AddSevenRecords();
  auto index = OpenIndex(true);
  ASSERT_TRUE(index->CreateOrder("A", "NAME", 0, 512, table_).ok());
  const std::string before = FileBytes();
  const struct {
    const char* tag;
    const char* expr;
    uint32_t page;
    uint32_t code;
  } cases[] = {
      {"B", "NOSUCHFIELD", 512, code::kInvalidExpression},
      {"B", "", 512, code::kInvalidExpression},
      {"B", "NAME", 768, 5059},
      {"", "NAME", 512, 5059},
      {"B", "NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME"
            "+NAME+NAME+NAME+NAME+NAME",
       512, 5059},  // 252-byte key: not two to a 512-byte page
  };
  // Each request fails with its own code: an unknown field or empty expression, page size 768, an
  // empty tag, or a 252-byte key.
  for (const auto& c : cases) {
    EngineStatus s = index->CreateOrder(c.tag, c.expr, 0, c.page, table_);
    EXPECT_EQ(s.code(), c.code) << c.expr << ": " << s.text();
    // Only expression errors are required to quote the expression.
    if (c.code == code::kInvalidExpression) {
      EXPECT_NE(s.text().find(std::string("\"") + c.expr + "\""), std::string::npos);
    }
  }
  // None of the refused requests may change the file or the list of orders.
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(index->Orders().size(), 1u);
}

// Builds both orders twice over 6000 random records, with a 64 MiB sort budget and with 3000
// bytes, which forces spilled runs; FileBytesBesideIdentity of the two files must be equal.
TEST_F(IndexFileTest, TinySortBudgetGivesTheSameFileAsInMemory) {
  std::mt19937 rng(11);
  for (int i = 0; i < 6000; ++i) {
    std::string name(1 + rng() % 10, ' ');
    for (char& ch : name) ch = char('A' + rng() % 26);
    // Names of 1..10 capital letters, quantities -500..499 and dates 0..89, so keys repeat and
    // QTY;BORN has ties.
    table_.Add({T(name.c_str()), T("x"), N(double(int(rng() % 1000) - 500)), Day(int(rng() % 90))});
  }
  std::string files[2];
  const size_t budgets[2] = {size_t(64) << 20, 3000};
  for (int i = 0; i < 2; ++i) {
    auto index = OpenIndex(true);
    ASSERT_TRUE(index->CreateOrder("N", "NAME", 0, 512, table_, budgets[i]).ok());
    ASSERT_TRUE(index->CreateOrder("Q", "QTY;BORN", kOptionDescending, 1024, table_, budgets[i]).ok());
    EXPECT_TRUE(Problems(*index).empty());
    // Taken before ReindexAll, so the comparison is between the files freshly built by
    // CreateOrder.
    files[i] = FileBytesBesideIdentity();
    // Reindexing both orders in one scan, runs spilled for each, gives the same orders.
    const std::vector<uint32_t> n = Recnos(*index, 0), q = Recnos(*index, 1);
    ASSERT_TRUE(index->ReindexAll(0, table_, budgets[i]).ok());
    EXPECT_EQ(Recnos(*index, 0), n);
    EXPECT_EQ(Recnos(*index, 1), q);
    EXPECT_TRUE(Problems(*index).empty());
  }
  EXPECT_EQ(files[0], files[1]);
  // Over 100 blocks of 512, so the small budget really had data to spill.
  EXPECT_GT(files[0].size(), 100u * 512u);
}

TEST_F(IndexFileTest, ReindexRebuildsEveryOrderWithThePageSize) {
  AddSevenRecords();
  auto index = OpenIndex(true);
  // No orders: success, and the file is not touched.
  const std::string empty = FileBytes();
  // With no orders ReindexAll succeeds and writes nothing.
  EXPECT_TRUE(index->ReindexAll(2048, table_).ok());
  EXPECT_EQ(FileBytes(), empty);

  ASSERT_TRUE(index->CreateOrder("A", "NAME", 0, 512, table_).ok());
  ASSERT_TRUE(index->CreateOrder("B", "CITY;QTY", kOptionUnique, 1024, table_).ok());
  // After the build record 3 is deleted and record 1 renamed "aaa"; the reindex picks up both, so
  // each order has 6 keys and record 1 sorts after null (4) and "Alpha" (2) but before "alpha"
  // (7).
  table_.Delete(3);
  table_.At(1).values()[0] = T("aaa");
  ASSERT_TRUE(index->ReindexAll(8192, table_).ok());
  for (const OrderInfo& o : index->Orders()) {
    EXPECT_EQ(o.page_size, 8192u);
    EXPECT_EQ(o.key_count, 6u);
  }
  EXPECT_EQ(index->Orders()[1].options, kOptionUnique | kOptionCompound);
  EXPECT_EQ(Recnos(*index, 0), (std::vector<uint32_t>{4, 2, 1, 7, 6, 5}));
  EXPECT_TRUE(Problems(*index).empty());
  // Page size 0 keeps each order's own.
  ASSERT_TRUE(index->ReindexAll(0, table_).ok());
  EXPECT_EQ(index->Orders()[0].page_size, 8192u);
  // A page size of 100 is refused, with the same code as other bad page sizes.
  EXPECT_EQ(index->ReindexAll(100, table_).code(), 5059u);
}

// A page must hold at least two keys of every order: a reindex to pages too small for the
// keys of one order is refused as a whole, naming that order, and leaves the file as it was.
TEST_F(IndexFileTest, ReindexToPagesTooSmallForAnOrdersKeysChangesNothing) {
  AddSevenRecords();
  auto index = OpenIndex(true);
  std::string wide = "NAME";
  for (int i = 1; i < 21; ++i) wide += "+NAME";  // 252 bytes: one key per branch page of 512
  ASSERT_TRUE(index->CreateOrder("SHORT", "NAME", 0, 1024, table_).ok());
  ASSERT_TRUE(index->CreateOrder("WIDE", wide, 0, 1024, table_).ok());
  ASSERT_EQ(index->Orders()[1].key_length, 252u);
  const std::string before = FileBytes();
  // 512 is refused for the whole call because WIDE's keys do not fit two to a page; the message
  // names the order and the size, and SHORT keeps its 1024 as well.
  const EngineStatus s = index->ReindexAll(512, table_);
  EXPECT_EQ(s.code(), 5059u);
  EXPECT_NE(s.text().find("\"WIDE\""), std::string::npos) << s.text();
  EXPECT_NE(s.text().find("512"), std::string::npos) << s.text();
  EXPECT_EQ(FileBytes(), before);
  ASSERT_EQ(index->Orders().size(), 2u);
  EXPECT_EQ(index->Orders()[0].page_size, 1024u);
  EXPECT_EQ(index->Orders()[1].page_size, 1024u);
  EXPECT_TRUE(Problems(*index).empty());
  // The smallest page that holds two keys of 252 bytes is taken.
  EXPECT_TRUE(index->ReindexAll(1024, table_).ok());
}

TEST_F(IndexFileTest, SeekFindsTheFirstKeyAtOrAfter) {
  AddSevenRecords();
  auto index = OpenIndex(true);
  ASSERT_TRUE(index->CreateOrder("A", "NAME", 0, 512, table_).ok());
  ASSERT_TRUE(index->CreateOrder("D", "NAME", kOptionDescending, 512, table_).ok());
  std::unique_ptr<Cursor> asc, desc;
  ASSERT_TRUE(index->OpenCursor(0, &asc).ok());
  ASSERT_TRUE(index->OpenCursor(1, &desc).ok());
  // Builds the NAME key for a text by evaluating order 0's expression over a row holding only the
  // name; 12 bytes is NAME's key length.
  auto key = [&](const char* text) {
    std::string k(12, '\0');
    testing::Row row(&TestFields(), {T(text), Null(), Null(), Null()});
    index->Expression(0).Evaluate(row, k.data());
    return k;
  };
  const struct {
    const char* seek;
    size_t prefix;
    int asc_recno, desc_recno;  // 0: end
  } cases[] = {
      {"alpha", 12, 7, 7}, {"b", 12, 5, 6}, {"Br", 2, 6, 6}, {"zzz", 12, 0, 1}, {"", 12, 3, 3},
  };
  // On a descending order "at or after" means the first key not above the sought one: "b" finds
  // charlie (5) ascending but Bravo (6) descending, and "zzz" runs past the end ascending yet
  // finds delta (1) descending.
  for (const auto& c : cases) {
    // A prefix shorter than the key, as "Br" cut to 2 bytes, matches the first key that begins
    // with it, here Bravo (6) both ways.
    const std::string k = key(c.seek).substr(0, c.prefix);
    ASSERT_TRUE(asc->Seek(k).ok());
    ASSERT_TRUE(desc->Seek(k).ok());
    EXPECT_EQ(asc->AtEnd() ? 0 : int(asc->Recno()), c.asc_recno) << c.seek;
    EXPECT_EQ(desc->AtEnd() ? 0 : int(desc->Recno()), c.desc_recno) << c.seek;
  }
}

}  // namespace
}  // namespace inxbld::dbengine::index
