// Byte layout of the structural index file, and the codecs of its header, directory and tree
// pages. Internal to the index library. All integers little-endian unless marked BE.
//
// The file is a sequence of 512-byte blocks; a tree page of size P (512..8192) covers P/512
// blocks and is addressed by its first block number.
//
// Header, block 0 (512 bytes):
//   offset size field
//   0      8    magic "INXINDEX"
//   8      4    format version, 2 (1 is still read: its directory has no auxiliary part)
//   12     4    CRC-32 of the 512 bytes with this field taken as 0
//   16     4    directory block (0: no orders)
//   20     4    directory length in bytes
//   24     4    next tree id
//   28     4    change counter, incremented by every change
//   32     8    file identity: random, chosen when the file is created (0 in older files);
//               a rollback journal names it so that it is never applied to another file
//   40     472  zero
//
// Directory, at its block, padded with zeros to whole blocks:
//   0      4    magic "INXD"
//   4      4    CRC-32 of bytes 8 .. length-1
//   8      4    order count
//   12     ...  per order, in creation order:
//                 2 tag length, tag bytes; 2 expression length, expression bytes;
//                 4 options; 4 page size; 4 key length; 4 root block (0: empty tree);
//                 4 height (0: empty, 1: the root is a leaf); 4 key count; 4 tree id
//   then (version 2):
//          4    auxiliary entry count
//          ...  per entry: 2 kind (1: full-text index); 2 entry version (1);
//                 2 name length, name bytes; 4 data block; 4 data length in bytes;
//                 4 CRC-32 of the data
//
// Auxiliary data (named bytes kept beside the orders), at its data block: the bytes, padded
// with zeros to whole blocks.
//
// Tree page (page size P):
//   0      4    CRC-32 of bytes 4 .. P-1
//   4      4    tree id of the order owning the page
//   8      1    level: 0 leaf, height-1 root
//   9      1    zero
//   10     2    entry count n
//   12     4    zero
//   16     ...  n entries, then zeros
//     leaf entry (K+4):   key (K bytes) | record number (4, BE)
//     branch entry (K+8): key | record number (4, BE) | child block (4)
//   Key plus BE record number form the entry's composite, compared bytewise; a tree holds
//   each composite once. A branch entry's composite is <= every composite of its child and
//   > every composite of the child before it (the first entry bounds nothing below).
//   Descending orders store the key bytes inverted (255 - b).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/common/byte_coding.h"
#include "dbengine/common/engine_status.h"
#include "dbengine/index/index_header.h"

namespace inxbld::dbengine::index {

inline constexpr uint32_t kOldestReadableVersion = 1;
inline constexpr uint32_t kAuxEntryVersion = 1;
inline constexpr uint32_t kPageHeaderSize = 16;
inline constexpr uint32_t kMaxHeight = 32;
inline constexpr size_t kMaxTagLength = 128;
// The directory stores an order's expression with a 16-bit length, and the C API returns it
// with its terminating NUL in a buffer whose size is 16-bit: one byte less than 64 KiB.
inline constexpr size_t kMaxExpressionLength = 0xFFFE;

struct DirEntry {
  std::string tag, expression;
  uint32_t options = 0, page_size = 0, key_length = 0;
  uint32_t root = 0, height = 0, key_count = 0, tree_id = 0;
};

// One auxiliary entry of the directory: where a named piece of data lies.
struct AuxEntry {
  uint32_t kind = 0;
  std::string name;
  uint32_t block = 0, length = 0, crc = 0;
};

// Unpadded length, in the layout of version (1: no auxiliary part; aux must then be empty).
std::string EncodeDirectory(const std::vector<DirEntry>& entries, const std::vector<AuxEntry>& aux,
                            uint32_t version = kFormatVersion);
// version: the header's; version 1 directories end after the orders (*aux left empty).
EngineStatus DecodeDirectory(const std::string& path, uint32_t block, uint32_t version,
                             const std::string& bytes, std::vector<DirEntry>* out,
                             std::vector<AuxEntry>* aux);

// Entries a page of this size holds.
inline uint32_t LeafCapacity(uint32_t page_size, uint32_t key_length) {
  return (page_size - kPageHeaderSize) / (key_length + 4);
}
inline uint32_t BranchCapacity(uint32_t page_size, uint32_t key_length) {
  return (page_size - kPageHeaderSize) / (key_length + 8);
}

// Page header accessors on a page buffer.

// Fills the page header fields (not the checksum).
void InitPage(char* page, uint32_t page_size, uint32_t tree_id, uint32_t level);
inline uint32_t PageLevel(const char* page) { return uint8_t(page[8]); }
inline uint32_t PageCount(const char* page) {
  return GetLe16(page + 10);
}
inline void SetPageCount(char* page, uint32_t n) {
  PutLe16(page + 10, uint16_t(n));
}
inline uint32_t PageTreeId(const char* page) { return GetLe32(page + 4); }
// Computes and stores the checksum.
void SealPage(char* page, uint32_t page_size);
bool PageChecksumOk(const char* page, uint32_t page_size);

// The engine error for damage found at block of path.
EngineStatus CorruptAt(const std::string& path, uint32_t block, const std::string& what);

}  // namespace inxbld::dbengine::index
