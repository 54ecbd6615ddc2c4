// Order definitions the index file cannot hold, or that would exhaust the stack, are refused
// before anything is written: the file stays byte-identical and keeps its orders.
#include <gtest/gtest.h>

#include <string>

#include "dbengine/index/index_format.h"
#include "index_test_util.h"

namespace inxbld::dbengine::index {
namespace {

using dbengine::testing::N;
using dbengine::testing::Null;
using dbengine::testing::T;

TEST_F(IndexTest, OrdersTheFileCannotHoldAreRefusedAndNothingChanges) {
  table_.Add({T("delta"), T("Rome"), N(5), Null()});
  table_.Add({T("Alpha"), T("Oslo"), N(-3), Null()});
  auto index = OpenIndex(true);
  ASSERT_TRUE(index->CreateOrder("A", "NAME", 0, 512, table_).ok());
  const std::string before = FileBytes();
  const std::string padded = "NAME" + std::string(kMaxExpressionLength - 3, ' ');
  const struct {
    const char* what;
    std::string tag, expr;
  } cases[] = {
      {"expression one byte over the stored length", "B", padded},
      {"expression of 1 MiB", "B", "NAME" + std::string(1 << 20, ' ')},
      {"parentheses 100,000 deep", "B", std::string(100000, '(') + "QTY" + std::string(100000, ')')},
      {"tag longer than stored", std::string(kMaxTagLength + 1, 'T'), "NAME"},
  };
  for (const auto& c : cases) {
    EngineStatus s = index->CreateOrder(c.tag, c.expr, 0, 512, table_);
    EXPECT_FALSE(s.ok()) << c.what;
    EXPECT_LT(s.text().size(), 1000u) << c.what;
  }
  EXPECT_EQ(FileBytes(), before);
  index.reset();
  auto reopened = OpenIndex(false);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->Orders().size(), 1u);

  // Exactly the stored length still fits.
  const std::string longest = "NAME" + std::string(kMaxExpressionLength - 4, ' ');
  ASSERT_TRUE(reopened->CreateOrder("B", longest, 0, 512, table_).ok());
  reopened.reset();
  EXPECT_EQ(OpenIndex(false)->Orders().size(), 2u);
}

}  // namespace
}  // namespace inxbld::dbengine::index
