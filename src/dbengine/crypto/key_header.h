// The plain key header at the start of every encrypted file, and the master key it is
// checked against.
//
// Byte layout (integers little-endian):
//   offset  size  field
//        0     8  magic "IXCRYPT\x1a"
//        8     2  format version (1)
//       10     2  cipher (1: AES-256-GCM)
//       12     2  key derivation (1: scrypt, r = 8)
//       14     1  log2 of the scrypt cost N
//       15     1  reserved (0)
//       16     4  scrypt parallelism p
//       20     4  plain bytes per block (4096)
//       24    32  salt of the key derivation (one per table)
//       56    16  file id (random, one per file)
//       72    32  key check: HMAC-SHA-256(master, "key check" | bytes 0..55)
//      104     4  length M of the clear metadata
//      108     4  reserved (0)
//      112     M  clear metadata (a table file: its header without records; else empty)
//    112+M    32  header MAC: HMAC-SHA-256(master, "key header" | bytes 0..111+M)
// Blocks follow at offset 144 + M.
//
// Promises:
//  * Parse accepts only a header of this version whose lengths add up (else
//    kErrorInvalidData naming the file); it needs no key.
//  * MasterKey::Unlock derives the key with the header's own cost and salt and answers
//    kErrorInvalidPassword when the key check differs; Verify then checks the header MAC
//    (kErrorInvalidData when the header was changed).
//  * Neither the password nor the key is ever part of the header.
//
// Thread safety: MasterKey is immutable once made and may be shared between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbengine/crypto/primitives.h"
#include "dbengine/crypto/secret.h"
#include "platform/env.h"

namespace inxbld::dbengine::crypto {

inline constexpr char kMagic[8] = {'I', 'X', 'C', 'R', 'Y', 'P', 'T', '\x1a'};
inline constexpr size_t kFixedHeaderBytes = 112;
inline constexpr size_t kHeaderMacBytes = 32;
inline constexpr size_t kSaltBytes = 32;
inline constexpr size_t kFileIdBytes = 16;
inline constexpr size_t kBlockBytes = 4096;
inline constexpr uint32_t kMaxMetadataBytes = 1u << 20;

// Platform error numbers the encrypted files report (Windows numbering).
inline constexpr uint32_t kErrorInvalidData = 13;       // a header that does not parse
inline constexpr uint32_t kErrorDataAuthentication = platform::kErrorCrc;  // a block or header failed its tag
inline constexpr uint32_t kErrorInvalidPassword = 86;   // the key check does not match

struct KeyHeader {
  KdfParams kdf;
  std::string salt;      // kSaltBytes
  std::string file_id;   // kFileIdBytes
  std::string key_check; // 32 bytes
  std::string metadata;
  uint32_t block_bytes = kBlockBytes;
  std::string raw;       // the header as stored, MAC included
  uint64_t Length() const { return kFixedHeaderBytes + metadata.size() + kHeaderMacBytes; }
};

// True when the file starts with the magic (false also when it cannot be read).
bool StartsWithMagic(platform::File* file);

// Reads and parses the key header of file.
platform::Status ReadKeyHeader(platform::File* file, KeyHeader* out);

class MasterKey {
 public:
  // A new key for a new table: fresh salt, the given cost.
  static platform::Status Create(const std::string& password, const KdfParams& kdf,
                                 std::shared_ptr<const MasterKey>* out);
  // The key of an existing file: derived with the header's cost and salt, checked.
  static platform::Status Unlock(const KeyHeader& header, const std::string& password,
                                 std::shared_ptr<const MasterKey>* out);

  // A new header for a file under this key (fresh file id) carrying metadata.
  KeyHeader NewHeader(const std::string& metadata) const;
  // Whether header belongs to this key (same salt, cost and key check) and is intact.
  // Errors name path: kErrorInvalidPassword (another key), kErrorDataAuthentication.
  platform::Status Verify(const KeyHeader& header, const std::string& path) const;
  // The block key of one file.
  Secret FileKey(const std::string& file_id) const { return DeriveSubkey(key_, "block key", file_id); }

  const KdfParams& kdf() const { return kdf_; }
  const std::string& salt() const { return salt_; }

 private:
  std::string KeyCheck(const std::string& prefix) const;
  Secret key_;
  KdfParams kdf_;
  std::string salt_;
  std::string key_check_;
};

}  // namespace inxbld::dbengine::crypto
