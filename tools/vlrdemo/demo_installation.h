// The demo installation: a complete, small installation of the product that the rebuild tool
// can be tried on.
//   ROOT/Program/  VlrBldInx, VlrBldInxCli, the engine client files, VeloraCRM.ini
//   ROOT/DB/       twenty tables: SysLock.adt, DicTables.ADT with three user tables, business
//                  tables with RECID keys (some records with a null or empty RECID), an encrypted
//                  table for each of the two passwords, a full-text table
//   ROOT/DBSys/    VeloraInx.ini, VeloraInx2.ini, VeloraInx3.ini
// Made through the installation generator (tools/instgen).
//
// A server installation is the same folder with the server marker in DBSys and the address of
// a running dbserver in the program folder's engine settings ([SERVER] ADDRESS, PORT).
//
// Not thread-safe (the generator's engine connection belongs to the calling thread).
#pragma once

#include <cstdint>
#include <string>

#include "installation_description.h"

namespace inxbld::tools::vlrdemo {

inline constexpr uint32_t kDefaultRecords = 40;

// The description: records = the number of generated records of each business table (the
// keyless ones come on top).
instgen::InstallationDescription DemoDescription(uint32_t records);

// Lays the demo out in root (which must not hold an installation yet); the program folder's
// files are copied from bin_folder (the build's executables and engine client files). Throws
// std::runtime_error naming what failed.
void CreateDemo(const std::string& root, const std::string& bin_folder, uint32_t records);

// Makes the installation in root a server installation served at 127.0.0.1:port: the server
// marker in DBSys, and the [SERVER] section of Program's engine settings replaced. Throws
// std::runtime_error when root holds no installation.
void PointAtServer(const std::string& root, uint16_t port);

}  // namespace inxbld::tools::vlrdemo
