/*
 * Wraps libgcrypt for encrypted tables: the functions that touch the library first run
 * EnsureLibrary, which initialises it at most once per process. DeriveKey turns a password into a
 * 32-byte Secret with scrypt, Mac and DeriveSubkey build HMAC-SHA-256 values and per-purpose keys
 * from it, and BlockCipher keeps one AES-256-GCM handle that SetKey opens and keys. Seal and Open
 * need SetKey to have run first; they reset the handle for every block, so one BlockCipher serves
 * many blocks in turn. Library failures become kErrorNotEnoughMemory carrying the library's
 * message.
 */
#include "dbengine/crypto/primitives.h"

#include <gcrypt.h>

#include <mutex>

#include "platform/env.h"

namespace inxbld::dbengine::crypto {
namespace {

// libgcrypt wants one initialisation per process before first use; a host that did it
// already is left alone.
void EnsureLibrary() {
  static std::once_flag once;
  // call_once makes concurrent first callers wait until one of them has finished initialising, so
  // no thread sees a half-initialised library.
  std::call_once(once, [] {
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
      // The library expects this order: version check, then settings such as disabling secure
      // memory, then marking initialisation finished.
      gcry_check_version(nullptr);
      gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
  });
}

platform::Status LibraryError(const char* what, gcry_error_t e) {
  // Every library failure maps to the same engine error, with the library's text appended, e.g.
  // "Sealing a block: " followed by gcry_strerror's message.
  return platform::Status::Error(platform::kErrorNotEnoughMemory,
                                 std::string(what) + ": " + gcry_strerror(e));
}

}  // namespace

void Wipe(void* p, size_t n) {
  volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
  while (n--) *v++ = 0;
}

void RandomBytes(void* out, size_t n) {
  EnsureLibrary();
  gcry_randomize(out, n, GCRY_STRONG_RANDOM);
}

platform::Status DeriveKey(std::string_view password, std::string_view salt,
                           const KdfParams& params, Secret* out) {
  EnsureLibrary();
  // The cost is checked before any work: log2 N must lie in 10..22 and p in 1..16, so log2 N 9 or
  // p 0 fails with kErrorInvalidParameter.
  if (params.log2_n < kMinLog2N || params.log2_n > kMaxLog2N || params.parallel == 0 ||
      params.parallel > kMaxParallel)
    return platform::Status::Error(platform::kErrorInvalidParameter,
                                   "Key derivation cost out of range (log2 N " +
                                       std::to_string(params.log2_n) + ", p " +
                                       std::to_string(params.parallel) + ").");
  // A leading byte keeps the input non-empty (the empty password is a password too, and the
  // library refuses empty input); every input carries the same prefix, so none collide.
  std::string input;
  input.reserve(password.size() + 1);
  input.push_back('\x01');
  input.append(password);
  // libgcrypt takes N (1 << log2_n, e.g. 32768 for 15) as the sub-algorithm and p as the iteration
  // count; the output fills all 32 bytes of *out.
  gcry_error_t e = gcry_kdf_derive(input.data(), input.size(), GCRY_KDF_SCRYPT,
                                   1ul << params.log2_n, salt.data(), salt.size(),
                                   params.parallel, out->size(), out->data());
  // The local copy holds the password, so it is wiped before either return.
  Wipe(&input);
  if (e) {
    // On failure *out is zeroed, so no partial key is left in the caller's Secret.
    out->Clear();
    return LibraryError("Deriving the table key", e);
  }
  return platform::Status::Ok();
}

std::string Mac(const Secret& key, std::string_view label, std::string_view data) {
  EnsureLibrary();
  gcry_mac_hd_t h = nullptr;
  std::string out(32, '\0');
  size_t len = out.size();
  // The result is HMAC-SHA-256 over label, one zero byte, then data.
  if (gcry_mac_open(&h, GCRY_MAC_HMAC_SHA256, 0, nullptr) == 0) {
    const char zero = 0;
    gcry_mac_setkey(h, key.data(), key.size());
    gcry_mac_write(h, label.data(), label.size());
    gcry_mac_write(h, &zero, 1);  // the label ends here, whatever data follows
    gcry_mac_write(h, data.data(), data.size());
    gcry_mac_read(h, out.data(), &len);
    gcry_mac_close(h);
  }
  return out;
}

Secret DeriveSubkey(const Secret& key, std::string_view label, std::string_view context) {
  // The subkey is the 32-byte MAC of context under key with label; FileKey uses label "block key"
  // and the file id, giving each file its own block key.
  std::string m = Mac(key, label, context);
  Secret s;
  for (size_t i = 0; i < s.size(); ++i) s.data()[i] = uint8_t(m[i]);
  // The MAC string held the subkey bytes, so it is wiped once copied.
  Wipe(&m);
  return s;
}

bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Every byte is XORed and ORed into diff with no early exit, so the time depends only on the
  // length, not on where the strings differ.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

BlockCipher::~BlockCipher() {
  if (handle_) gcry_cipher_close(static_cast<gcry_cipher_hd_t>(handle_));
}

platform::Status BlockCipher::SetKey(const Secret& key) {
  EnsureLibrary();
  // The handle is opened on the first call only; later calls just replace the key on the same
  // handle.
  if (!handle_) {
    gcry_cipher_hd_t h = nullptr;
    gcry_error_t e = gcry_cipher_open(&h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0);
    if (e) return LibraryError("Opening the block cipher", e);
    handle_ = h;
  }
  gcry_error_t e = gcry_cipher_setkey(static_cast<gcry_cipher_hd_t>(handle_), key.data(),
                                      key.size());
  return e ? LibraryError("Setting the block key", e) : platform::Status::Ok();
}

platform::Status BlockCipher::Seal(std::string_view aad, std::string_view plain,
                                   std::string* sealed) {
  auto h = static_cast<gcry_cipher_hd_t>(handle_);
  const size_t at = sealed->size();
  // Bytes are appended after whatever *sealed already holds: nonce, ciphertext, tag; 4096 plain
  // bytes add 4124.
  sealed->resize(at + plain.size() + kSealOverhead);
  char* nonce = sealed->data() + at;
  char* body = nonce + kNonceBytes;
  gcry_create_nonce(nonce, kNonceBytes);
  // Reset drops the state of the previous block; the additional data is authenticated before the
  // single encrypt call, which gcry_cipher_final marks as the last chunk.
  gcry_error_t e = gcry_cipher_reset(h);
  if (!e) e = gcry_cipher_setiv(h, nonce, kNonceBytes);
  if (!e) e = gcry_cipher_authenticate(h, aad.data(), aad.size());
  if (!e) e = gcry_cipher_final(h);
  if (!e) e = gcry_cipher_encrypt(h, body, plain.size(), plain.data(), plain.size());
  if (!e) e = gcry_cipher_gettag(h, body + plain.size(), kTagBytes);
  if (e) {
    // The buffer is cut back to its earlier size, so a failed seal leaves no partial block.
    sealed->resize(at);
    return LibraryError("Sealing a block", e);
  }
  return platform::Status::Ok();
}

bool BlockCipher::Open(std::string_view aad, std::string_view sealed, std::string* plain) {
  plain->clear();
  // Fewer than 28 bytes cannot hold a nonce and a tag.
  if (sealed.size() < kSealOverhead || !handle_) return false;
  auto h = static_cast<gcry_cipher_hd_t>(handle_);
  const size_t n = sealed.size() - kSealOverhead;
  std::string out(n, '\0');
  gcry_error_t e = gcry_cipher_reset(h);
  if (!e) e = gcry_cipher_setiv(h, sealed.data(), kNonceBytes);
  if (!e) e = gcry_cipher_authenticate(h, aad.data(), aad.size());
  if (!e) e = gcry_cipher_final(h);
  // Decryption goes into a local buffer; only after the tag check passes is it moved into *plain.
  if (!e) e = gcry_cipher_decrypt(h, out.data(), n, sealed.data() + kNonceBytes, n);
  if (!e) e = gcry_cipher_checktag(h, sealed.data() + kNonceBytes + n, kTagBytes);
  if (e) {
    Wipe(&out);
    return false;
  }
  *plain = std::move(out);
  return true;
}

}  // namespace inxbld::dbengine::crypto
