/*
 * Checks HandleTable<Thing> end to end: Add registers a handle, and Get hands back the stored
 * value only while that handle is open. An unknown or closed handle gives kInvalidHandle, with a
 * text naming the kind passed to the constructor. Close keeps a memory of closed handles, which
 * WasClosed tells apart from handles never added. Where returns the open handles whose value
 * matches a predicate, sorted by handle.
 */
#include "dbengine/local/handle_table.h"

#include <gtest/gtest.h>

namespace inxbld::dbengine {
namespace {

struct Thing {
  uint32_t owner = 0;
};

TEST(HandleTableTest, FindsOnlyOpenHandlesAndNamesTheKindOtherwise) {
  HandleTable<Thing> things("thing");
  things.Add(7, Thing{1});
  Thing* t = nullptr;
  ASSERT_TRUE(things.Get(7, &t).ok());
  EXPECT_EQ(t->owner, 1u);
  const EngineStatus missing = things.Get(8, &t);
  EXPECT_EQ(missing.code(), code::kInvalidHandle);
  EXPECT_EQ(missing.text(), "Handle 8 is not an open thing.");
}

TEST(HandleTableTest, RemembersClosedHandlesApartFromUnknownOnes) {
  HandleTable<Thing> things("thing");
  things.Add(7, Thing{});
  ASSERT_TRUE(things.Close(7).ok());
  EXPECT_FALSE(things.IsOpen(7));
  EXPECT_TRUE(things.WasClosed(7));
  EXPECT_FALSE(things.WasClosed(9));
  EXPECT_EQ(things.Close(7).code(), code::kInvalidHandle);  // a second close
  Thing* t = nullptr;
  EXPECT_EQ(things.Get(7, &t).code(), code::kInvalidHandle);
}

TEST(HandleTableTest, SelectsOpenHandlesInHandleOrder) {
  HandleTable<Thing> things("thing");
  // Handles go in unsorted (30, 10, 20, 40) and only 40 gets owner 2. Once 20 is closed, the
  // owner-1 matches are 10 and 30, in ascending order.
  for (uint32_t h : {30u, 10u, 20u, 40u}) things.Add(h, Thing{h == 40 ? 2u : 1u});
  ASSERT_TRUE(things.Close(20).ok());
  EXPECT_EQ(things.Where([](const Thing& t) { return t.owner == 1; }),
            (std::vector<uint32_t>{10, 30}));
}

}  // namespace
}  // namespace inxbld::dbengine
