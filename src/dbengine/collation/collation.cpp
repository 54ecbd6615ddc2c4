// Collation table file (Ansi.chr), all integers little-endian:
//
//   offset  size  field
//   0       8     magic "INXCOLL\0"
//   8       2     format version, 1
//   10      2     reserved, 0
//   12      32    table name, ASCII, NUL-padded
//   44      256   weight of byte value 0, 1, ..., 255 (a permutation of 0..255)
//   300     4     CRC-32 of bytes 0..299
//   304           end of file (exactly 304 bytes)
#include "dbengine/collation/collation.h"

#include <algorithm>
#include <cstring>

#include "dbengine/collation/crc32.h"
#include "dbengine/common/byte_coding.h"

namespace inxbld::dbengine::collation {
namespace {

constexpr char kMagic[8] = {'I', 'N', 'X', 'C', 'O', 'L', 'L', '\0'};
constexpr uint16_t kVersion = 1;
constexpr size_t kNameOffset = 12, kNameSize = 32, kWeightsOffset = 44, kCrcOffset = 300;
constexpr size_t kFileSize = 304;

EngineStatus Corrupt(const std::string& file, const std::string& what) {
  return EngineStatus::Error(code::kCorruptFile,
                             "Collation table " + file + " is not usable: " + what + ".");
}

}  // namespace

EngineStatus Collation::Load(const std::string& file_name, std::string_view bytes,
                             std::shared_ptr<const Collation>* out) {
  if (bytes.size() != kFileSize)
    return Corrupt(file_name, "size " + std::to_string(bytes.size()) + " instead of " +
                                  std::to_string(kFileSize));
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return Corrupt(file_name, "not a collation table");
  const uint16_t version = GetLe16(bytes.data() + 8);
  if (version != kVersion)
    return Corrupt(file_name, "unknown format version " + std::to_string(version));
  if (kChecksumsEnforced && Crc32(bytes.data(), kCrcOffset) != GetLe32(bytes.data() + kCrcOffset))
    return Corrupt(file_name, "checksum mismatch");
  std::shared_ptr<Collation> c(new Collation());
  std::array<bool, 256> seen{};
  for (int i = 0; i < 256; ++i) {
    const uint8_t w = uint8_t(bytes[kWeightsOffset + i]);
    if (seen[w]) return Corrupt(file_name, "weight " + std::to_string(w) + " used twice");
    seen[w] = true;
    c->weight_[i] = w;
    c->byte_[w] = uint8_t(i);
  }
  const char* name = bytes.data() + kNameOffset;
  c->name_.assign(name, strnlen(name, kNameSize));
  *out = std::move(c);
  return EngineStatus::Ok();
}

std::shared_ptr<const Collation> Collation::Binary() {
  static const std::shared_ptr<const Collation> binary = [] {
    std::shared_ptr<Collation> c(new Collation());
    c->name_ = "BINARY";
    for (int i = 0; i < 256; ++i) c->weight_[i] = c->byte_[i] = uint8_t(i);
    return c;
  }();
  return binary;
}

std::string Collation::Encode(const std::string& name, const std::array<uint8_t, 256>& weights) {
  std::string out(kFileSize, '\0');
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  PutLe16(out.data() + 8, kVersion);
  std::memcpy(out.data() + kNameOffset, name.data(), std::min(name.size(), kNameSize));
  std::memcpy(out.data() + kWeightsOffset, weights.data(), 256);
  const uint32_t crc = Crc32(out.data(), kCrcOffset);
  PutLe32(out.data() + kCrcOffset, crc);
  return out;
}

int Collation::Compare(std::string_view a, std::string_view b) const {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t wa = weight_[i < a.size() ? uint8_t(a[i]) : uint8_t(' ')];
    const uint8_t wb = weight_[i < b.size() ? uint8_t(b[i]) : uint8_t(' ')];
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  return 0;
}

void Collation::WriteKey(std::string_view text, size_t width, char* out) const {
  const size_t n = std::min(text.size(), width);
  for (size_t i = 0; i < n; ++i) out[i] = char(weight_[uint8_t(text[i])]);
  if (n < width) std::memset(out + n, weight_[uint8_t(' ')], width - n);
}

}  // namespace inxbld::dbengine::collation
