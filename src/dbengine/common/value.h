// Field definitions and field values shared by the table layer, key expressions and index
// orders of the engine.
//
// Invariants: a character value holds its text without trailing blanks; null and the empty
// text are distinct values (IsNull tells them apart). Dates are Julian day numbers
// (2440588 = 1970-01-01); 0 stands for an empty date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inxbld::dbengine {

// Engine field type numbers as the C API reports them. kCharacter and kCiCharacter are the two
// character types.
enum class FieldType : uint16_t {
  kLogical = 1,
  kNumeric = 2,
  kDate = 3,
  kCharacter = 4,
  kInteger = 11,
  kCiCharacter = 23,
};

inline bool IsCharacterType(FieldType t) {
  return t == FieldType::kCharacter || t == FieldType::kCiCharacter;
}

struct FieldDef {
  std::string name;  // matched without regard to letter case
  FieldType type = FieldType::kCharacter;
  uint16_t length = 0;    // bytes of text (character), total width (numeric)
  uint16_t decimals = 0;  // numeric only
};

struct Value {
  enum class Kind { kNull, kText, kNumber, kDate, kLogical };
  Kind kind = Kind::kNull;
  std::string text;      // kText
  double number = 0;     // kNumber (integer and numeric fields)
  int32_t julian = 0;    // kDate
  bool logical = false;  // kLogical

  bool IsNull() const { return kind == Kind::kNull; }
  static Value Null() { return {}; }
  static Value Text(std::string t) { Value v; v.kind = Kind::kText; v.text = std::move(t); return v; }
  static Value Number(double n) { Value v; v.kind = Kind::kNumber; v.number = n; return v; }
  static Value Date(int32_t j) { Value v; v.kind = Kind::kDate; v.julian = j; return v; }
  static Value Logical(bool b) { Value v; v.kind = Kind::kLogical; v.logical = b; return v; }
};

// Read access to one record, by field position. Implemented by the table layer.
class RecordView {
 public:
  virtual ~RecordView() = default;
  virtual const std::vector<FieldDef>& Fields() const = 0;
  virtual Value Get(size_t field) const = 0;
  // The same value written into *out, whose text buffer a caller reading field after field
  // reuses (no allocation per value). Members that do not belong to the value's kind are left
  // unspecified.
  virtual void GetInto(size_t field, Value* out) const { *out = Get(field); }
};

}  // namespace inxbld::dbengine
