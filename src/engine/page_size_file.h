// The page-size file VeloraInx3.ini: per table section, the key "InxPageSize" asks for the
// index page size of that table's indexes.
//
// The file is parsed again at every question, so edits made during a run count for the tables
// that follow. Thread safety: none needed beyond the Env's; no state but the path.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace inxbld::engine {

// 512, 1024, 2048, 4096 or 8192.
bool IsValidPageSize(int64_t size);

struct PageSizeRequest {
  enum class Kind {
    kNone,   // no section, no key, 0 or not an integer
    kValid,  // a valid size: size holds it
    kWrong,  // any other integer: size holds it, to be reported and ignored
  };
  Kind kind = Kind::kNone;
  int64_t size = 0;
};

class PageSizeFile {
 public:
  // path: the file; env must outlive the object.
  PageSizeFile(platform::Env& env, std::string path) : env_(env), path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  // What the file asks for the table (section name as the table pass names the table).
  // A file that cannot be read asks for nothing.
  PageSizeRequest Read(const std::string& table) const;

 private:
  platform::Env& env_;
  std::string path_;
};

}  // namespace inxbld::engine
