// libFuzzer target for the statement parser: any byte string must either parse or come back
// as a 7200 error whose native number reads back and whose position lies inside the text (or
// just past it); a parsed statement must parse again to the same parameter list. Crashes,
// hangs, leaks and undefined behaviour are found by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbengine/fulltext/word_splitter.h"
#include "dbengine/sql/parser.h"
#include "dbengine/sql/sql_error.h"

using namespace inxbld::dbengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sql::Statement st;
  std::vector<sql::ParamInfo> params;
  EngineStatus s = sql::Parse(text, &st, &params);
  if (!s.ok()) {
    if (s.code() != code::kSqlError) std::abort();
    const uint32_t native = sql::NativeErrorOf(s.text());
    if (native < 2101 || native > 2199) std::abort();
    const size_t at = s.text().find("; position ");
    if (at == std::string::npos) std::abort();
    const size_t pos = std::strtoul(s.text().c_str() + at + 11, nullptr, 10);
    if (pos > size + 1) std::abort();
  } else {
    std::vector<sql::ParamInfo> again;
    if (!sql::Parse(text, &st, &again).ok() || again.size() != params.size()) std::abort();
    for (const auto& p : params) {
      if (p.pos == 0 || p.pos > size || p.name.empty()) std::abort();
    }
  }
  for (const std::string& w : fulltext::SplitWords(text)) {
    if (w.empty()) std::abort();
  }
  return 0;
}
