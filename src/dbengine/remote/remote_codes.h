// The engine error numbers of server access, raised by the communication module
// (libaxcws32.so) and by the database server. docs/dbengine-errors.md explains each.
// None of them is raised by local connections.
#pragma once

#include <cstdint>

namespace inxbld::dbengine::code {

// 6420 (kServerNotFound, engine_codes.h): no database server answers at the address.
inline constexpr uint32_t kServerProtocol = 6421;     // the server speaks another protocol
inline constexpr uint32_t kServerConnectionLost = 6422;  // the server stopped answering
inline constexpr uint32_t kOutsideServedFolder = 6423;   // a path outside the served folder
inline constexpr uint32_t kServerBusy = 6424;            // the server's client limit is reached

}  // namespace inxbld::dbengine::code
