// The cryptographic primitives of encrypted tables, all from libgcrypt: random bytes, the
// password key derivation (scrypt), HMAC-SHA-256 and AES-256-GCM sealing of one block.
//
// Promises:
//  * Seal never reuses a nonce knowingly: each call draws 12 fresh random bytes.
//  * Open returns false, and leaves *plain empty, when the tag does not verify for the key,
//    nonce, additional data and ciphertext; it never hands out unauthenticated bytes.
//  * Failures of the library itself are reported as platform::Status (kErrorNotEnoughMemory
//    or kErrorInvalidParameter), never as a crash.
//
// Thread safety: the free functions may be called from any thread; a BlockCipher is used by
// one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbengine/crypto/secret.h"
#include "platform/status.h"

namespace inxbld::dbengine::crypto {

inline constexpr size_t kNonceBytes = 12;
inline constexpr size_t kTagBytes = 16;
inline constexpr size_t kSealOverhead = kNonceBytes + kTagBytes;

// Cost of the password key derivation: scrypt with N = 2^log2_n, r = 8, p = parallel.
struct KdfParams {
  uint8_t log2_n = 15;
  uint32_t parallel = 1;
};
inline constexpr uint8_t kMinLog2N = 10;  // lowest cost accepted anywhere (tests)
inline constexpr uint8_t kMaxLog2N = 22;  // highest cost a file may ask for (4 GiB of work)
inline constexpr uint32_t kMaxParallel = 16;

// Fills n bytes with strong random bytes.
void RandomBytes(void* out, size_t n);

// Derives the 32-byte master key from password and salt. Errors: kErrorInvalidParameter for
// parameters outside the limits above, kErrorNotEnoughMemory when the derivation fails.
platform::Status DeriveKey(std::string_view password, std::string_view salt,
                           const KdfParams& params, Secret* out);

// HMAC-SHA-256 of label followed by data, keyed with key: 32 bytes.
std::string Mac(const Secret& key, std::string_view label, std::string_view data);
// A subkey of key for one purpose (label) and one object (context).
Secret DeriveSubkey(const Secret& key, std::string_view label, std::string_view context);

// Constant-time comparison of two equally long byte strings (false when lengths differ).
bool SameBytes(std::string_view a, std::string_view b);

// AES-256-GCM with one key.
class BlockCipher {
 public:
  BlockCipher() = default;
  ~BlockCipher();
  BlockCipher(const BlockCipher&) = delete;
  BlockCipher& operator=(const BlockCipher&) = delete;

  platform::Status SetKey(const Secret& key);
  // Appends nonce | ciphertext | tag (plain.size() + kSealOverhead bytes) to *sealed.
  platform::Status Seal(std::string_view aad, std::string_view plain, std::string* sealed);
  // Authenticates and decrypts nonce | ciphertext | tag into *plain.
  bool Open(std::string_view aad, std::string_view sealed, std::string* plain);

 private:
  void* handle_ = nullptr;  // gcry_cipher_hd_t
};

}  // namespace inxbld::dbengine::crypto
