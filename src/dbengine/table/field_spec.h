// Field lists written as text: "NAME:TYPE[:LENGTH],..." as dbtool and the table-creation call
// of the C API take them. TYPE letters: C (character, engine type 4), V (the other character
// type, 23), I (integer), N (numeric; LENGTH is width.decimals), D (date), L (logical).
//
// Promises: a parsed list has 1..kMaxFields fields with unique names (letter case ignored),
// each name 1..31 characters of letters, digits and "_" starting with a letter or "_", and
// lengths within the limits below. Pure functions; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "dbengine/common/error_codes.h"
#include "dbengine/common/engine_status.h"
#include "dbengine/common/value.h"

namespace inxbld::dbengine {

inline constexpr size_t kMaxFields = 255;
inline constexpr size_t kMaxFieldName = 31;
inline constexpr uint16_t kMaxCharLength = 4000;
inline constexpr uint16_t kMaxNumericWidth = 32;

// Parses spec into *fields. On failure: engine error 5149 (kInvalidFieldSpec) whose text
// holds column "NAME" for the offending field; *fields is unchanged.
EngineStatus ParseFieldSpec(const std::string& spec, std::vector<FieldDef>* fields);

// Checks one list of definitions as ParseFieldSpec would accept it (also for lists built in
// code). Error kInvalidFieldSpec.
EngineStatus ValidateFields(const std::vector<FieldDef>& fields);

// The type letter of a field type ("C", "V", "I", "N", "D", "L").
std::string TypeLetter(FieldType type);

// Index of the field named name (letter case ignored), or -1.
int FindField(const std::vector<FieldDef>& fields, const std::string& name);

}  // namespace inxbld::dbengine
