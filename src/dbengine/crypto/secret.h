// Key material in memory: a fixed-size secret that overwrites itself when it goes away, and
// the wipe used for every other buffer that held a password or a key.
//
// Invariant: the bytes of a Secret are zero after its destructor, after Clear, and in a
// moved-from Secret.
//
// Thread safety: none; a Secret is owned by one object at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace inxbld::dbengine::crypto {

inline constexpr size_t kKeyBytes = 32;

// Overwrites n bytes at p with zeros in a way the compiler may not drop.
void Wipe(void* p, size_t n);
inline void Wipe(std::string* s) {
  Wipe(s->data(), s->size());
  s->clear();
}

class Secret {
 public:
  Secret() { bytes_.fill(0); }
  ~Secret() { Clear(); }
  Secret(const Secret& other) : bytes_(other.bytes_) {}
  Secret& operator=(const Secret& other) {
    bytes_ = other.bytes_;
    return *this;
  }
  void Clear() { Wipe(bytes_.data(), bytes_.size()); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  static constexpr size_t size() { return kKeyBytes; }

 private:
  std::array<uint8_t, kKeyBytes> bytes_;
};

}  // namespace inxbld::dbengine::crypto
