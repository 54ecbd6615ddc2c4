/*
 * Reads the [SERVER] settings into a ServerAddress and parses "HOST:PORT" overrides; both check
 * every value with the range-checked number reader and a strict dotted IPv4 test before storing
 * it.
 */
#include "dbengine/protocol/server_address.h"

#include "dbengine/common/error_codes.h"
#include "dbengine/common/engine_settings.h"
#include "platform/profile_file.h"

namespace inxbld::dbengine::remote {
namespace {

// ReadSettingNumber for the 32-bit values of this section.
bool ReadNumber(const std::string& text, uint32_t lo, uint32_t hi, uint32_t* out) {
  uint64_t v = 0;
  if (!ReadSettingNumber(text, lo, hi, &v)) return false;
  *out = uint32_t(v);
  return true;
}

// Four decimal parts of 0..255.
bool IsIpv4(const std::string& text) {
  int parts = 0;
  size_t at = 0;
  // Each pass reads one part up to the next dot or the end; at the end, at moves past the size and
  // the loop stops, so "1.2.3" ends with three parts and fails the count.
  while (at <= text.size()) {
    size_t dot = text.find('.', at);
    if (dot == std::string::npos) dot = text.size();
    uint32_t v = 0;
    // More than three digits is refused before the number is read, so "0001" fails even though its
    // value is in range.
    if (dot - at > 3 || !ReadNumber(text.substr(at, dot - at), 0, 255, &v)) return false;
    ++parts;
    at = dot + 1;
  }
  return parts == 4;
}

}  // namespace

EngineStatus LoadServerAddress(platform::Env* env, const std::string& path, ServerAddress* out) {
  platform::ProfileFile profile;
  platform::Status s = platform::ProfileFile::Load(*env, path, &profile);
  if (!s.ok())
    return EngineStatus::Error(code::kIoError, "Reading engine settings " + path + ": " + s.ToString());
  // The values build on a copy of the defaults, so *out is left untouched whenever a key is
  // rejected.
  ServerAddress a;
  auto bad = [&](const std::string& key, const std::string& value) {
    return EngineStatus::Error(code::kInvalidArgument, "Engine settings " + path + ": " + key +
                                                           "=" + value + " is not valid.");
  };
  if (auto v = profile.ReadString("SERVER", "ADDRESS")) {
    if (!IsIpv4(*v)) return bad("ADDRESS", *v);
    a.address = *v;
  }
  uint32_t n = 0;
  if (auto v = profile.ReadString("SERVER", "PORT")) {
    // Port 0 passes here, unlike in ParseServerAddress, which needs 1..65535.
    if (!ReadNumber(*v, 0, 65535, &n)) return bad("PORT", *v);
    a.port = uint16_t(n);
  }
  if (auto v = profile.ReadString("SERVER", "MAX_CLIENTS")) {
    if (!ReadNumber(*v, 1, 4096, &n)) return bad("MAX_CLIENTS", *v);
    a.max_clients = n;
  }
  if (auto v = profile.ReadString("SERVER", "HELLO_TIMEOUT")) {
    if (!ReadNumber(*v, 1, 3600, &n)) return bad("HELLO_TIMEOUT", *v);
    a.hello_timeout_seconds = n;
  }
  *out = a;
  return EngineStatus::Ok();
}

bool ParseServerAddress(const std::string& text, ServerAddress* out) {
  const size_t colon = text.rfind(':');
  // The last colon splits the text; without one, the whole text is the port and the host already
  // in *out is kept, though it must still pass the IPv4 test.
  const std::string host = colon == std::string::npos ? out->address : text.substr(0, colon);
  const std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
  uint32_t n = 0;
  // On failure nothing in *out changes.
  if (!IsIpv4(host) || !ReadNumber(port, 1, 65535, &n)) return false;
  out->address = host;
  out->port = uint16_t(n);
  return true;
}

}  // namespace inxbld::dbengine::remote
