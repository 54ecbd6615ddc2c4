// The folder a database server serves, and the rule that keeps every client inside it: a
// connect path or table path is resolved the way the local engine resolves it (separators
// made the platform's, relative paths taken from the folder, letter case found on disk) and
// accepted only when the result is the served folder or lies below it. "." and ".." are
// worked out before the test, so neither climbs out.
//
// Pure over the Env; thread-safe.
#pragma once

#include <string>

#include "dbengine/common/engine_status.h"
#include "platform/env.h"

namespace inxbld::dbengine::server {

class ServedFolder {
 public:
  // root: an existing folder; kept without a trailing separator.
  ServedFolder(platform::Env* env, const std::string& root);

  const std::string& root() const { return root_; }

  // A connection's Data Source: relative paths are taken from the served folder. *resolved:
  // the folder's path on disk. 6423 when it lies outside.
  EngineStatus ResolveFolder(const std::string& path, std::string* resolved) const;
  // A table name as AdsOpenTable90/IxCreateTable take it, on a connection to folder. 6423
  // when it names a file outside the served folder.
  EngineStatus CheckTableName(const std::string& folder, const std::string& name) const;

  // "." and ".." removed, separators made single; absolute stays absolute.
  static std::string Normalize(const std::string& path, char separator);

 private:
  bool Inside(const std::string& path) const;
  EngineStatus Outside(const std::string& what) const;

  platform::Env* env_;
  std::string root_;
};

}  // namespace inxbld::dbengine::server
