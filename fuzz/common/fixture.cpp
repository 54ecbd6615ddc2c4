/*
 * Builds the fixture's field list and its five records once, in function-local statics, so every
 * call returns the same objects. FixtureRecord::Get indexes its values without a check, so each
 * record holds exactly seven values in the order of FixtureFields. The records are a plain one, an
 * all-null one, an empty and zero one, and two with opposite extremes of dates and numbers.
 */
#include "fixture.h"

#include <limits>

namespace inxbld::fuzz {

using dbengine::FieldDef;
using dbengine::FieldType;
using dbengine::Value;

const std::vector<FieldDef>& FixtureFields() {
  // Function-local static initialisation runs once and is thread-safe under C++11.
  static const std::vector<FieldDef> fields = {
      {"CODE", FieldType::kCharacter, 12, 0},   {"NAME", FieldType::kCharacter, 30, 0},
      {"CITY", FieldType::kCiCharacter, 20, 0}, {"BORN", FieldType::kDate, 8, 0},
      {"QTY", FieldType::kInteger, 4, 0},       {"PRICE", FieldType::kNumeric, 10, 2},
      {"ACTIVE", FieldType::kLogical, 1, 0},
  };
  return fields;
}

const std::vector<FixtureRecord>& FixtureRecords() {
  static const std::vector<FixtureRecord> records = [] {
    std::vector<FixtureRecord> r;
    // CODE gets exactly its width of 12 characters.
    r.emplace_back(std::vector<Value>{Value::Text("A00000000001"), Value::Text("Smith"),
                                      Value::Text("Paris"), Value::Date(2451545),
                                      Value::Number(42), Value::Number(12.5),
                                      Value::Logical(true)});
    r.emplace_back(std::vector<Value>{Value::Null(), Value::Null(), Value::Null(), Value::Null(),
                                      Value::Null(), Value::Null(), Value::Null()});
    // Includes a negative zero for PRICE alongside the empty texts and date 0.
    r.emplace_back(std::vector<Value>{Value::Text(""), Value::Text(""), Value::Text(""),
                                      Value::Date(0), Value::Number(0), Value::Number(-0.0),
                                      Value::Logical(false)});
    // NAME is filled with exactly 30 bytes of 0xFF, its full width, and CITY holds bytes above
    // 0x7F. BORN gets the largest int32 and QTY the smallest.
    r.emplace_back(std::vector<Value>{
        Value::Text("ZZZZZZZZZZZZ"), Value::Text(std::string(30, '\xFF')),
        Value::Text("\xC9vora les \xE9t\xE9s"), Value::Date(std::numeric_limits<int32_t>::max()),
        Value::Number(std::numeric_limits<int32_t>::min()), Value::Number(-99999.99),
        Value::Logical(true)});
    // Mirrors the previous record, with BORN at the int32 minimum and QTY at the maximum. PRICE
    // holds 1e300, far beyond the width of N10.2, and the texts carry a leading space and quotes.
    r.emplace_back(std::vector<Value>{
        Value::Text(" lead"), Value::Text("o'Brien \"x\""), Value::Text("a"),
        Value::Date(std::numeric_limits<int32_t>::min()),
        Value::Number(std::numeric_limits<int32_t>::max()), Value::Number(1e300),
        Value::Logical(false)});
    return r;
  }();
  return records;
}

}  // namespace inxbld::fuzz
