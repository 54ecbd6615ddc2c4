// Field values as text: how the C API's AdsGetField shows them and how record values given as
// text (dbtool's CSV import, the append call of the C API) are read.
//
//   character  the text without trailing blanks
//   integer    decimal, "-" for negatives
//   numeric    fixed-point with the field's decimals
//   date       YYYY-MM-DD (read: YYYYMMDD or YYYY-MM-DD); the empty date is ""
//   logical    "T" or "F" (read: T, F, Y, N, TRUE, FALSE, 1, 0 in any letter case)
// Null values show as "". Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "dbengine/common/error_codes.h"
#include "dbengine/common/engine_status.h"
#include "dbengine/common/value.h"

namespace inxbld::dbengine {

std::string FormatValue(const FieldDef& field, const Value& value);

// Reads text as a value of field. Character texts lose trailing blanks and must fit the
// field's length. Errors: 5148 (kFieldValue) with column "NAME" in the text; *out unchanged.
EngineStatus ParseValue(const FieldDef& field, const std::string& text, Value* out);

// Checks that a value already in its kind fits field the way ParseValue checks text: a text
// within the field's length (trailing blanks aside), an integer whole and within 32 bits, a
// numeric finite, with no more than the field's decimals and as wide as the field at most.
// Errors as ParseValue's (5148, column "NAME" in the text). Used by every path that stores
// values (import, the append call, SQL INSERT) so that they refuse the same values.
EngineStatus CheckValueFits(const FieldDef& field, const Value& value);

// Calendar conversions for Julian day numbers (2440588 = 1970-01-01).
int32_t CivilToJulian(int y, int m, int d);
void JulianToCivil(int32_t julian, int* y, int* m, int* d);
// "YYYYMMDD" or "YYYY-MM-DD", years 1..9999, a real calendar day; false otherwise.
bool ParseDate(const std::string& text, int32_t* julian);

}  // namespace inxbld::dbengine
