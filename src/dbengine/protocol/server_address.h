// Where the database server listens, from the [SERVER] section of an engine settings file
// (adslocal.cfg): the communication module reads the file beside itself, dbserver the file
// beside itself or the one given with --config.
//
//   [SERVER]
//   ADDRESS=127.0.0.1    IPv4 address (numeric); default 127.0.0.1
//   PORT=6790            TCP port 1..65535; default 6790; 0 (server only): any free port
//   MAX_CLIENTS=256      server only: clients served at once (1..4096), others are refused
//   HELLO_TIMEOUT=30     server only: seconds (1..3600) a new stream has to send its hello;
//                        a stream silent that long is closed, so it holds no client slot
//
// A missing file, section or key means the default. Pure over the Env.
#pragma once

#include <cstdint>
#include <string>

#include "dbengine/common/engine_status.h"
#include "platform/env.h"

namespace inxbld::dbengine::remote {

inline constexpr uint16_t kDefaultServerPort = 6790;

struct ServerAddress {
  std::string address = "127.0.0.1";
  uint16_t port = kDefaultServerPort;
  uint32_t max_clients = 256;
  uint32_t hello_timeout_seconds = 30;

  std::string Text() const { return address + ":" + std::to_string(port); }
};

// Reads the [SERVER] section of the settings file at path. A value out of range or a file
// that cannot be read is engine error 5059/5045 naming the file and the key.
EngineStatus LoadServerAddress(platform::Env* env, const std::string& path, ServerAddress* out);

// Parses "HOST:PORT" or "PORT"; false when it is neither.
bool ParseServerAddress(const std::string& text, ServerAddress* out);

}  // namespace inxbld::dbengine::remote
