/*
 * Tests the progress bar model on its own. A fresh bar stands at 0 out of 100. Step moves one
 * place but never past the maximum, and every change of position or maximum keeps the position
 * within 0 and the maximum.
 */
#include "uiport/progress_bar.h"

#include <climits>

#include <gtest/gtest.h>

namespace inxbld::uiport {
namespace {

TEST(ProgressBarModelTest, StartsEmptyOutOfHundred) {
  ProgressBarModel bar;
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_FALSE(bar.Full());
}

TEST(ProgressBarModelTest, SteppingBeyondTheMaximumLeavesTheBarFull) {
  ProgressBarModel bar;
  bar.SetMax(3);
  for (int i = 0; i < 5; ++i) bar.Step();
  // Five steps against a maximum of 3 stop at 3, so the extra steps are lost rather than held
  // back.
  EXPECT_EQ(bar.Position(), 3);
  EXPECT_TRUE(bar.Full());
}

TEST(ProgressBarModelTest, AddMaxGrowsTheMaximum) {
  ProgressBarModel bar;
  bar.SetMax(10);
  bar.AddMax(3);
  EXPECT_EQ(bar.Max(), 13);
}

TEST(ProgressBarModelTest, FullExactlyAfterTheLastStep) {
  ProgressBarModel bar;
  bar.SetMax(5);
  for (int i = 0; i < 4; ++i) bar.Step();
  EXPECT_FALSE(bar.Full());
  bar.Step();
  EXPECT_TRUE(bar.Full());
}

TEST(ProgressBarModelTest, PositionIsClampedIntoTheRange) {
  ProgressBarModel bar;
  bar.SetMax(10);
  for (int i = 0; i < 8; ++i) bar.Step();
  bar.SetMax(4);  // shrinking the range pulls the position down
  EXPECT_EQ(bar.Position(), 4);
  bar.SetPosition(-2);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(99);
  EXPECT_EQ(bar.Position(), 4);
  bar.SetMax(-5);  // a negative maximum holds the position at 0
  EXPECT_EQ(bar.Position(), 0);
  // With the maximum at -5 the allowed range collapses to 0, so a step has nowhere to go.
  bar.Step();
  EXPECT_EQ(bar.Position(), 0);
}

TEST(ProgressBarModelTest, AddMaxSaturatesInsteadOfOverflowing) {
  ProgressBarModel bar;
  bar.SetMax(INT_MAX - 1);
  // INT_MAX - 1 plus 10 would overflow an int, so the maximum stops at INT_MAX; the negative case
  // stops at INT_MIN in the same way.
  bar.AddMax(10);
  EXPECT_EQ(bar.Max(), INT_MAX);
  bar.SetMax(INT_MIN + 1);
  bar.AddMax(-10);
  EXPECT_EQ(bar.Max(), INT_MIN);
}

}  // namespace
}  // namespace inxbld::uiport
