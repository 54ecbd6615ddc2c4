// Power lost right after a table or its first order was created: what was reported created is
// there after the loss (the new file's name was made durable with its folder).
#include <gtest/gtest.h>

#include "durability_fixture.h"
#include "platform/power_loss_env.h"

namespace inxbld::dbengine {
namespace {

using PowerLossTest = DurabilityTest;

TEST_F(PowerLossTest, CreatedTableAndFirstOrderSurviveAPowerLoss) {
  std::vector<FieldDef> fields;
  ASSERT_TRUE(ParseFieldSpec("RECID:C:10,N:I", &fields).ok());
  const std::string path = scratch_.path() + "/New.ADT";
  {
    platform::PowerLossEnv lossy;
    ASSERT_TRUE(TableFile::Create(&lossy, path, fields).ok());
    lossy.LosePower();
  }
  {
    std::unique_ptr<TableFile> t;
    ASSERT_TRUE(TableFile::Open(env(), path, platform::ShareMode::kShared, false, &t).ok());
    EXPECT_EQ(t->RecordCount(), 0u);
  }
  platform::PowerLossEnv lossy;
  {
    Table::Options o;
    o.collation = collation::Collation::Binary();
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::Open(&lossy, path, o, &t).ok());
    uint32_t recno = 0;
    ASSERT_TRUE(t->Append({Value::Text("A1"), Value::Number(1)}, &recno).ok());
    ASSERT_TRUE(t->CreateOrder("RECID", "RECID", index::kOptionUnique, 512).ok());
  }
  lossy.LosePower();
  Table::Options o;
  o.collation = collation::Collation::Binary();
  std::unique_ptr<Table> t;
  ASSERT_TRUE(Table::Open(env(), path, o, &t).ok());
  ASSERT_EQ(t->Orders().size(), 1u);
  EXPECT_EQ(t->Orders()[0].key_count, 1u);
  EXPECT_EQ(Problems(*t), std::vector<std::string>{});
}

}  // namespace
}  // namespace inxbld::dbengine
