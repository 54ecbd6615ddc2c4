/*
 * Parses and validates table field definitions. ParseFieldSpec splits a comma-separated
 * NAME:TYPE[:LENGTH] list into FieldDef values and fills in fixed lengths for I, D and L. It then
 * runs ValidateFields over the whole list before assigning the caller's vector, so a failure
 * leaves that vector unchanged. ValidateFields checks the field count, name form, duplicates (via
 * FindField's case-insensitive match) and per-type sizes. Every failure is
 * code::kInvalidFieldSpec, built by Bad.
 */
#include "dbengine/table/field_spec.h"

#include "dbengine/common/text_case.h"

#include <cctype>
#include <cstdlib>

namespace inxbld::dbengine {
namespace {

EngineStatus Bad(const std::string& name, const std::string& what) {
  return EngineStatus::Error(code::kInvalidFieldSpec,
                             "Invalid field definition for column \"" + name + "\": " + what);
}

// Always returns at least one part: an empty string, or one without sep, yields a single element.
// Adjacent separators yield empty parts, so "a,,b" gives a, empty, b.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Digits only, at most 5 of them; false otherwise.
bool ParseCount(const std::string& s, unsigned* out) {
  // The five-digit limit keeps v at or below 99999, so the unsigned accumulation cannot overflow;
  // callers clamp the result to 65535 afterwards.
  if (s.empty() || s.size() > 5) return false;
  unsigned v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + unsigned(c - '0');
  }
  *out = v;
  return true;
}

}  // namespace

std::string TypeLetter(FieldType type) {
  switch (type) {
    case FieldType::kCharacter: return "C";
    case FieldType::kCiCharacter: return "V";
    case FieldType::kInteger: return "I";
    case FieldType::kNumeric: return "N";
    case FieldType::kDate: return "D";
    case FieldType::kLogical: return "L";
  }
  return "?";
}

// Returns the index of the first field whose name matches ignoring ASCII letter case, or -1 when
// none does.
int FindField(const std::vector<FieldDef>& fields, const std::string& name) {
  const std::string wanted = UpperAscii(name);
  for (size_t i = 0; i < fields.size(); ++i)
    if (UpperAscii(fields[i].name) == wanted) return int(i);
  return -1;
}

EngineStatus ValidateFields(const std::vector<FieldDef>& fields) {
  if (fields.empty()) return Bad("", "a table needs at least one field");
  if (fields.size() > kMaxFields) return Bad(fields[kMaxFields].name, "too many fields");
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    if (f.name.empty() || f.name.size() > kMaxFieldName)
      return Bad(f.name, "a name has 1 to 31 characters");
    if (!(std::isalpha(static_cast<unsigned char>(f.name[0])) || f.name[0] == '_'))
      return Bad(f.name, "a name starts with a letter or _");
    for (char c : f.name)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
        return Bad(f.name, "a name holds letters, digits and _ only");
    // A field whose first case-insensitive match is an earlier field is a duplicate, so "id" after
    // "ID" is rejected at the second one.
    if (FindField(fields, f.name) != int(i)) return Bad(f.name, "the name is used twice");
    switch (f.type) {
      case FieldType::kCharacter:
      case FieldType::kCiCharacter:
        if (f.length < 1 || f.length > kMaxCharLength)
          return Bad(f.name, "a character length is 1 to 4000");
        break;
      case FieldType::kNumeric:
        // With decimals, the width must also hold them plus two more characters. N 10.2 passes (4
        // <= 10) and N 3.2 fails (4 > 3); with zero decimals only the width range applies.
        if (f.length < 1 || f.length > kMaxNumericWidth ||
            (f.decimals > 0 && f.decimals + 2 > f.length))
          return Bad(f.name, "a numeric width is 1 to 32 with room for the decimals");
        break;
      case FieldType::kInteger:
      case FieldType::kDate:
      case FieldType::kLogical:
        break;
      default:
        return Bad(f.name, "unknown field type " + std::to_string(unsigned(f.type)));
    }
  }
  return EngineStatus::Ok();
}

EngineStatus ParseFieldSpec(const std::string& spec, std::vector<FieldDef>* fields) {
  std::vector<FieldDef> out;
  if (Trim(spec).empty()) return Bad("", "the field list is empty");
  for (const std::string& item : Split(spec, ',')) {
    const std::vector<std::string> parts = Split(Trim(item), ':');
    FieldDef f;
    f.name = Trim(parts[0]);
    // parts[0] always exists because Split never returns an empty vector, so the name is set
    // before this error quotes it.
    if (parts.size() < 2 || parts.size() > 3) return Bad(f.name, "expected NAME:TYPE[:LENGTH]");
    const std::string type = UpperAscii(Trim(parts[1]));
    const std::string length = parts.size() == 3 ? Trim(parts[2]) : "";
    unsigned n = 0, d = 0;
    if (type == "C" || type == "V") {
      f.type = type == "C" ? FieldType::kCharacter : FieldType::kCiCharacter;
      if (!ParseCount(length, &n)) return Bad(f.name, "a character field needs a length");
      // Lengths above 65535 are clamped here, not rejected; ValidateFields then refuses them
      // against kMaxCharLength.
      f.length = uint16_t(n > 65535 ? 65535 : n);
    } else if (type == "N") {
      f.type = FieldType::kNumeric;
      const std::vector<std::string> wd = Split(length, '.');
      // wd[0] must be digits, and an optional part after a single dot gives the decimals. "10.2"
      // gives width 10 and decimals 2. "10." fails because its empty second part is not a count.
      if (!ParseCount(wd[0], &n) || wd.size() > 2 || (wd.size() == 2 && !ParseCount(wd[1], &d)))
        return Bad(f.name, "a numeric field needs WIDTH or WIDTH.DECIMALS");
      f.length = uint16_t(n > 65535 ? 65535 : n);
      f.decimals = uint16_t(d > 65535 ? 65535 : d);
    } else if (type == "I" || type == "D" || type == "L") {
      if (!length.empty()) return Bad(f.name, "type " + type + " takes no length");
      f.type = type == "I" ? FieldType::kInteger
               : type == "D" ? FieldType::kDate : FieldType::kLogical;
      // Fixed storage lengths are 4 for I, 8 for D and 1 for L.
      f.length = type == "I" ? 4 : type == "D" ? 8 : 1;
    } else {
      return Bad(f.name, "unknown type \"" + type + "\" (C, V, I, N, D or L)");
    }
    out.push_back(f);
  }
  EngineStatus s = ValidateFields(out);
  if (!s.ok()) return s;
  *fields = std::move(out);
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine
