// Password B, step by step (the steps are fixed; the key material is ours):
//   1. K and D: 128 characters each, eight pieces of 16 joined in a fixed order; four pieces
//      of each are written into the builder, four are set once at process start.
//   2. Blowfish keyed with SHA-1(K) (20 bytes).
//   3. Chaining vector: eight 0xFF bytes encrypted once as one block.
//   4. D encrypted in CFB mode with 8-bit feedback (128 bytes out).
//   5. Base64 (172 characters); 6. Base64 again (232 characters).
//   7. The 20 characters at positions 70 to 89 (from 1).
// Every buffer that held key material, a digest, a vector, cipher output or a password is
// overwritten with 0xFF before it is released; libgcrypt wipes its key schedules on close.
#include "db/table_password.h"

#include <gcrypt.h>

#include <array>
#include <cstring>
#include <mutex>

#include "db/ads_table.h"
#include "util/text.h"

namespace inxbld::db {
namespace {

void InitGcrypt() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
      gcry_check_version(nullptr);
      gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
  });
}

template <size_t N>
void WipeBytes(std::array<unsigned char, N>* bytes) {
  std::memset(bytes->data(), 0xFF, N);
}

// Overwrites and empties a byte buffer kept in a string, also when the code using it raises.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string* text) : text_(text) {}
  ~WipeOnExit() { WipeText(text_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string* text_;
};

// The pieces assigned once at process start.
struct StartPieces {
  const char* key[4];
  const char* data[4];
};
const StartPieces& PiecesSetAtStart() {
  static const StartPieces pieces = {
      {"NW6CREIA90EVHOHA", "A5EUFZF1MI81CQ30", "3OFFSFJLMVGEG21F", "T1H0GX1PHVB9DVJN"},
      {"QMFE5YHHKXQ9VIOF", "46CAJ5PZA2FWSLFP", "GOTJL59E0MQJFJD7", "ALTV1DSHJK8SKYV7"}};
  return pieces;
}
// Touched during static initialisation, so the pieces exist from process start.
[[maybe_unused]] const StartPieces& kTouchPieces = PiecesSetAtStart();

std::string KeyText() {
  const StartPieces& start = PiecesSetAtStart();
  std::string text;
  text.reserve(128);
  text += "SWS743HBWNUHDADG";
  text += start.key[0];
  text += "M0N8H6BDZSVQ9KAG";
  text += start.key[1];
  text += "P0Y7XQ4X5WEFG83L";
  text += start.key[2];
  text += "6AYH90P6FLIOG12A";
  text += start.key[3];
  return text;
}

std::string DataText() {
  const StartPieces& start = PiecesSetAtStart();
  std::string text;
  text.reserve(128);
  text += start.data[0];
  text += "S5XNBCU7661HXMRX";
  text += start.data[1];
  text += "U1GK6A48MG3FR0WN";
  text += start.data[2];
  text += "IS6EFEIGQM3CX6AH";
  text += start.data[3];
  text += "64E1OGP9FYJZIUCK";
  return text;
}

// The seed of password A: six pieces joined in a fixed order (29 characters).
std::string SeedText() {
  std::string seed;
  seed.reserve(29);
  seed += "Z0LYH";
  seed += "157CL";
  seed += "I59T7";
  seed += "Q8GGQ";
  seed += "GGRGQ";
  seed += "3Y2B";
  return seed;
}

std::string Base64(const unsigned char* data, size_t n) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    const uint32_t b0 = data[i];
    const uint32_t b1 = i + 1 < n ? data[i + 1] : 0;
    const uint32_t b2 = i + 2 < n ? data[i + 2] : 0;
    const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < n ? kAlphabet[v & 63] : '=';
  }
  return out;
}

// A fixed code generator of ours: SHA-256 of the seed, its first 16 bytes as letters and digits
// of a 32-character alphabet without look-alikes (0/O, 1/I).
std::string CodeFromSeed(const std::string& seed) {
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  InitGcrypt();
  std::array<unsigned char, 32> digest;
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), seed.data(), seed.size());
  std::string code;
  for (size_t i = 0; i < 16; ++i) code += kAlphabet[digest[i] & 31];
  WipeBytes(&digest);
  return code;
}

}  // namespace

void WipeText(std::string* text) {
  if (!text->empty()) std::memset(text->data(), 0xFF, text->size());
  text->clear();
}

std::string PasswordA() {
  std::string seed = SeedText();
  WipeOnExit wipe_seed(&seed);
  return CodeFromSeed(seed);
}

std::string PasswordBFrom(const std::string& key_text, const std::string& data_text) {
  InitGcrypt();
  std::array<unsigned char, 20> digest;
  std::array<unsigned char, 8> vector;
  std::string output(data_text.size(), '\0');
  std::string first, second, password;
  WipeOnExit wipe_output(&output), wipe_first(&first), wipe_second(&second);
  gcry_cipher_hd_t block = nullptr, stream = nullptr;
  bool ok = true;
  // 2. The key: SHA-1 of the key text.
  gcry_md_hash_buffer(GCRY_MD_SHA1, digest.data(), key_text.data(), key_text.size());
  // 3. The chaining vector: eight 0xFF bytes, encrypted once.
  vector.fill(0xFF);
  ok = gcry_cipher_open(&block, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0) == 0 &&
       gcry_cipher_setkey(block, digest.data(), digest.size()) == 0 &&
       gcry_cipher_encrypt(block, vector.data(), vector.size(), nullptr, 0) == 0;
  // 4. CFB with 8-bit feedback over the data text.
  ok = ok && gcry_cipher_open(&stream, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_CFB8, 0) == 0 &&
       gcry_cipher_setkey(stream, digest.data(), digest.size()) == 0 &&
       gcry_cipher_setiv(stream, vector.data(), vector.size()) == 0 &&
       gcry_cipher_encrypt(stream, output.data(), output.size(), data_text.data(),
                           data_text.size()) == 0;
  if (block) gcry_cipher_close(block);
  if (stream) gcry_cipher_close(stream);
  WipeBytes(&digest);
  WipeBytes(&vector);
  if (!ok) return {};
  // 5., 6. Base64 twice; 7. positions 70 to 89.
  first = Base64(reinterpret_cast<const unsigned char*>(output.data()), output.size());
  second = Base64(reinterpret_cast<const unsigned char*>(first.data()), first.size());
  if (second.size() < 89) return {};
  password = second.substr(69, 20);
  return password;
}

std::string PasswordB() {
  std::string key = KeyText(), data = DataText();
  WipeOnExit wipe_key(&key), wipe_data(&data);
  return PasswordBFrom(key, data);
}

std::string TEST_PasswordBKeyText() { return KeyText(); }
std::string TEST_PasswordBDataText() { return DataText(); }

std::string TablePassword(const std::string& table_name) {
  const std::string upper = util::UpperAscii(table_name);
  if (upper.rfind(util::UpperAscii(kFirstPasswordPrefix), 0) == 0) return PasswordA();
  if (upper.rfind(util::UpperAscii(kSecondPasswordPrefix), 0) == 0) return PasswordB();
  return {};
}

void EnableTableEncryption(TAdsTable& table) {
  std::string password = TablePassword(table.TableName());
  WipeOnExit wipe(&password);
  table.EnableEncryption(password);
}

void DisableTableEncryption(TAdsExtendedTable& table) { table.DisableEncryption(); }

}  // namespace inxbld::db
