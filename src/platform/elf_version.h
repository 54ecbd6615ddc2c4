// Reads the version record that the build stamps into our executables and shared libraries: the
// contents of the ELF section ".fileversion" (see cmake/VersionRecord.cmake):
//
//   offset  size  field
//   0       8     magic "FILEVER1"
//   8       4     major    (u32, little-endian)
//   12      4     minor
//   16      4     release
//   20      4     build
//
// The file is parsed, never loaded: only the ELF header, the section headers, the section-name
// string table and the section itself are read. ELF32 and ELF64 with little- or big-endian
// headers are understood. A file that is missing, truncated, not ELF, lacks the section or holds
// a bad magic gives empty numbers; every offset is checked against the file size before it is
// read, so garbage cannot crash the reader.
// Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"

namespace inxbld::platform {

// The version record in an ELF image held in memory.
VersionNumbers ParseElfVersionRecord(std::string_view image);

// The version record of the file at path.
VersionNumbers ReadElfVersionRecord(const std::string& path);

}  // namespace inxbld::platform
