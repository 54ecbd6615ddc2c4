/*
 * Recomputes the CRC32 checksum fields of a mutated table or index file in place. The
 * little-endian helpers read sizes and offsets out of the buffer itself, and every write is
 * checked against the buffer's size first, so any byte string can be passed. A checksum field that
 * lies inside the range it covers is zeroed before that range is hashed.
 */
#include "reseal.h"

#include <cstdint>
#include <map>

#include "dbengine/collation/crc32.h"

namespace inxbld::fuzz {
namespace {

// Reads four bytes starting at at, low byte first; the caller must ensure at + 4 is within the
// buffer.
uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint32_t Le16(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}
void Put32(std::string* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = char((v >> (8 * i)) & 0xFF);
}
// Hashes the half-open range [from, to).
uint32_t Crc(const std::string& b, size_t from, size_t to) {
  return dbengine::Crc32(b.data() + from, to - from);
}

constexpr size_t kBlock = 512;
// Bounds the record pass at 65,536 records, however large the buffer.
constexpr size_t kMaxRecordsResealed = 1u << 16;

}  // namespace

void ResealTable(std::string* bytes) {
  std::string& b = *bytes;
  // At least 64 bytes are needed so that offsets 12 through 63 can be read and written.
  if (b.size() < 64) return;
  const size_t header = Le32(b, 12);
  if (header >= 64 && header <= b.size()) {
    // The checksum field at 60 lies inside [0, header) because header is at least 64, so it is
    // zeroed first and the CRC then covers a zero there.
    Put32(&b, 60, 0);
    Put32(&b, 60, Crc(b, 0, header));
  } else {
    return;
  }
  const size_t record = Le32(b, 16);
  // Each record's last four bytes hold its checksum, so a record of 5 bytes covers one byte and
  // anything shorter is skipped.
  if (record < 5) return;
  size_t at = header;
  // For example, with header 64 and record 20, the first record is bytes 64..83 and the CRC of
  // bytes 64..79 is written at 80; only whole records are resealed.
  for (size_t n = 0; n < kMaxRecordsResealed && at + record <= b.size(); ++n, at += record)
    Put32(&b, at + record - 4, Crc(b, at, at + record - 4));
}

void ResealIndex(std::string* bytes) {
  std::string& b = *bytes;
  if (b.size() < kBlock) return;
  // The directory position is stored in blocks, so a value of 3 means byte 1536.
  const uint64_t dir_at = uint64_t(Le32(b, 16)) * kBlock;
  const uint64_t dir_len = Le32(b, 20);
  const bool dir_ok = dir_at != 0 && dir_len >= 12 && dir_at + dir_len <= b.size();

  // Page size of each tree id named by the directory.
  std::map<uint32_t, uint32_t> page_size_of;
  if (dir_ok) {
    size_t p = dir_at + 12;
    const size_t end = dir_at + dir_len;
    const uint32_t count = Le32(b, dir_at + 8);
    // Each entry is two 16-bit length-prefixed strings followed by 28 fixed bytes, with the page
    // size at +4 and the tree id at +24; at most 64 entries are read.
    for (uint32_t i = 0; i < count && i < 64; ++i) {
      if (p + 2 > end) break;
      p += 2 + Le16(b, p);
      if (p + 2 > end) break;
      p += 2 + Le16(b, p);
      if (p + 28 > end) break;
      const uint32_t page_size = Le32(b, p + 4);
      const uint32_t tree_id = Le32(b, p + 24);
      if (page_size >= kBlock && page_size <= 8192 && page_size % kBlock == 0)
        page_size_of[tree_id] = page_size;
      p += 28;
    }
  }
  // Block 0 is the header. A page whose tree id is known gets the CRC of its bytes 4..page size
  // stored in its first four bytes and is skipped as a whole (1024 bytes means two blocks); any
  // other block advances by one.
  for (size_t block = 1; (block + 1) * kBlock <= b.size();) {
    const size_t at = block * kBlock;
    auto it = page_size_of.find(Le32(b, at + 4));
    if (it == page_size_of.end() || at + it->second > b.size()) {
      ++block;
      continue;
    }
    Put32(&b, at, Crc(b, at + 4, at + it->second));
    block += it->second / kBlock;
  }
  // The directory is sealed after the page pass, so its checksum covers any bytes that pass wrote
  // inside it.
  if (dir_ok) Put32(&b, dir_at + 4, Crc(b, dir_at + 8, dir_at + dir_len));
  Put32(&b, 12, 0);
  Put32(&b, 12, Crc(b, 0, kBlock));
}

}  // namespace inxbld::fuzz
