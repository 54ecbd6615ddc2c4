// Sorts fixed-size entries in place, bytewise over the whole entry (as memcmp orders them),
// with an in-place most-significant-byte radix sort: no extra memory beyond a small stack
// buffer, so a sort buffer can use its whole budget for entries. Internal to the index library.
//
// Preconditions: entry_size <= kMaxSortedEntry. Entries that compare equal may end up in any
// order among themselves (index entries never do: they end in the record number).
// Thread safety: pure function on the caller's memory; distinct ranges may be sorted on
// different threads at once.
#pragma once

#include <cstddef>

namespace inxbld::dbengine::index {

// Longest entry SortEntries takes: the longest key and its record number.
inline constexpr size_t kMaxSortedEntry = 1024 + 4;

void SortEntries(char* base, size_t count, size_t entry_size);

}  // namespace inxbld::dbengine::index
