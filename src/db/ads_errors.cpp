/*
 * Turns engine failures into exceptions. CheckEngineResult and its variants read the engine's last
 * error and throw an EADSDatabaseError. That error's constructor parses the SQL code and column
 * name out of the text and copies naming details from the data set. A per-thread counter, raised
 * by a scoped flag for the length of the constructor body, makes CheckEngineResult return instead
 * of throwing while such an error is being built.
 */
#include "db/ads_errors.h"

#include <cctype>
#include <cstdlib>

#include "db/ads_data_set.h"
#include "db/ads_table.h"

namespace inxbld::db {
namespace {

// How many EADSDatabaseError constructions are under way on this thread.
thread_local int errors_under_construction = 0;

// Scoped guard: the counter rises in the constructor and falls in the destructor, so it drops back
// even when the enclosing body throws. Copying is deleted so that one guard means exactly one
// increment.
class ConstructionFlag {
 public:
  ConstructionFlag() { ++errors_under_construction; }
  ~ConstructionFlag() { --errors_under_construction; }
  ConstructionFlag(const ConstructionFlag&) = delete;
  ConstructionFlag& operator=(const ConstructionFlag&) = delete;
};

// Converts each byte through unsigned char, so bytes above 127 never reach toupper as negative
// values.
std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Example: data set name "Orders" and text "x" give "Orders: x". With no data set, or one with an
// empty name, the text is used unprefixed.
std::string MessageFor(const std::string& text, const TAdsDataSet* data_set) {
  if (data_set && !data_set->Name().empty()) return data_set->Name() + ": " + text;
  return text;
}

constexpr size_t kMaxColumnNameLength = 900;

}  // namespace

EADSDatabaseError::EADSDatabaseError(uint32_t engine_code, const std::string& text,
                                     const TAdsDataSet* data_set)
    : uiport::Exception(MessageFor(text, data_set), "EADSDatabaseError") {
  // Raised before the data-set getters below run, so any engine check reached through them returns
  // instead of throwing from inside this constructor.
  ConstructionFlag flag;
  fields_.engine_code = engine_code;
  fields_.sql_code = SqlErrorCodeOf(text);
  fields_.column_name = ColumnNameOf(engine_code, text);
  if (data_set) {
    fields_.data_set_name = data_set->Name();
    if (const uiport::Component* owner = data_set->Owner())
      fields_.data_set_owner_name = owner->Name();
    fields_.database_name = data_set->DatabaseNameForError();
    fields_.path = data_set->DataPathForError();
    fields_.table_name = data_set->TableNameForError();
  }
}

EADSDatabaseError::~EADSDatabaseError() = default;

// The gathered database fields are added after whatever the base class fills in.
void EADSDatabaseError::DescribeExtra(uiport::ExceptionExtra* extra) const {
  uiport::Exception::DescribeExtra(extra);
  extra->database = fields_;
}

uint32_t EADSDatabaseError::SqlErrorCodeOf(const std::string& text) {
  const std::string upper = Upper(text);
  static constexpr std::string_view kMarker = "NATIVEERROR = ";
  // Example: "Error 7200: ... NativeError = 2121; more" yields 2121. Text without the 7200 prefix
  // or without the marker yields 0.
  if (upper.find("ERROR 7200:") == std::string::npos) return 0;
  const size_t at = upper.find(kMarker);
  if (at == std::string::npos) return 0;
  const size_t start = at + kMarker.size();
  const size_t end = upper.find(';', start);
  const std::string number =
      upper.substr(start, end == std::string::npos ? std::string::npos : end - start);
  char* stop = nullptr;
  const long value = std::strtol(number.c_str(), &stop, 10);
  // No digits read, as in "NATIVEERROR = ;", gives 0. Spaces after the number are accepted; any
  // other trailing character gives 0.
  if (stop == number.c_str()) return 0;
  while (*stop == ' ') ++stop;
  return *stop == '\0' ? uint32_t(value) : 0;
}

std::string EADSDatabaseError::ColumnNameOf(uint32_t engine_code, const std::string& text) {
  // Example: code 5148 with text `column "Name" is ...` yields Name. A missing closing quote takes
  // the rest of the text.
  if (engine_code < 5147 || engine_code > 5149) return {};
  static constexpr std::string_view kMarker = "column \"";
  const size_t at = text.find(kMarker);
  if (at == std::string::npos) return {};
  const size_t start = at + kMarker.size();
  const size_t end = text.find('"', start);
  std::string column =
      text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (column.size() > kMaxColumnNameLength) column.resize(kMaxColumnNameLength);
  return column;
}

bool DatabaseErrorUnderConstruction() { return errors_under_construction > 0; }

void CheckEngineResult(const AdsContext& ads, uint32_t result, const TAdsDataSet* data_set) {
  if (result == 0 || DatabaseErrorUnderConstruction()) return;
  uint32_t code = 0;
  char text[kAdsErrorTextSize] = {};
  uint16_t length = kAdsErrorTextSize;
  // If the last-error query itself fails, the code is reset to 0 and the text to empty, so the
  // thrown error carries the original result.
  if (ads.api.AdsGetLastError(&code, text, &length) != 0) {
    code = 0;
    text[0] = '\0';
  }
  // The engine's own number wins; result is used only when the engine reports 0.
  throw EADSDatabaseError(code != 0 ? code : result, text, data_set);
}

void CheckExtendedResult(const AdsContext& ads, uint32_t result, const TAdsDataSet* data_set) {
  if (result == kAdsNothingToDo) return;
  CheckEngineResult(ads, result, data_set);
}

void RaiseInternalError(const std::string& text, const TAdsDataSet* data_set) {
  throw EADSDatabaseError(kAdsInternalError, text, data_set);
}

std::string AdsErrorText(const AdsContext& ads) {
  uint32_t code = 0;
  char text[kAdsErrorTextSize] = {};
  uint16_t length = kAdsErrorTextSize;
  if (ads.api.AdsGetLastError(&code, text, &length) != 0) {
    ads.api.AdsShowError(ads_text::kAdsExceptionCaption);
    return {};
  }
  return text;
}

}  // namespace inxbld::db
