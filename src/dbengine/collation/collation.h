// The sort order of character keys: one weight per byte value, loaded from the collation table
// file the engine ships (Ansi.chr; its byte layout is at the top of collation.cpp and in
// docs/dbengine-index-format.md).
//
// CMake target: inxbld_dbengine_collation (static, position-independent).
//
// Invariants: the 256 weights are a permutation of 0..255, so two texts get equal weight
// strings exactly when they are equal, and a weight string can be turned back into its text
// (Unweigh). Letter case is NOT folded by the collation; UPPER and LOWER in expressions fold
// ASCII letters only. A Collation is immutable once loaded: thread-safe to share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dbengine/common/engine_status.h"

namespace inxbld::dbengine::collation {

class Collation {
 public:
  // Parses the bytes of a collation table file. file_name only names the file in errors.
  // On success *out holds the collation; on a bad magic, version, size, checksum or a weight
  // table that is not a permutation: engine error 5050 naming the file, *out unchanged.
  static EngineStatus Load(const std::string& file_name, std::string_view bytes,
                           std::shared_ptr<const Collation>* out);

  // The plain byte order (weight == byte). For tests and tools that need no table file.
  static std::shared_ptr<const Collation> Binary();

  // Serialises a weight table in the file format (used to produce Ansi.chr and in tests).
  // Precondition: weights is a permutation of 0..255.
  static std::string Encode(const std::string& name, const std::array<uint8_t, 256>& weights);

  const std::string& Name() const { return name_; }
  uint8_t Weight(uint8_t byte) const { return weight_[byte]; }
  uint8_t Unweigh(uint8_t weight) const { return byte_[weight]; }

  // <0, 0, >0 as a sorts before, with, after b; the shorter text is compared as if padded
  // with blanks (trailing blanks never matter).
  int Compare(std::string_view a, std::string_view b) const;

  // Writes width bytes at out: the weights of text's first width bytes, then the weight of
  // the blank up to width.
  void WriteKey(std::string_view text, size_t width, char* out) const;

 private:
  Collation() = default;
  std::string name_;
  std::array<uint8_t, 256> weight_{};
  std::array<uint8_t, 256> byte_{};
};

}  // namespace inxbld::dbengine::collation
