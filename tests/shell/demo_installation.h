// A demo installation for the process tests, laid out by the build's vlrdemo in a fresh
// temporary folder: ROOT/Program (both executables, engine files), ROOT/DB, ROOT/DBSys, ROOT/Logs.
// Test-only; not thread-safe.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace inxbld::shell::testing {

class DemoInstallation {
 public:
  // records: generated records per business table.
  explicit DemoInstallation(int records = 20) {
    const auto r = inxbld::testing::RunProgram(
        {std::string(INXBLD_BIN_DIR) + "/vlrdemo", Root(), "--records", std::to_string(records)},
        dir_.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }

  std::string Root() const { return dir_.Path("demo"); }
  std::string Path(const std::string& name) const { return Root() + "/" + name; }
  std::string WorkDir() const { return dir_.path(); }
  std::string Log(const std::string& executable) const {
    return inxbld::testing::ReadWholeFile(Path("Logs/UserLog_" + executable + ".TXT"));
  }

 private:
  inxbld::testing::TempDir dir_;
};

}  // namespace inxbld::shell::testing
