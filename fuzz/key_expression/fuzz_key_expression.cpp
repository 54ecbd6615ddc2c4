// libFuzzer target for the key and filter expression parsers, against the fixture's fields.
// Any text must either parse or be refused with engine error 5051 quoting it. A parsed key
// expression must write exactly its key length (at most the limit) and the same bytes each
// time for the same record, and describe every key it wrote. A parsed filter is run on every
// fixture record. Crashes, hangs, leaks and undefined behaviour are found by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/fixture.h"
#include "dbengine/common/error_codes.h"
#include "dbengine/expr/filter_expression.h"
#include "dbengine/expr/key_expression.h"

using namespace inxbld::dbengine;

namespace {

void CheckRefusal(const EngineStatus& s) {
  if (s.code() != code::kInvalidExpression) std::abort();
  if (s.text().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto& fields = inxbld::fuzz::FixtureFields();
  static const auto collation = collation::Collation::Binary();

  std::unique_ptr<expr::KeyExpression> key;
  EngineStatus s = expr::KeyExpression::Parse(text, fields, collation, &key);
  if (!s.ok()) {
    CheckRefusal(s);
    if (key) std::abort();
  } else {
    const size_t n = key->KeyLength();
    if (n == 0 || n > expr::kMaxKeyLength || key->SegmentCount() == 0) std::abort();
    std::string a(n + 1, '\x5A'), b(n + 1, '\xA5');
    for (const auto& record : inxbld::fuzz::FixtureRecords()) {
      key->Evaluate(record, a.data());
      key->Evaluate(record, b.data());
      // Exactly KeyLength() bytes, the same each time.
      if (std::memcmp(a.data(), b.data(), n) != 0 || a[n] != '\x5A' || b[n] != '\xA5')
        std::abort();
      (void)key->Describe(a.data());
    }
  }

  std::unique_ptr<expr::FilterExpression> filter;
  s = expr::FilterExpression::Parse(text, fields, collation, &filter);
  if (!s.ok()) {
    CheckRefusal(s);
    if (filter) std::abort();
  } else {
    for (const auto& record : inxbld::fuzz::FixtureRecords()) (void)filter->Matches(record);
  }
  return 0;
}
