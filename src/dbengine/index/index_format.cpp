/*
 * Turns the index file's header, directory and tree page headers into bytes and back. Each encoder
 * fills its fields first and computes the CRC-32 last, over the finished bytes. Each decoder
 * checks the magic and version before anything else, and checks checksums when kChecksumsEnforced
 * is set, before it trusts any field. Every kind of damage becomes a CorruptAt error naming the
 * path and the block. DecodeDirectory assigns its outputs only after the whole directory has
 * parsed, so a caller gets the full result or nothing.
 */
#include "dbengine/index/index_format.h"

#include <cstring>

#include "dbengine/collation/crc32.h"

namespace inxbld::dbengine::index {
namespace {

constexpr char kMagic[8] = {'I', 'N', 'X', 'I', 'N', 'D', 'E', 'X'};
constexpr char kDirMagic[4] = {'I', 'N', 'X', 'D'};

}  // namespace

// Block 0 is the header; for the directory and pages, callers pass the block where the bad bytes
// start.
EngineStatus CorruptAt(const std::string& path, uint32_t block, const std::string& what) {
  return EngineStatus::Error(code::kCorruptFile, "Index file " + path + " is corrupt at page " +
                                                     std::to_string(block) + ": " + what + ".");
}

// The buffer starts all zeros, so offset 12 is still 0 when the CRC is taken. DecodeHeader zeroes
// the same field in a copy before it recomputes the CRC.
std::string EncodeHeader(const FileHeader& h) {
  std::string b(kBlockSize, '\0');
  std::memcpy(b.data(), kMagic, 8);
  PutLe32(b.data() + 8, h.version);
  PutLe32(b.data() + 16, h.directory_block);
  PutLe32(b.data() + 20, h.directory_length);
  PutLe32(b.data() + 24, h.next_tree_id);
  PutLe32(b.data() + 28, h.change_counter);
  // The 64-bit identity is split into two halves: the low half goes at offset 32 and the high half
  // at 36.
  PutLe32(b.data() + 32, uint32_t(h.file_id));
  PutLe32(b.data() + 36, uint32_t(h.file_id >> 32));
  PutLe32(b.data() + 12, Crc32(b.data(), b.size()));
  return b;
}

EngineStatus DecodeHeader(const std::string& path, const char* block, FileHeader* out) {
  if (std::memcmp(block, kMagic, 8) != 0) return CorruptAt(path, 0, "not an index file");
  const uint32_t version = GetLe32(block + 8);
  // Only versions from kOldestReadableVersion through kFormatVersion are accepted, and this is
  // tested before the checksum.
  if (version < kOldestReadableVersion || version > kFormatVersion)
    return CorruptAt(path, 0, "unknown format version " + std::to_string(version));
  std::string copy(block, kBlockSize);
  PutLe32(copy.data() + 12, 0);
  if (kChecksumsEnforced && Crc32(copy.data(), copy.size()) != GetLe32(block + 12))
    return CorruptAt(path, 0, "header checksum mismatch");
  out->directory_block = GetLe32(block + 16);
  out->directory_length = GetLe32(block + 20);
  out->next_tree_id = GetLe32(block + 24);
  out->change_counter = GetLe32(block + 28);
  out->file_id = uint64_t(GetLe32(block + 32)) | uint64_t(GetLe32(block + 36)) << 32;
  out->version = version;
  // Block 0 means there is no directory, so the block and the length must be both zero or both
  // non-zero.
  if ((out->directory_block == 0) != (out->directory_length == 0))
    return CorruptAt(path, 0, "directory reference inconsistent");
  return EngineStatus::Ok();
}

// Lengths are stored in 16 bits, so tags and expressions must stay within kMaxTagLength and
// kMaxExpressionLength. Otherwise the stored length wraps.
std::string EncodeDirectory(const std::vector<DirEntry>& entries, const std::vector<AuxEntry>& aux,
                            uint32_t version) {
  std::string d(12, '\0');
  std::memcpy(d.data(), kDirMagic, 4);
  PutLe32(d.data() + 8, uint32_t(entries.size()));
  auto put16 = [&](size_t v) {
    char b[2];
    PutLe16(b, uint16_t(v));
    d.append(b, 2);
  };
  auto put32 = [&](uint32_t v) {
    char b[4];
    PutLe32(b, v);
    d.append(b, 4);
  };
  for (const DirEntry& e : entries) {
    put16(e.tag.size());
    d += e.tag;
    put16(e.expression.size());
    d += e.expression;
    for (uint32_t v : {e.options, e.page_size, e.key_length, e.root, e.height, e.key_count,
                       e.tree_id})
      put32(v);
  }
  // A version 1 layout has no count field, so it can only represent an empty aux list.
  if (version >= 2) put32(uint32_t(aux.size()));
  for (const AuxEntry& a : aux) {
    put16(a.kind);
    put16(kAuxEntryVersion);
    put16(a.name.size());
    d += a.name;
    for (uint32_t v : {a.block, a.length, a.crc}) put32(v);
  }
  // The checksum covers bytes 8 to the end, that is, the count and every entry, but not the magic
  // or the checksum itself.
  PutLe32(d.data() + 4, Crc32(d.data() + 8, d.size() - 8));
  return d;
}

EngineStatus DecodeDirectory(const std::string& path, uint32_t block, uint32_t version,
                             const std::string& d, std::vector<DirEntry>* out,
                             std::vector<AuxEntry>* aux) {
  if (d.size() < 12 || std::memcmp(d.data(), kDirMagic, 4) != 0)
    return CorruptAt(path, block, "not a directory");
  if (kChecksumsEnforced && Crc32(d.data() + 8, d.size() - 8) != GetLe32(d.data() + 4))
    return CorruptAt(path, block, "directory checksum mismatch");
  const uint32_t count = GetLe32(d.data() + 8);
  size_t pos = 12;
  std::vector<DirEntry> entries;
  // Every read is guarded: take(n) is true only when n more bytes lie between pos and the end.
  auto take = [&](size_t n) { return pos + n <= d.size(); };
  auto get16 = [&]() {
    size_t v = GetLe16(d.data() + pos);
    pos += 2;
    return v;
  };
  for (uint32_t i = 0; i < count; ++i) {
    DirEntry e;
    if (!take(2)) return CorruptAt(path, block, "directory cut short");
    size_t n = get16();
    if (!take(n + 2)) return CorruptAt(path, block, "directory cut short");
    e.tag = d.substr(pos, n);
    pos += n;
    n = get16();
    // This covers the expression plus seven 4-byte fields. For example, an expression of 3 bytes
    // needs 31 bytes left.
    if (!take(n + 28)) return CorruptAt(path, block, "directory cut short");
    e.expression = d.substr(pos, n);
    pos += n;
    uint32_t* fields[] = {&e.options, &e.page_size, &e.key_length, &e.root,
                          &e.height,  &e.key_count, &e.tree_id};
    for (uint32_t* f : fields) {
      *f = GetLe32(d.data() + pos);
      pos += 4;
    }
    entries.push_back(std::move(e));
  }
  std::vector<AuxEntry> extra;
  if (version >= 2) {
    if (!take(4)) return CorruptAt(path, block, "directory cut short");
    const uint32_t aux_count = GetLe32(d.data() + pos);
    pos += 4;
    for (uint32_t i = 0; i < aux_count; ++i) {
      AuxEntry a;
      if (!take(6)) return CorruptAt(path, block, "directory cut short");
      a.kind = uint32_t(get16());
      const size_t entry_version = get16();
      const size_t n = get16();
      if (entry_version != kAuxEntryVersion)
        return CorruptAt(path, block, "unknown auxiliary entry version " +
                                          std::to_string(entry_version));
      if (!take(n + 12)) return CorruptAt(path, block, "directory cut short");
      a.name = d.substr(pos, n);
      pos += n;
      for (uint32_t* f : {&a.block, &a.length, &a.crc}) {
        *f = GetLe32(d.data() + pos);
        pos += 4;
      }
      extra.push_back(std::move(a));
    }
  }
  // Bytes left over mean the stored length disagrees with what the entries describe.
  if (pos != d.size()) return CorruptAt(path, block, "directory length mismatch");
  *out = std::move(entries);
  *aux = std::move(extra);
  return EngineStatus::Ok();
}

// Zeroing the whole page leaves the entry count at 0 and the reserved fields and unused space at
// zero.
void InitPage(char* page, uint32_t page_size, uint32_t tree_id, uint32_t level) {
  std::memset(page, 0, page_size);
  PutLe32(page + 4, tree_id);
  page[8] = char(level);
}

// Seal only after every entry and the count are written; any later change to the page needs
// sealing again.
void SealPage(char* page, uint32_t page_size) {
  PutLe32(page, Crc32(page + 4, page_size - 4));
}

bool PageChecksumOk(const char* page, uint32_t page_size) {
  return Crc32(page + 4, page_size - 4) == GetLe32(page);
}

}  // namespace inxbld::dbengine::index
