/*
 * Maps logical file offsets onto sealed 4096-byte blocks that follow the key header. Create and
 * Open set up the header and the block key through Init. Read goes through ReadOnce and
 * LoadBlocks, which authenticate and decrypt whole blocks. Write, Append and Truncate load the
 * affected blocks, patch them as plain bytes and hand them to StoreBlocks to be sealed again. The
 * one-block cache and scratch_ are shared state: LoadBlocks fills both, every path that changes
 * stored bytes drops the cache, and Read compares scratch_ between attempts.
 */
#include "dbengine/crypto/encrypted_file.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "dbengine/common/byte_coding.h"

namespace inxbld::dbengine::crypto {
namespace {

// Bytes that one full logical block takes on disk: its content plus nonce and tag.
constexpr uint64_t kStoredBlock = kBlockBytes + kSealOverhead;

// Every authentication and size failure in this file uses kErrorDataAuthentication, the one code
// Read retries on.
platform::Status Damaged(const std::string& path, const std::string& why) {
  return platform::Status::Error(kErrorDataAuthentication, "Encrypted file " + path + ": " + why);
}

}  // namespace

platform::Status EncryptedFile::Create(std::unique_ptr<platform::File> inner,
                                       std::shared_ptr<const MasterKey> key,
                                       const std::string& metadata,
                                       std::unique_ptr<EncryptedFile>* out) {
  // The header, with its new random file id, is built before anything is written, so Init derives
  // the block key from the id that ends up on disk.
  KeyHeader header = key->NewHeader(metadata);
  // Truncating first matters: old bytes left past the header would be counted as sealed blocks by
  // Size.
  platform::Status s = inner->Truncate(0);
  if (s.ok()) s = inner->Write(0, header.raw.data(), header.raw.size());
  if (!s.ok()) return s;
  std::unique_ptr<EncryptedFile> f(new EncryptedFile());
  s = f->Init(std::move(inner), std::move(key), std::move(header));
  if (s.ok()) *out = std::move(f);
  return s;
}

platform::Status EncryptedFile::Open(std::unique_ptr<platform::File> inner,
                                     std::shared_ptr<const MasterKey> key,
                                     std::unique_ptr<EncryptedFile>* out) {
  KeyHeader header;
  platform::Status s = ReadKeyHeader(inner.get(), &header);
  // The header must belong to this key and pass its MAC before any block is trusted.
  if (s.ok()) s = key->Verify(header, inner->Path());
  if (!s.ok()) return s;
  std::unique_ptr<EncryptedFile> f(new EncryptedFile());
  s = f->Init(std::move(inner), std::move(key), std::move(header));
  uint64_t size = 0;
  // Size is called only to refuse a file whose stored length cannot be a header plus whole sealed
  // blocks; the value is not kept.
  if (s.ok()) s = f->Size(&size);
  if (s.ok()) *out = std::move(f);
  return s;
}

platform::Status EncryptedFile::Init(std::unique_ptr<platform::File> inner,
                                     std::shared_ptr<const MasterKey> key, KeyHeader header) {
  inner_ = std::move(inner);
  key_ = std::move(key);
  header_ = std::move(header);
  // Each file's blocks are sealed under a key derived from the master key and this file's id, so
  // blocks copied from another file fail to open.
  Secret block_key = key_->FileKey(header_.file_id);
  return cipher_.SetKey(block_key);
}

uint64_t EncryptedFile::StoredOffset(uint64_t block) const {
  // Blocks follow the header with no gaps; for example, block 2 starts at the header length plus
  // 2·kStoredBlock.
  return header_.Length() + block * kStoredBlock;
}

// The file id, the block number and the last flag all enter the additional data. A block moved to
// another place or file, or one left as last after the file was cut, therefore fails
// authentication.
std::string EncryptedFile::Aad(uint64_t block, bool last) const {
  std::string aad = header_.file_id;
  char number[8];
  PutLe64(number, block);
  aad.append(number, 8);
  aad.push_back(last ? 1 : 0);
  return aad;
}

platform::Status EncryptedFile::Size(uint64_t* size) {
  uint64_t stored = 0;
  platform::Status s = inner_->Size(&stored);
  if (!s.ok()) return s;
  const uint64_t h = header_.Length();
  if (stored < h) return Damaged(Path(), "the file is shorter than its key header.");
  // Example: stored = h + 2·kStoredBlock + r. With r = 0 the file holds 8192 logical bytes, and
  // with r above kSealOverhead the last block holds r − kSealOverhead bytes. With r from 1 to
  // kSealOverhead no content can fit, so the tail is reported as cut off.
  const uint64_t full = (stored - h) / kStoredBlock, rest = (stored - h) % kStoredBlock;
  if (rest != 0 && rest <= kSealOverhead)
    return Damaged(Path(), "the last block is cut off (stored size " + std::to_string(stored) + ").");
  *size = full * kBlockBytes + (rest ? rest - kSealOverhead : 0);
  return platform::Status::Ok();
}

platform::Status EncryptedFile::LoadBlocks(uint64_t first, uint64_t last, uint64_t size,
                                           std::string* plain) {
  const uint64_t blocks = BlocksFor(size);
  const uint64_t end = std::min(size, (last + 1) * kBlockBytes);  // logical end of `last`
  // The span covers the full stored blocks from first on, plus the content and seal of last. It is
  // read in one call into scratch_ so that Read can compare what it saw.
  const uint64_t stored_len =
      StoredOffset(last) + (end - last * kBlockBytes) + kSealOverhead - StoredOffset(first);
  std::string& stored = scratch_;
  stored.resize(stored_len);
  size_t got = 0;
  platform::Status s = inner_->Read(StoredOffset(first), stored.size(), stored.data(), &got);
  if (!s.ok()) return s;
  // A short read means the inner file shrank or is still growing; the error is the one Read
  // retries.
  if (got < stored.size())
    return Damaged(Path(), "block " + std::to_string(last) + " is cut off.");
  std::string block;
  size_t at = 0;
  for (uint64_t b = first; b <= last; ++b) {
    // Every block is full except the file's final one, whose content is size − b·4096 bytes.
    const size_t len = size_t(std::min<uint64_t>(kBlockBytes, size - b * kBlockBytes)) +
                       kSealOverhead;
    const std::string_view sealed = std::string_view(stored).substr(at, len);
    const bool last_block = b + 1 == blocks;
    at += len;
    // The cache counts only when the sealed bytes are identical, so any resealing, by this handle
    // or another, forces a fresh decrypt.
    if (cache_.valid && cache_.block == b && cache_.last == last_block && cache_.sealed == sealed) {
      if (plain) plain->append(cache_.plain);
      continue;
    }
    // Dropped before Open, so a failed decrypt never leaves stale plain bytes marked valid.
    cache_.valid = false;
    if (!cipher_.Open(Aad(b, last_block), sealed, &block))
      return Damaged(Path(), "block " + std::to_string(b) +
                                 " failed authentication (damaged, changed or not of this file).");
    if (plain) plain->append(block);
    cache_.block = b;
    cache_.last = last_block;
    cache_.sealed.assign(sealed);
    cache_.plain.swap(block);
    cache_.valid = true;
  }
  return platform::Status::Ok();
}

platform::Status EncryptedFile::StoreBlocks(uint64_t first, const std::string& plain,
                                            uint64_t new_size) {
  const uint64_t blocks = BlocksFor(new_size);
  // The blocks on disk are about to change, so the cached block is dropped first.
  cache_.valid = false;
  std::string sealed;
  // Reserves room for the plain bytes plus one seal per block, with the block count rounded up.
  sealed.reserve(plain.size() + (plain.size() / kBlockBytes + 1) * kSealOverhead);
  for (size_t at = 0; at < plain.size(); at += kBlockBytes) {
    const uint64_t b = first + at / kBlockBytes;
    const size_t len = std::min<size_t>(kBlockBytes, plain.size() - at);
    platform::Status s =
        cipher_.Seal(Aad(b, b + 1 == blocks), std::string_view(plain).substr(at, len), &sealed);
    if (!s.ok()) return s;
  }
  // All touched blocks go out in one write at the stored offset of first.
  return inner_->Write(StoredOffset(first), sealed.data(), sealed.size());
}

platform::Status EncryptedFile::Read(uint64_t offset, size_t n, char* buf, size_t* read) {
  // Another handle, perhaps in another process, may be writing the blocks this read covers:
  // bytes read half old, half new fail authentication, and a growing file can show a cut-off
  // last block for a moment. So a failure is tried again while what is stored keeps changing;
  // stored bytes that fail twice the same way are damage.
  constexpr int kMaxRereads = 64;
  // Holds the stored size and bytes behind the previous failure; when the same snapshot fails
  // again, the stored data is damaged.
  std::string failed_on;
  for (int attempt = 0;; ++attempt) {
    platform::Status s = ReadOnce(offset, n, buf, read);
    // Only authentication failures are retried, at most kMaxRereads times; success and every other
    // error return at once.
    if (s.ok() || s.code() != kErrorDataAuthentication || attempt == kMaxRereads) return s;
    uint64_t stored_size = 0;
    if (!inner_->Size(&stored_size).ok()) return s;
    // When the failure came from Size, ReadOnce had cleared scratch_, so the snapshot is the
    // stored size alone.
    std::string seen = std::to_string(stored_size) + ":" + scratch_;
    if (seen == failed_on) return s;
    failed_on.swap(seen);
    std::this_thread::yield();
  }
}

platform::Status EncryptedFile::ReadOnce(uint64_t offset, size_t n, char* buf, size_t* read) {
  *read = 0;
  // Cleared so that the snapshot Read takes after a failure reflects only this attempt.
  scratch_.clear();
  uint64_t size = 0;
  platform::Status s = Size(&size);
  // Reading nothing, or at or past the logical end, succeeds with *read = 0.
  if (!s.ok() || n == 0 || offset >= size) return s;
  const uint64_t end = std::min<uint64_t>(size, offset + n);
  // Example: offset 4000, n 200 and size 10000 give end 4200, first 0 and last 1, so the read
  // spans two blocks and goes through plain.
  const uint64_t first = offset / kBlockBytes, last = (end - 1) / kBlockBytes;
  const char* from = nullptr;
  std::string plain;
  if (first == last) {  // the common case: straight from the block kept in memory
    s = LoadBlocks(first, last, size, nullptr);
    // LoadBlocks with a null plain leaves the block in cache_.plain, both on a hit and after
    // decrypting.
    from = cache_.plain.data();
  } else {
    s = LoadBlocks(first, last, size, &plain);
    from = plain.data();
  }
  if (!s.ok()) return s;
  std::memcpy(buf, from + (offset - first * kBlockBytes), size_t(end - offset));
  *read = size_t(end - offset);
  return platform::Status::Ok();
}

platform::Status EncryptedFile::Write(uint64_t offset, const char* data, size_t n) {
  if (n == 0) return platform::Status::Ok();
  uint64_t size = 0;
  platform::Status s = Size(&size);
  if (!s.ok()) return s;
  const uint64_t end = offset + n;
  const uint64_t new_size = std::max(size, end);
  const uint64_t old_blocks = BlocksFor(size), new_blocks = BlocksFor(new_size);
  // Example: size 5000 (two blocks) and 10 bytes written at 9000 give a new size of 9010 and three
  // blocks; first = min(9000, 5000)/4096 = 1 and last = 9009/4096 = 2.
  uint64_t first = std::min(offset, size) / kBlockBytes;
  // A grown file's old last block is sealed again as an inner block.
  if (new_blocks > old_blocks && old_blocks > 0) first = std::min(first, old_blocks - 1);
  const uint64_t last = (end - 1) / kBlockBytes;
  std::string plain;
  // Only an empty file has no block to load. Otherwise the old blocks from first on are merged in,
  // so untouched bytes survive the resealing.
  if (first < old_blocks) {
    // In the example, the 904 plain bytes of block 1 are loaded and zero-padded to 9010 − 4096 =
    // 4914 bytes. The data is copied in at 4904, then blocks 1 and 2 are sealed, block 2 as last.
    s = LoadBlocks(first, std::min(last, old_blocks - 1), size, &plain);
    if (!s.ok()) return s;
  }
  const uint64_t region_end = std::min(new_size, (last + 1) * kBlockBytes);
  plain.resize(size_t(region_end - first * kBlockBytes), '\0');
  std::memcpy(plain.data() + (offset - first * kBlockBytes), data, n);
  return StoreBlocks(first, plain, new_size);
}

platform::Status EncryptedFile::Append(const char* data, size_t n) {
  uint64_t size = 0;
  platform::Status s = Size(&size);
  // Writing at the logical end sends the growth through Write, which seals the old last block
  // again as an inner one.
  return s.ok() ? Write(size, data, n) : s;
}

platform::Status EncryptedFile::Truncate(uint64_t new_size) {
  uint64_t size = 0;
  platform::Status s = Size(&size);
  if (!s.ok() || new_size == size) return s;
  if (new_size > size) {
    // Growth goes through Write in zero-filled chunks of at most 1 MiB.
    const std::string zeros(size_t(std::min<uint64_t>(new_size - size, 1u << 20)), '\0');
    for (uint64_t at = size; s.ok() && at < new_size; at += zeros.size())
      s = Write(at, zeros.data(), size_t(std::min<uint64_t>(zeros.size(), new_size - at)));
    return s;
  }
  const uint64_t blocks = BlocksFor(new_size);
  cache_.valid = false;
  // Cutting to zero leaves only the key header.
  if (blocks == 0) return inner_->Truncate(header_.Length());
  const uint64_t last = blocks - 1;
  std::string plain;
  // Example: cutting 10000 bytes to 5000 loads block 1 as an inner block and shortens it to 904
  // bytes. The inner file is truncated at the block's stored start, and the block is sealed again
  // as last.
  s = LoadBlocks(last, last, size, &plain);
  if (!s.ok()) return s;
  plain.resize(size_t(new_size - last * kBlockBytes));
  s = inner_->Truncate(StoredOffset(last));
  return s.ok() ? StoreBlocks(last, plain, new_size) : s;
}

}  // namespace inxbld::dbengine::crypto
