// PageBuffer: zeroed pages of the asked size that keep what is written, hand their pages over
// on a move and leave nothing behind.
#include "platform/page_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace inxbld::platform {
namespace {

TEST(PageBufferTest, SizesStartZeroedAndKeepWhatIsWritten) {
  for (size_t size : {size_t(1), size_t(4095), size_t(4096), size_t(3) << 20}) {
    PageBuffer b(size);
    ASSERT_NE(b.data(), nullptr) << size;
    EXPECT_EQ(b.size(), size);
    EXPECT_EQ(b.data()[0], 0);
    EXPECT_EQ(b.data()[size - 1], 0);
    std::memset(b.data(), 'x', size);
    EXPECT_EQ(b.data()[size / 2], 'x');
    EXPECT_EQ(b.data()[size - 1], 'x');
  }
  PageBuffer none(0);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(PageBuffer().data(), nullptr);
}

TEST(PageBufferTest, MovingHandsTheSamePagesOver) {
  PageBuffer a(8192);
  std::memset(a.data(), 'a', 8192);
  char* pages = a.data();
  PageBuffer b(std::move(a));
  EXPECT_EQ(b.data(), pages);
  EXPECT_EQ(b.size(), 8192u);
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(a.size(), 0u);
  PageBuffer c(100);
  c = std::move(b);  // c's own pages are freed, b's taken over
  EXPECT_EQ(c.data(), pages);
  EXPECT_EQ(c.data()[8191], 'a');
  EXPECT_EQ(b.data(), nullptr);
}

}  // namespace
}  // namespace inxbld::platform
