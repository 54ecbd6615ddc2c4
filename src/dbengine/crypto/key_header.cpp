/*
 * Lays out, parses and authenticates the plain key header that starts each encrypted file.
 * MasterKey::Create and Unlock derive the key from a password and salt and compute a key check
 * over the fixed prefix. NewHeader builds a header with a fresh file id and a trailing MAC.
 * ReadKeyHeader only parses and range-checks the bytes; MasterKey::Verify then confirms that they
 * belong to the key and are unaltered.
 */
#include "dbengine/crypto/key_header.h"

#include <cstring>

#include "dbengine/common/byte_coding.h"

namespace inxbld::dbengine::crypto {
namespace {

constexpr size_t kCheckedPrefix = 56;  // magic through salt: what the key check covers

// Bytes 0..55 for a cost and salt.
std::string CheckedPrefix(const KdfParams& kdf, const std::string& salt) {
  // Layout: the magic at 0, three 16-bit fields that must read 1 at 8, 10 and 12, the cost
  // exponent at 14 and a zero byte at 15. Parallelism sits at 16, the block size at 20 and the
  // salt from 24.
  std::string p(kCheckedPrefix, '\0');
  std::memcpy(p.data(), kMagic, sizeof kMagic);
  PutLe16(&p, 8, 1);
  PutLe16(&p, 10, 1);
  PutLe16(&p, 12, 1);
  p[14] = char(kdf.log2_n);
  PutLe32(&p, 16, kdf.parallel);
  PutLe32(&p, 20, uint32_t(kBlockBytes));
  std::memcpy(p.data() + 24, salt.data(), kSaltBytes);
  return p;
}

platform::Status Invalid(const std::string& path, const std::string& why) {
  return platform::Status::Error(kErrorInvalidData,
                                 "Encrypted file " + path + ": the key header " + why + ".");
}

}  // namespace

// A failed or short read counts as no magic rather than as an error.
bool StartsWithMagic(platform::File* file) {
  char magic[sizeof kMagic];
  size_t got = 0;
  return file->Read(0, sizeof magic, magic, &got).ok() && got == sizeof magic &&
         std::memcmp(magic, kMagic, sizeof magic) == 0;
}

platform::Status ReadKeyHeader(platform::File* file, KeyHeader* out) {
  std::string fixed(kFixedHeaderBytes, '\0');
  size_t got = 0;
  platform::Status s = file->Read(0, fixed.size(), fixed.data(), &got);
  if (!s.ok()) return s;
  if (got < fixed.size() || std::memcmp(fixed.data(), kMagic, sizeof kMagic) != 0)
    return Invalid(file->Path(), "is missing or truncated");
  if (GetLe16(fixed, 8) != 1 || GetLe16(fixed, 10) != 1 || GetLe16(fixed, 12) != 1)
    return Invalid(file->Path(), "is of an unknown version, cipher or key derivation");
  KeyHeader h;
  h.kdf.log2_n = uint8_t(fixed[14]);
  h.kdf.parallel = GetLe32(fixed, 16);
  h.block_bytes = GetLe32(fixed, 20);
  // The metadata length at 104 is range-checked, together with the zero field at 108, before it
  // sizes the second read.
  const uint32_t m = GetLe32(fixed, 104);
  if (h.block_bytes != kBlockBytes || m > kMaxMetadataBytes || fixed[15] != 0 ||
      GetLe32(fixed, 108) != 0 || h.kdf.log2_n < kMinLog2N || h.kdf.log2_n > kMaxLog2N ||
      h.kdf.parallel == 0 || h.kdf.parallel > kMaxParallel)
    return Invalid(file->Path(), "holds values out of range");
  h.raw.assign(kFixedHeaderBytes + m + kHeaderMacBytes, '\0');
  // Rereads from offset 0 the fixed part, the metadata and the trailing MAC into raw, which Verify
  // authenticates.
  s = file->Read(0, h.raw.size(), h.raw.data(), &got);
  if (!s.ok()) return s;
  if (got < h.raw.size()) return Invalid(file->Path(), "is truncated");
  h.salt = h.raw.substr(24, kSaltBytes);
  h.file_id = h.raw.substr(56, kFileIdBytes);
  // The key check is the 32 bytes that end where the metadata length begins.
  h.key_check = h.raw.substr(72, 32);
  h.metadata = h.raw.substr(kFixedHeaderBytes, m);
  *out = std::move(h);
  return platform::Status::Ok();
}

std::string MasterKey::KeyCheck(const std::string& prefix) const {
  // The label keeps this MAC apart from the header MAC, which uses the same key.
  return Mac(key_, "key check", prefix);
}

platform::Status MasterKey::Create(const std::string& password, const KdfParams& kdf,
                                   std::shared_ptr<const MasterKey>* out) {
  auto k = std::make_shared<MasterKey>();
  k->kdf_ = kdf;
  k->salt_.assign(kSaltBytes, '\0');
  // The salt is drawn once per master key, and every header this key creates carries the same
  // salt.
  RandomBytes(k->salt_.data(), k->salt_.size());
  platform::Status s = DeriveKey(password, k->salt_, kdf, &k->key_);
  if (!s.ok()) return s;
  k->key_check_ = k->KeyCheck(CheckedPrefix(kdf, k->salt_));
  *out = std::move(k);
  return platform::Status::Ok();
}

platform::Status MasterKey::Unlock(const KeyHeader& header, const std::string& password,
                                   std::shared_ptr<const MasterKey>* out) {
  auto k = std::make_shared<MasterKey>();
  k->kdf_ = header.kdf;
  k->salt_ = header.salt;
  platform::Status s = DeriveKey(password, k->salt_, k->kdf_, &k->key_);
  if (!s.ok()) return s;
  k->key_check_ = k->KeyCheck(CheckedPrefix(k->kdf_, k->salt_));
  // A wrong password derives a different key and therefore a different check.
  if (!SameBytes(k->key_check_, header.key_check))
    return platform::Status::Error(kErrorInvalidPassword, "The password is not valid.");
  *out = std::move(k);
  return platform::Status::Ok();
}

KeyHeader MasterKey::NewHeader(const std::string& metadata) const {
  KeyHeader h;
  h.kdf = kdf_;
  h.salt = salt_;
  h.key_check = key_check_;
  h.metadata = metadata;
  h.file_id.assign(kFileIdBytes, '\0');
  // Each header's random id gives its file its own block key.
  RandomBytes(h.file_id.data(), h.file_id.size());
  std::string raw = CheckedPrefix(kdf_, salt_);
  raw += h.file_id;
  raw += key_check_;
  // Zero-pads to the fixed size, which leaves the field at 108 zero, as ReadKeyHeader demands.
  raw.resize(kFixedHeaderBytes, '\0');
  PutLe32(&raw, 104, uint32_t(metadata.size()));
  raw += metadata;
  // The MAC covers every byte before it, metadata included.
  raw += Mac(key_, "key header", raw);
  h.raw = std::move(raw);
  return h;
}

platform::Status MasterKey::Verify(const KeyHeader& header, const std::string& path) const {
  // Checked first, so that a file of another key gets the password error rather than an
  // authentication failure.
  if (header.salt != salt_ || header.kdf.log2_n != kdf_.log2_n ||
      header.kdf.parallel != kdf_.parallel || !SameBytes(header.key_check, key_check_))
    return platform::Status::Error(kErrorInvalidPassword,
                                   "Encrypted file " + path +
                                       " is not encrypted with this table's key.");
  // raw is the whole header as read, so its last kHeaderMacBytes bytes are the MAC over everything
  // before them.
  const size_t body = header.raw.size() - kHeaderMacBytes;
  if (!SameBytes(Mac(key_, "key header", std::string_view(header.raw).substr(0, body)),
                 std::string_view(header.raw).substr(body)))
    return platform::Status::Error(kErrorDataAuthentication,
                                   "Encrypted file " + path +
                                       ": the key header failed authentication (damaged or "
                                       "changed).");
  return platform::Status::Ok();
}

}  // namespace inxbld::dbengine::crypto
