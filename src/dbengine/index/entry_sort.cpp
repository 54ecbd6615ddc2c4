#include "dbengine/index/entry_sort.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace inxbld::dbengine::index {
namespace {

// Buckets at most this large are finished by insertion sort.
constexpr size_t kInsertionLimit = 24;

void Swap(char* a, char* b, size_t n, char* tmp) {
  std::memcpy(tmp, a, n);
  std::memcpy(a, b, n);
  std::memcpy(b, tmp, n);
}

// Entries base[0..count) agree on their first depth bytes.
void InsertionSort(char* base, size_t count, size_t e, size_t depth, char* tmp) {
  const size_t rest = e - depth;
  for (size_t i = 1; i < count; ++i) {
    char* cur = base + i * e;
    if (std::memcmp(cur - e + depth, cur + depth, rest) <= 0) continue;
    std::memcpy(tmp, cur, e);
    size_t j = i;
    do {
      std::memcpy(base + j * e, base + (j - 1) * e, e);
      --j;
    } while (j > 0 && std::memcmp(base + (j - 1) * e + depth, tmp + depth, rest) > 0);
    std::memcpy(base + j * e, tmp, e);
  }
}

// A bucket still to be sorted: count entries from base that agree on their first depth bytes.
struct Bucket {
  char* base;
  size_t count;
  size_t depth;
};

// Sorts one bucket on the byte at its depth (advancing past bytes all its entries share),
// and pushes the sub-buckets that need more work.
void SplitBucket(Bucket b, size_t e, char* tmp, std::vector<Bucket>* pending) {
  char* const base = b.base;
  const size_t count = b.count;
  size_t depth = b.depth;
  if (count < 2) return;
  if (count <= kInsertionLimit) return InsertionSort(base, count, e, depth, tmp);
  size_t counts[256];
  while (true) {
    if (depth >= e) return;
    std::memset(counts, 0, sizeof counts);
    const char* p = base + depth;
    for (size_t i = 0; i < count; ++i, p += e) ++counts[uint8_t(*p)];
    if (counts[uint8_t(base[depth])] != count) break;
    ++depth;  // one byte value for all: nothing to move at this depth
  }
  size_t next[256], end[256];
  size_t at = 0;
  for (int v = 0; v < 256; ++v) {
    next[v] = at;
    at += counts[v];
    end[v] = at;
  }
  // American flag permutation: every swap puts one entry into its bucket for good.
  for (int v = 0; v < 256; ++v) {
    while (next[v] < end[v]) {
      char* here = base + next[v] * e;
      const uint8_t w = uint8_t(here[depth]);
      if (w == v) {
        ++next[v];
        continue;
      }
      // Skip entries already in their place at the head of bucket w.
      while (uint8_t(base[next[w] * e + depth]) == w) ++next[w];
      Swap(here, base + next[w] * e, e, tmp);
      ++next[w];
    }
  }
  size_t start = 0;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] > 1) pending->push_back(Bucket{base + start * e, counts[v], depth + 1});
    start += counts[v];
  }
}

}  // namespace

void SortEntries(char* base, size_t count, size_t entry_size) {
  char tmp[kMaxSortedEntry];
  // An explicit list of buckets instead of recursion: keys of up to a kilobyte would nest
  // a kilobyte deep.
  std::vector<Bucket> pending{Bucket{base, count, 0}};
  while (!pending.empty()) {
    const Bucket b = pending.back();
    pending.pop_back();
    SplitBucket(b, entry_size, tmp, &pending);
  }
}

}  // namespace inxbld::dbengine::index
