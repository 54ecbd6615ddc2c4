// Recomputes the checksums of a table file or an index file held in memory, so that bytes a
// fuzzer mutated still pass the checksum checks and reach the parsers behind them. Layouts:
// docs/dbengine-table-format.md and docs/dbengine-index-format.md. Both functions accept any
// bytes (they only touch checksum fields that lie inside the buffer) and never throw.
#pragma once

#include <string>

namespace inxbld::fuzz {

// Table file: the header checksum (over the header length the header announces) and the
// checksum of every whole record after it.
void ResealTable(std::string* bytes);

// Index file: the checksum of every tree page whose tree id belongs to an order of the
// directory (with that order's page size), then the directory's, then the header's.
void ResealIndex(std::string* bytes);

}  // namespace inxbld::fuzz
