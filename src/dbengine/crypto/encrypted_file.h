// A platform::File whose bytes are kept encrypted in another File: the plain key header
// (key_header.h), then the logical content in blocks of 4096 bytes, each stored sealed as
//   nonce (12) | ciphertext (as long as the block) | tag (16)
// with AES-256-GCM under the file's own block key (derived from the master key and the file
// id). The additional data of block i is file id | i (8 bytes, little-endian) | 1 if the
// block is the last one, else 0. Every block but the last holds 4096 bytes, so the logical
// size follows from the stored size.
//
// Promises:
//  * Read returns only bytes whose block authenticated; a damaged, swapped, replayed-from-
//    another-file or cut-off block is kErrorDataAuthentication naming the file and block.
//    A block another handle is rewriting at that moment is read again until what is stored
//    stops changing, so shared readers never mistake a write in progress for damage.
//  * Every Write re-seals each block it touches with a fresh random nonce, so writing the
//    same bytes twice stores different ciphertext. Writing past the end fills the gap with
//    zeros; the old last block is re-sealed as no longer last.
//  * Size() and Truncate() work in logical bytes; LockRange and UnlockRange go to the inner
//    file unchanged (they lock offsets far beyond any data).
//  * Nothing plain reaches the inner file except the key header.
//
// Not promised: a write that is cut off part way (power failure) leaves blocks that fail
// authentication rather than old or new data; an older copy of the whole file, or of one
// block at the same place in the same file, is not told from the current one.
//
// Thread safety: none; one thread at a time, like any File.
#pragma once

#include <memory>
#include <string>

#include "dbengine/crypto/key_header.h"
#include "dbengine/crypto/primitives.h"
#include "platform/env.h"

namespace inxbld::dbengine::crypto {

class EncryptedFile : public platform::File {
 public:
  // Makes inner (open for writing) a new, empty encrypted file under key: whatever it held
  // is discarded and a fresh key header (new file id) carrying metadata is written.
  static platform::Status Create(std::unique_ptr<platform::File> inner,
                                 std::shared_ptr<const MasterKey> key,
                                 const std::string& metadata, std::unique_ptr<EncryptedFile>* out);
  // Opens an existing encrypted file: the header must belong to key and be intact
  // (kErrorInvalidPassword / kErrorDataAuthentication), the stored size must add up
  // (kErrorInvalidData).
  static platform::Status Open(std::unique_ptr<platform::File> inner,
                               std::shared_ptr<const MasterKey> key,
                               std::unique_ptr<EncryptedFile>* out);

  ~EncryptedFile() override { Wipe(&cache_.plain); }

  const KeyHeader& Header() const { return header_; }

  platform::Status Read(uint64_t offset, size_t n, char* buf, size_t* read) override;
  platform::Status Write(uint64_t offset, const char* data, size_t n) override;
  platform::Status Append(const char* data, size_t n) override;
  platform::Status Sync() override { return inner_->Sync(); }
  platform::Status Size(uint64_t* size) override;
  platform::Status Truncate(uint64_t size) override;
  const std::string& Path() const override { return inner_->Path(); }
  platform::Status LockRange(uint64_t offset, uint64_t length, bool wait) override {
    return inner_->LockRange(offset, length, wait);
  }
  platform::Status UnlockRange(uint64_t offset, uint64_t length) override {
    return inner_->UnlockRange(offset, length);
  }

 private:
  EncryptedFile() = default;
  platform::Status Init(std::unique_ptr<platform::File> inner,
                        std::shared_ptr<const MasterKey> key, KeyHeader header);
  uint64_t StoredOffset(uint64_t block) const;
  std::string Aad(uint64_t block, bool last) const;
  // Authenticates and decrypts blocks first..last of a file of logical size `size`,
  // appending their plain bytes to *plain. plain null: one block, left in cache_ only.
  // One attempt of Read (which retries while another writer changes the blocks).
  platform::Status ReadOnce(uint64_t offset, size_t n, char* buf, size_t* read);
  platform::Status LoadBlocks(uint64_t first, uint64_t last, uint64_t size, std::string* plain);
  // Seals plain (the bytes of blocks from `first` on) into consecutive blocks and writes
  // them; the block that ends at new_size is sealed as the last.
  platform::Status StoreBlocks(uint64_t first, const std::string& plain, uint64_t new_size);

  std::unique_ptr<platform::File> inner_;
  std::shared_ptr<const MasterKey> key_;
  KeyHeader header_;
  BlockCipher cipher_;
  // The block read last, kept with its stored bytes: when a later read finds exactly those
  // bytes at the same place (the same sealed block), it is not decrypted again. Record by
  // record reads hit it; a write through this file, or by anyone else, changes the stored
  // bytes (fresh nonce) and so misses it.
  struct Cache {
    bool valid = false;
    uint64_t block = 0;
    bool last = false;
    std::string sealed, plain;
  } cache_;
  std::string scratch_;  // stored bytes being read
};

// The number of blocks that hold size logical bytes.
inline uint64_t BlocksFor(uint64_t size) { return (size + kBlockBytes - 1) / kBlockBytes; }

// A File that forwards to another it does not own, so that an encrypted view can be laid
// over a handle its owner keeps open. target must outlive it.
class FileRef : public platform::File {
 public:
  explicit FileRef(platform::File* target) : t_(target) {}
  platform::Status Read(uint64_t o, size_t n, char* b, size_t* r) override { return t_->Read(o, n, b, r); }
  platform::Status Write(uint64_t o, const char* d, size_t n) override { return t_->Write(o, d, n); }
  platform::Status Append(const char* d, size_t n) override { return t_->Append(d, n); }
  platform::Status Sync() override { return t_->Sync(); }
  platform::Status Size(uint64_t* s) override { return t_->Size(s); }
  platform::Status Truncate(uint64_t s) override { return t_->Truncate(s); }
  const std::string& Path() const override { return t_->Path(); }
  platform::Status LockRange(uint64_t o, uint64_t l, bool w) override { return t_->LockRange(o, l, w); }
  platform::Status UnlockRange(uint64_t o, uint64_t l) override { return t_->UnlockRange(o, l); }

 private:
  platform::File* t_;
};

}  // namespace inxbld::dbengine::crypto
