// libFuzzer target for the index file reader: the input is an index file (checksums
// recomputed first, so mutations reach the parsers). It is opened against the fixture's
// fields and every order is listed, walked from first to last, sought and verified against the
// fixture records; then one record's keys are inserted and removed again, which exercises the
// in-place page changes on whatever tree was read. Opening and walking may only fail with
// engine error 5050 (damage) or 5051 (an expression that does not fit the fields).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/fixture.h"
#include "common/mem_env.h"
#include "common/reseal.h"
#include "dbengine/common/error_codes.h"
#include "dbengine/index/index_file.h"

using namespace inxbld::dbengine;
using inxbld::fuzz::FixtureRecords;

namespace {

// The fixture records as records 1..5 of a table.
class FixtureSource : public RecordSource {
 public:
  const std::vector<FieldDef>& Fields() const override { return inxbld::fuzz::FixtureFields(); }
  EngineStatus ForEach(
      const std::function<EngineStatus(uint32_t, const RecordView&)>& visit) override {
    uint32_t recno = 0;
    for (const auto& r : FixtureRecords()) {
      EngineStatus s = visit(++recno, r);
      if (!s.ok()) return s;
    }
    return EngineStatus::Ok();
  }
};

void CheckReadFailure(const EngineStatus& s) {
  if (s.code() != code::kCorruptFile && s.code() != code::kInvalidExpression) std::abort();
  if (s.text().empty()) std::abort();
}

constexpr size_t kMaxSteps = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  auto bytes = std::make_shared<std::string>(reinterpret_cast<const char*>(data), size);
  inxbld::fuzz::ResealIndex(bytes.get());
  inxbld::fuzz::MemEnv env;
  static const auto collation = collation::Collation::Binary();

  std::unique_ptr<index::IndexFile> file;
  EngineStatus s = index::IndexFile::Open(&env, inxbld::fuzz::NewMemFile("/mem/T.Adi", bytes),
                                          inxbld::fuzz::FixtureFields(), collation, &file);
  if (!s.ok()) {
    CheckReadFailure(s);
    return 0;
  }
  const size_t orders = file->Orders().size();
  for (size_t i = 0; i < orders; ++i) {
    const index::OrderInfo& info = file->Orders()[i];
    if (file->FindOrder(info.name) < 0) std::abort();
    const expr::KeyExpression& key = file->Expression(i);
    std::unique_ptr<index::Cursor> cursor;
    s = file->OpenCursor(i, &cursor);
    if (s.ok()) s = cursor->First();
    size_t steps = 0;
    while (s.ok() && !cursor->AtEnd() && steps++ < kMaxSteps) {
      if (cursor->Key().size() != info.key_length) std::abort();
      (void)cursor->Recno();
      s = cursor->Next();
    }
    if (steps >= kMaxSteps) std::abort();  // more entries than the file can hold: a loop
    if (!s.ok()) CheckReadFailure(s);
    std::string probe(key.KeyLength(), '\0');
    key.Evaluate(FixtureRecords()[0], probe.data());
    cursor.reset();
    s = file->OpenCursor(i, &cursor);
    if (s.ok()) s = cursor->Seek(probe);
    if (s.ok() && !cursor->AtEnd()) s = cursor->Next();
    if (!s.ok()) CheckReadFailure(s);
  }
  FixtureSource source;
  std::vector<std::string> problems;
  (void)file->Verify(source, &problems);
  const uint32_t recno = uint32_t(FixtureRecords().size()) + 1;
  if (file->InsertRecordKeys(recno, FixtureRecords()[0]).ok())
    (void)file->DeleteRecordKeys(recno, FixtureRecords()[0]);
  return 0;
}
