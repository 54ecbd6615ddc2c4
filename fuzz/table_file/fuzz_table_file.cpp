// libFuzzer target for the table file reader: the input is a table file (checksums recomputed
// first, so mutations reach the parsers). It is opened read-only and every record is read by
// number and by the scan; the header is read again. An open may only fail with engine error
// 5050 naming the file, and reads of records within the count likewise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/mem_env.h"
#include "common/reseal.h"
#include "dbengine/common/error_codes.h"
#include "dbengine/table/table_file.h"

using namespace inxbld::dbengine;

namespace {

void CheckReadFailure(const EngineStatus& s, const std::string& path) {
  if (s.code() != code::kCorruptFile) std::abort();
  if (s.text().find(path) == std::string::npos) std::abort();
}

constexpr uint32_t kMaxRecords = 1u << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  inxbld::fuzz::ResealTable(&bytes);
  const std::string path = "/mem/T.ADT";
  inxbld::fuzz::MemEnv env;
  env.Put(path, std::move(bytes));

  std::unique_ptr<TableFile> table;
  EngineStatus s =
      TableFile::Open(&env, path, inxbld::platform::ShareMode::kShared, true, &table);
  if (!s.ok()) {
    CheckReadFailure(s, path);
    return 0;
  }
  const size_t fields = table->Fields().size();
  if (fields == 0) std::abort();
  std::vector<Value> values;
  for (uint32_t recno = 1; recno <= table->RecordCount() && recno <= kMaxRecords; ++recno) {
    bool deleted = false;
    s = table->Read(recno, &values, &deleted);
    if (!s.ok()) {
      CheckReadFailure(s, path);
      continue;
    }
    if (values.size() != fields) std::abort();
  }
  uint32_t visited = 0;
  s = table->ForEach([&](uint32_t recno, const RecordView& record) {
    if (recno == 0 || recno > table->RecordCount()) std::abort();
    for (size_t f = 0; f < record.Fields().size(); ++f) (void)record.Get(f);
    return ++visited < kMaxRecords ? EngineStatus::Ok()
                                   : EngineStatus::Error(code::kCorruptFile, path + " (stop)");
  });
  if (!s.ok()) CheckReadFailure(s, path);
  s = table->Refresh();
  if (!s.ok()) CheckReadFailure(s, path);
  return 0;
}
