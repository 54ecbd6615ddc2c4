/*
 * Converts between field values and their text forms, and checks that values fit their field.
 * ParseValue reads text into a Value by field type and then runs Fits. CheckValueFits runs the
 * same Fits on a value that is already typed, so text and typed input are refused alike.
 * FormatValue is the reverse direction. ParseDate validates a calendar day by converting with
 * CivilToJulian and back with JulianToCivil and comparing.
 */
#include "dbengine/table/value_text.h"

#include "dbengine/common/text_case.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace inxbld::dbengine {
namespace {

// All value errors are kFieldValue and quote both the offending text and the column name.
EngineStatus BadValue(const FieldDef& field, const std::string& text, const std::string& why) {
  return EngineStatus::Error(code::kFieldValue, "Value \"" + text + "\" does not fit column \"" +
                                                    field.name + "\": " + why);
}

// The range and width checks shared by text input and typed values; shown is the value as
// the error quotes it.
EngineStatus Fits(const FieldDef& field, const Value& value, const std::string& shown) {
  // Null fits every field. Date and logical values fit as long as they are of their kind.
  if (value.IsNull()) return EngineStatus::Ok();
  switch (field.type) {
    case FieldType::kCharacter:
    case FieldType::kCiCharacter: {
      size_t n = value.text.size();
      while (n > 0 && value.text[n - 1] == ' ') --n;
      if (n > field.length) return BadValue(field, shown, "longer than " + std::to_string(field.length));
      return EngineStatus::Ok();
    }
    case FieldType::kInteger:
      if (!std::isfinite(value.number) || value.number != std::trunc(value.number))
        return BadValue(field, shown, "not an integer");
      if (value.number < INT32_MIN || value.number > INT32_MAX)
        return BadValue(field, shown, "out of range");
      return EngineStatus::Ok();
    case FieldType::kNumeric: {
      if (!std::isfinite(value.number)) return BadValue(field, shown, "not a number");
      const double scale = std::pow(10.0, field.decimals);
      const double scaled = value.number * scale;
      // Decimals are checked with a relative tolerance because binary doubles rarely hold decimal
      // fractions exactly. Example: 3.14159 with 2 decimals scales to 314.159, which is 0.159 from
      // 314, so it is refused. A value like 0.1 scaled by 100 lands within the tolerance of 10 and
      // passes.
      if (std::fabs(scaled - std::nearbyint(scaled)) > 1e-6 * std::max(1.0, std::fabs(scaled)))
        return BadValue(field, shown, "more than " + std::to_string(field.decimals) + " decimals");
      char buf[400];
      // snprintf returns the full width even if the buffer were too short. The width counts sign
      // and decimal point, so 123.45 with 2 decimals is 6 wide and is refused by a field of length
      // 5.
      const int width = std::snprintf(buf, sizeof buf, "%.*f", int(field.decimals), value.number);
      if (width < 0 || width > int(field.length))
        return BadValue(field, shown, "wider than " + std::to_string(field.length));
      return EngineStatus::Ok();
    }
    case FieldType::kDate:
    case FieldType::kLogical: return EngineStatus::Ok();
  }
  return BadValue(field, shown, "unknown field type");
}

bool AllDigits(const std::string& s) {
  // Empty is not all digits, so "", "-" and "+" are not numbers.
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// Days from civil (proleptic Gregorian), shifted so that 1970-01-01 is 2440588.
int32_t CivilToJulian(int y, int m, int d) {
  // Counting years from March puts the leap day at the end of the year. January and February
  // therefore belong to the previous year, and an era is a 400-year cycle of 146097 days.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Months are renumbered from March as 0. For m = 1, (153 * 10 + 2) / 5 = 306, so the first of
  // January is day 306 of its shifted year. The constants at the end move the zero point so the
  // result is a Julian day number.
  const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return int32_t(era * 146097 + int(doe) - 719468 + 2440588);
}

void JulianToCivil(int32_t julian, int* y, int* m, int* d) {
  const int z = julian - 2440588 + 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp is the month counted from March: values below 10 map to March through December, and 10 and
  // 11 to January and February, whose year is one more.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = int(doy - (153 * mp + 2) / 5 + 1);
  *m = int(mp < 10 ? mp + 3 : mp - 9);
  *y = int(yoe) + era * 400 + (*m <= 2);
}

bool ParseDate(const std::string& text, int32_t* julian) {
  std::string digits;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-')
    digits = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
  else if (text.size() == 8)
    digits = text;
  else
    return false;
  if (!AllDigits(digits)) return false;
  const int y = std::atoi(digits.substr(0, 4).c_str());
  const int m = std::atoi(digits.substr(4, 2).c_str());
  const int d = std::atoi(digits.substr(6, 2).c_str());
  // The range checks only bound the fields. A day that exists in no month, such as day 30 of month
  // 2, converts into the next month and fails the round-trip comparison below.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  const int32_t j = CivilToJulian(y, m, d);
  int yy, mm, dd;
  JulianToCivil(j, &yy, &mm, &dd);
  if (yy != y || mm != m || dd != d) return false;  // 31 April and the like
  *julian = j;
  return true;
}

std::string FormatValue(const FieldDef& field, const Value& value) {
  if (value.IsNull()) return "";
  char buf[64];
  switch (field.type) {
    case FieldType::kCharacter:
    case FieldType::kCiCharacter: {
      std::string t = value.text;
      while (!t.empty() && t.back() == ' ') t.pop_back();
      return t;
    }
    case FieldType::kInteger:
      std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value.number));
      return buf;
    case FieldType::kNumeric:
      std::snprintf(buf, sizeof buf, "%.*f", int(field.decimals), value.number);
      return buf;
    case FieldType::kDate: {
      // Julian 0 is the empty date and shows as "", the same as null.
      if (value.julian == 0) return "";
      int y, m, d;
      JulianToCivil(value.julian, &y, &m, &d);
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
      return buf;
    }
    case FieldType::kLogical:
      return value.logical ? "T" : "F";
  }
  return "";
}

EngineStatus CheckValueFits(const FieldDef& field, const Value& value) {
  std::string shown = value.text;
  if (value.kind == Value::Kind::kNumber) {
    char buf[64];
    // Numbers are quoted with 17 significant digits, so the error shows the exact stored double.
    std::snprintf(buf, sizeof buf, "%.17g", value.number);
    shown = buf;
  }
  return Fits(field, value, shown);
}

EngineStatus ParseValue(const FieldDef& field, const std::string& text, Value* out) {
  switch (field.type) {
    case FieldType::kCharacter:
    case FieldType::kCiCharacter: {
      std::string t = text;
      while (!t.empty() && t.back() == ' ') t.pop_back();
      if (t.size() > field.length)
        return BadValue(field, text, "longer than " + std::to_string(field.length));
      *out = Value::Text(std::move(t));
      return EngineStatus::Ok();
    }
    case FieldType::kInteger: {
      const bool neg = !text.empty() && text[0] == '-';
      const std::string digits = neg || (!text.empty() && text[0] == '+') ? text.substr(1) : text;
      // At most 10 digits keeps atoll within long long. Example: "-2147483649" passes this check,
      // and Fits then refuses it as out of range.
      if (!AllDigits(digits) || digits.size() > 10) return BadValue(field, text, "not an integer");
      const long long v = std::atoll(digits.c_str()) * (neg ? -1 : 1);
      const Value number = Value::Number(double(v));
      if (EngineStatus fits = Fits(field, number, text); !fits.ok()) return fits;
      *out = number;
      return EngineStatus::Ok();
    }
    case FieldType::kNumeric: {
      // Accepts only an optional sign, digits, and an optional point with digits, with at least
      // one digit in all. Exponents, blanks and a lone "." are "not a number".
      size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
      size_t int_digits = 0, frac_digits = 0;
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++int_digits;
      if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
          ++i, ++frac_digits;
      }
      if (i != text.size() || int_digits + frac_digits == 0)
        return BadValue(field, text, "not a number");
      // Too many decimals is refused before conversion. Example: "1234.5" for length 6 and 2
      // decimals passes here, but Fits formats it as "1234.50", 7 wide, and refuses it.
      if (frac_digits > field.decimals)
        return BadValue(field, text, "more than " + std::to_string(field.decimals) + " decimals");
      const Value number = Value::Number(std::strtod(text.c_str(), nullptr));
      if (EngineStatus fits = Fits(field, number, text); !fits.ok()) return fits;
      *out = number;
      return EngineStatus::Ok();
    }
    case FieldType::kDate: {
      int32_t j = 0;
      // Empty text is the empty date, Julian 0, not an error.
      if (text.empty()) {
        *out = Value::Date(0);
        return EngineStatus::Ok();
      }
      if (!ParseDate(text, &j)) return BadValue(field, text, "not a date (YYYYMMDD or YYYY-MM-DD)");
      *out = Value::Date(j);
      return EngineStatus::Ok();
    }
    case FieldType::kLogical: {
      // Matching is done on the upper-cased text, so "true", "y" and "Yes"-style case variants of
      // the listed words are accepted; "YES" itself is not in the list.
      const std::string u = UpperAscii(text);
      if (u == "T" || u == "Y" || u == "TRUE" || u == "1") *out = Value::Logical(true);
      else if (u == "F" || u == "N" || u == "FALSE" || u == "0") *out = Value::Logical(false);
      else return BadValue(field, text, "not a logical (T or F)");
      return EngineStatus::Ok();
    }
  }
  return BadValue(field, text, "unknown field type");
}

}  // namespace inxbld::dbengine
