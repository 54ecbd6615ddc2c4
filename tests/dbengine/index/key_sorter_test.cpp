/*
 * Sorts the same 20,000 fixed-length entries under three memory budgets and compares each result
 * with std::sort. The run count tells whether runs were spilled to disk and merged, and the
 * sorter's temporary run files must be gone once draining ends.
 */
#include "dbengine/index/key_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/temp_dir.h"

namespace inxbld::dbengine::index {
namespace {

// Every entry is given the length of the first, so `in` must be non-empty and all its entries the
// same size.
std::vector<std::string> SortWith(const std::string& prefix, const std::vector<std::string>& in,
                                  size_t budget, size_t* runs) {
  KeySorter sorter(platform::Env::Default(), prefix, in.front().size(), budget);
  for (const auto& e : in) EXPECT_TRUE(sorter.Add(e.data()).ok());
  std::vector<std::string> out;
  EngineStatus s = sorter.Drain([&](const char* e) {
    out.emplace_back(e, in.front().size());
    return EngineStatus::Ok();
  });
  EXPECT_TRUE(s.ok()) << s.text();
  *runs = sorter.RunsWritten();
  return out;
}

TEST(KeySorterTest, ExternalMergeMatchesInMemorySort) {
  inxbld::testing::TempDir dir;
  std::mt19937 rng(7);
  std::vector<std::string> entries;
  for (int i = 0; i < 20000; ++i) {
    std::string e(13, '\0');
    for (size_t j = 0; j < 9; ++j) e[j] = char('a' + rng() % 3);  // many equal prefixes
    // The entry index is stored big-endian, making each entry unique. For example, i = 258 gives
    // bytes 0, 0, 1, 2.
    for (int j = 0; j < 4; ++j) e[9 + j] = char((i >> (24 - 8 * j)) & 0xFF);
    entries.push_back(e);
  }
  std::vector<std::string> expected = entries;
  std::sort(expected.begin(), expected.end());
  // Budgets: all in memory; a few runs (one merge); more than the fan-in (merge passes).
  const size_t budgets[] = {size_t(64) << 20, 100000, 2000};
  for (size_t budget : budgets) {
    size_t runs = 0;
    EXPECT_EQ(SortWith(dir.Path("idx"), entries, budget, &runs), expected) << budget;
    if (budget == budgets[0]) EXPECT_EQ(runs, 0u);
    else EXPECT_GT(runs, budget == 2000 ? 32u : 1u);
  }
  EXPECT_FALSE(platform::Env::Default()->FileExists(dir.Path("idx.s0")))
      << "temporary files removed";
  EXPECT_FALSE(platform::Env::Default()->FileExists(dir.Path("idx.s1")));
}

}  // namespace
}  // namespace inxbld::dbengine::index
