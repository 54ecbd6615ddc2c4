// SortEntries and the KeySorter built on it, against std::sort of the same entries: random,
// duplicate-heavy, already descending and long entries, in memory and through the external
// merge (tiny budgets), with and without the helper thread.
#include "dbengine/index/entry_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dbengine/index/key_sorter.h"
#include "dbengine/index/sort_worker.h"
#include "support/temp_dir.h"

namespace inxbld::dbengine::index {
namespace {

enum class Shape { kRandom, kFewValues, kDescending, kLongCommonPrefix, kAllEqualKeys };

struct Case {
  const char* name;
  Shape shape;
  size_t key_length;  // the entry adds a 4-byte record number
  size_t count;
};

// Entries of the shape: key bytes, then the big-endian record number (so all are distinct,
// as index entries are).
std::vector<std::string> MakeEntries(const Case& c, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> out;
  for (size_t i = 0; i < c.count; ++i) {
    std::string e(c.key_length + 4, '\0');
    for (size_t j = 0; j < c.key_length; ++j) {
      switch (c.shape) {
        case Shape::kRandom: e[j] = char(rng()); break;
        case Shape::kFewValues: e[j] = char('a' + rng() % 3); break;
        case Shape::kDescending: e[j] = char(255 - ((c.count - i) >> (8 * (j % 4)) & 0xFF)); break;
        case Shape::kLongCommonPrefix:
          e[j] = j + 3 < c.key_length ? 'x' : char(rng() % 4);
          break;
        case Shape::kAllEqualKeys: e[j] = ' '; break;
      }
    }
    const uint32_t recno = static_cast<uint32_t>(c.shape == Shape::kDescending ? c.count - i : rng());
    for (int j = 0; j < 4; ++j) e[c.key_length + j] = char(recno >> (24 - 8 * j));
    out.push_back(std::move(e));
  }
  return out;
}

const Case kCases[] = {
    {"random_short", Shape::kRandom, 4, 5000},
    {"random_12", Shape::kRandom, 12, 20000},
    {"few_values", Shape::kFewValues, 9, 20000},
    {"descending", Shape::kDescending, 8, 20000},
    {"long_common_prefix", Shape::kLongCommonPrefix, 300, 3000},
    {"all_equal_keys", Shape::kAllEqualKeys, 20, 10000},
    {"tiny", Shape::kRandom, 1, 3},
    {"insertion_sized", Shape::kFewValues, 5, 23},
};

class EntrySortTest : public ::testing::TestWithParam<Case> {};

TEST_P(EntrySortTest, SortsInPlaceLikeMemcmp) {
  const Case& c = GetParam();
  std::vector<std::string> entries = MakeEntries(c, 11);
  const size_t e = c.key_length + 4;
  std::string flat;
  for (const auto& x : entries) flat += x;
  SortEntries(flat.data(), entries.size(), e);
  std::sort(entries.begin(), entries.end());
  std::string expected;
  for (const auto& x : entries) expected += x;
  EXPECT_EQ(flat, expected);
}

// Drains a KeySorter fed with entries; *runs receives the runs it wrote.
std::vector<std::string> SortWith(const std::string& prefix, const std::vector<std::string>& in,
                                  size_t budget, SortWorker* worker, size_t* runs) {
  const size_t e = in.front().size();
  KeySorter sorter(platform::Env::Default(), prefix, e, budget, worker);
  for (const auto& x : in) EXPECT_TRUE(sorter.Add(x.data()).ok());
  std::vector<std::string> out;
  EngineStatus s = sorter.Drain([&](const char* p) {
    out.emplace_back(p, e);
    return EngineStatus::Ok();
  });
  EXPECT_TRUE(s.ok()) << s.text();
  EXPECT_EQ(sorter.Count(), in.size());
  *runs = sorter.RunsWritten();
  return out;
}

TEST_P(EntrySortTest, KeySorterMatchesReferenceAtEveryBudget) {
  const Case& c = GetParam();
  inxbld::testing::TempDir dir;
  const std::vector<std::string> entries = MakeEntries(c, 5);
  std::vector<std::string> expected = entries;
  std::sort(expected.begin(), expected.end());
  const size_t e = c.key_length + 4;
  SortWorker worker(platform::Env::Default());
  struct Budget {
    size_t bytes;
    bool spills;
  };
  // In memory; a few runs merged with the buffers; hundreds of runs (merge passes).
  const Budget budgets[] = {{size_t(64) << 20, false},
                            {std::max<size_t>(e * 64, c.count * e / 3), c.count > 200},
                            {e * 40, c.count > 80}};
  for (const Budget& b : budgets) {
    for (SortWorker* w : {static_cast<SortWorker*>(nullptr), &worker}) {
      size_t runs = 0;
      EXPECT_EQ(SortWith(dir.Path("s"), entries, b.bytes, w, &runs), expected)
          << c.name << " budget " << b.bytes << (w ? " with worker" : "");
      EXPECT_EQ(runs > 0, b.spills) << c.name << " budget " << b.bytes;
    }
  }
  EXPECT_FALSE(platform::Env::Default()->FileExists(dir.Path("s.s0")));
  EXPECT_FALSE(platform::Env::Default()->FileExists(dir.Path("s.s1")));
}

INSTANTIATE_TEST_SUITE_P(Shapes, EntrySortTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failing consumer stops the drain with its error, also in the middle of a merge, and the
// sorter cleans up after itself with work still on the helper thread.
TEST(KeySorterTest, DrainStopsAtTheConsumersError) {
  inxbld::testing::TempDir dir;
  SortWorker worker(platform::Env::Default());
  const Case c{"random", Shape::kRandom, 12, 5000};
  const std::vector<std::string> entries = MakeEntries(c, 3);
  for (size_t budget : {size_t(1) << 20, size_t(16) * 40}) {
    KeySorter sorter(platform::Env::Default(), dir.Path("f"), 16, budget, &worker);
    for (const auto& x : entries) ASSERT_TRUE(sorter.Add(x.data()).ok());
    size_t seen = 0;
    EngineStatus s = sorter.Drain([&](const char*) {
      return ++seen == 100 ? EngineStatus::Error(7059, "stop") : EngineStatus::Ok();
    });
    EXPECT_EQ(s.code(), 7059u);
    EXPECT_EQ(seen, 100u);
  }
  {
    // Destroyed before draining, with a buffer possibly still being sorted.
    KeySorter sorter(platform::Env::Default(), dir.Path("g"), 16, 16 * 40, &worker);
    for (const auto& x : entries) ASSERT_TRUE(sorter.Add(x.data()).ok());
  }
  EXPECT_FALSE(platform::Env::Default()->FileExists(dir.Path("g.s0")));
}

}  // namespace
}  // namespace inxbld::dbengine::index
