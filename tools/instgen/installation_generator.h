// Lays out an installation in a folder from its description (installation_description.h):
//   ROOT/Program/         VeloraCRM.ini ([DATABASE] Path=ROOT/DB) and, when asked, the build's
//                         executables and engine client files
//   ROOT/DB/              the tables, created and filled through the engine's C API, their
//                         indexes, encrypted ones converted with their passwords
//   ROOT/DBSys/           the described files (definition files, ...) and the server marker
// The engine client library of this process (the build's) creates the tables.
//
// Not thread-safe (the engine connection of a run is the caller's thread's).
#pragma once

#include <cstdint>
#include <string>

#include "installation_description.h"
#include "platform/env.h"

namespace inxbld::tools::instgen {

struct GeneratorOptions {
  // Where the build's executables and engine client files are (copied with "program").
  std::string build_bin_folder;
  // log2 of the scrypt cost of encrypted tables (tests keep it low).
  uint8_t kdf_log2_n = 10;
  // Records appended per engine call.
  uint32_t batch = 5000;
};

// Creates ROOT (and its parents) when missing and lays the installation out in it. Throws
// std::runtime_error naming the table or file and the engine's error on any failure.
void GenerateInstallation(platform::Env& env, const InstallationDescription& description,
                          const std::string& root, const GeneratorOptions& options);

}  // namespace inxbld::tools::instgen
