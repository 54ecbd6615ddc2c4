/*
 * Keeps every connection object in one process-wide registry, from construction to destruction, so
 * data sets can find a connection by name through FindConnection, which searches in four passes
 * from most to least specific. A connection builds its engine connection string from its effective
 * data path (ConnectPath, else an ads.ini alias path), its server types and its settings, and
 * holds the engine handle only while connected. Data sets attach to and detach from the
 * connection's bound list; before a disconnect the connection asks each bound set to close, and at
 * destruction it tells each one the connection is gone.
 */
#include "db/ads_connection.h"

#include <algorithm>
#include <mutex>

#include "db/ads_data_set.h"
#include "db/ads_errors.h"
#include "db/ads_ini.h"
#include "util/text.h"

namespace inxbld::db {
namespace {

// The process-wide registry of connection objects. Never destroyed: connections may be
// destroyed during process exit in any order.
struct Registry {
  std::mutex mu;
  std::vector<TAdsConnection*> connections;
};

Registry& TheRegistry() {
  static auto* registry = new Registry();
  return *registry;
}

bool EndsWithNoCase(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() &&
         util::SameTextAscii(std::string_view(text).substr(text.size() - tail.size()), tail);
}

}  // namespace

TAdsConnection::TAdsConnection(const AdsContext& ads, uiport::Component* owner, std::string name)
    : uiport::Component("TAdsConnection", "AdsConnection", std::move(name), owner), ads_(ads) {
  // The thread id is recorded before registration, so FindConnection never sees this object
  // without it.
  creating_thread_ = ads_.env.CurrentThreadId();
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mu);
  registry.connections.push_back(this);
}

TAdsConnection::~TAdsConnection() {
  if (handle_ != 0) {
    CloseBoundDataSets();
    // 5024 (already closed by the engine) and any other failure are of no use to anyone now.
    (void)ads_.api.AdsDisconnect(handle_);
    handle_ = 0;
  }
  // Iterates a copy because a data set may detach itself during the call, which would change
  // bound_ under the loop; ConnectionGone does not detach, so the list is cleared here.
  const std::vector<TAdsExtendedDataSet*> bound = bound_;
  for (TAdsExtendedDataSet* data_set : bound) data_set->ConnectionGone();
  bound_.clear();
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mu);
  auto& list = registry.connections;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TAdsConnection::SetConnectPath(const std::string& path) {
  if (IsConnected()) throw AdsConnectionError(ads_text::kConnectPathWhileConnected);
  connect_path_ = path;
  // Example: "C:\data\main.ADD" or "C:\data\__ROOTDD" sets the flag; "C:\data" clears it.
  dictionary_ = EndsWithNoCase(path, ".ADD") || EndsWithNoCase(path, "__rootdd");
}

std::string TAdsConnection::EffectiveDataPath() const {
  if (!connect_path_.empty()) return connect_path_;
  if (alias_name_.empty()) return {};
  // An alias missing from ads.ini yields an empty path, which Connect_ then refuses.
  return AdsIniAliasPath(ads_.env, alias_name_).value_or(std::string());
}

std::string TAdsConnection::ConnectionString() const {
  return BuildConnectionString(EffectiveDataPath(), server_types_, settings_, dictionary_);
}

std::string BuildConnectionString(const std::string& path, TAdsServerTypes server_types,
                                  const TAdsConnectionSettings& s, bool dictionary) {
  std::string text;
  // The path is cut at 255 characters here; Connect_ refuses longer paths before this is reached.
  if (!path.empty()) text += "Data Source=" + path.substr(0, kMaxDataPathLength) + ";";
  if (dictionary && !s.user_name.empty()) {
    text += "User ID=" + s.user_name + ";";
    text += "Password=\"" + s.password + "\";";
  }
  text += std::string("FIPS=") + (s.fips ? "True" : "False") + ";";
  auto part = [&text](const char* key, const std::string& value) {
    if (!value.empty()) text += std::string(key) + "=" + value + ";";
  };
  part("DDPassword", s.dd_password);
  part("EncryptionType", s.encryption_type);
  part("TLSCertificate", s.tls_certificate);
  part("TLSCommonName", s.tls_common_name);
  part("TLSCiphers", s.tls_ciphers);
  part("CommType", s.communication_type);
  part("Compression", s.compression);
  if (s.sql_timeout != 0) text += "SQLTimeout=" + std::to_string(s.sql_timeout) + ";";
  if (s.increment_user_count) text += "IncrementUserCount=TRUE;";
  if (s.stored_procedure_connection) text += "StoredProcedureConnection=TRUE;";
  // Example: LOCAL and REMOTE set (value 3) build "LOCAL|REMOTE|", the last bar is dropped, giving
  // "ServerType=LOCAL|REMOTE;". With default settings, stADS_LOCAL and path C:\data the whole
  // result is "Data Source=C:\data;FIPS=False;ServerType=LOCAL;".
  std::string types;
  if (server_types & stADS_LOCAL) types += "LOCAL|";
  if (server_types & stADS_REMOTE) types += "REMOTE|";
  if (server_types & stADS_AIS) types += "INTERNET|";
  if (!types.empty()) {
    types.pop_back();
    text += "ServerType=" + types + ";";
  }
  part("DateFormat", s.date_format);
  part("TableType", s.table_type);
  text += s.extra_connect_text;
  return text;
}

void TAdsConnection::SetIsConnected(bool connected) {
  // Asking for the current state does nothing, so Connect on a connected object keeps its handle.
  if (connected == IsConnected()) return;
  if (connected)
    Connect_();
  else
    Disconnect_();
}

void TAdsConnection::Connect_() {
  const std::string path = EffectiveDataPath();
  if (path.empty()) throw AdsConnectionError(ads_text::kNoConnectString);
  // The engine is given at most 255 characters of the path; a longer one would be cut to a
  // path that may name another folder than the one the caller works in.
  if (path.size() > kMaxDataPathLength) throw AdsConnectionError(ads_text::kDataPathTooLong + path);
  const std::string text = ConnectionString();
  IxHandle handle = 0;
  CheckEngineResult(ads_, ads_.api.AdsConnect101(text.c_str(), nullptr, &handle));
  // handle_ is set only after the engine call returned without raising, so a refused connect
  // leaves the object disconnected.
  handle_ = handle;
  // Dictionary connections would have their bound tables re-read their default index from the
  // dictionary here; this system connects to free tables only.
}

void TAdsConnection::CloseBoundDataSets() {
  const std::vector<TAdsExtendedDataSet*> bound = bound_;
  for (TAdsExtendedDataSet* data_set : bound) {
    try {
      data_set->ConnectionClosing();
    } catch (const std::exception&) {
      // A data set that fails to close must not keep the others open: the next one is closed.
    }
  }
}

void TAdsConnection::Disconnect_() {
  // Bound data sets are closed first, while the handle their tables depend on is still valid.
  CloseBoundDataSets();
  const uint32_t result = ads_.api.AdsDisconnect(handle_);
  // The handle is cleared before the failure is raised, so the object counts as disconnected even
  // when the engine reports an error.
  handle_ = 0;
  if (result != 0) throw AdsError(AdsErrorText(ads_));
}

std::string TAdsConnection::ConnectionType() const {
  if (!IsConnected()) return {};
  uint16_t type = 0;
  if (ads_.api.AdsGetConnectionType(handle_, &type) != 0) throw AdsError(AdsErrorText(ads_));
  switch (type) {
    case IX_CONNECTION_LOCAL:
      return "Local";
    case IX_CONNECTION_REMOTE:
      return "Remote";
    case IX_CONNECTION_INTERNET:
      return "Internet";
    default:
      // Any other type code is reported as empty rather than as an error.
      return {};
  }
}

void TAdsConnection::DictionaryVersion(uint16_t* major, uint16_t* minor) const {
  // Only dictionary connections have version numbers; this engine serves free tables only.
  *major = 0;
  *minor = 0;
}

void TAdsConnection::Attach(TAdsExtendedDataSet* data_set) {
  // A data set already in the list is not added twice, so repeated binding keeps one entry.
  if (std::find(bound_.begin(), bound_.end(), data_set) == bound_.end())
    bound_.push_back(data_set);
}

void TAdsConnection::Detach(TAdsExtendedDataSet* data_set) {
  // Removes every occurrence; a data set not in the list leaves it unchanged.
  bound_.erase(std::remove(bound_.begin(), bound_.end(), data_set), bound_.end());
}

TAdsConnection* FindConnection(const std::string& value, const uiport::Component* owner,
                               uint32_t thread_id) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mu);
  const auto& list = registry.connections;
  // Names are compared ignoring ASCII case, so "Conn" matches "CONN".
  auto named = [&value](const TAdsConnection* c) { return util::SameTextAscii(c->Name(), value); };
  for (TAdsConnection* c : list)
    if (named(c) && c->Owner() == owner && c->CreatingThreadId() == thread_id) return c;
  for (TAdsConnection* c : list)
    if (named(c) && c->CreatingThreadId() == thread_id) return c;
  for (TAdsConnection* c : list)
    if (named(c) && c->Owner() == owner) return c;
  // In this last pass each connection is tested for both forms before the next one, so list order
  // decides between a plain-name hit and a dotted hit. Example: a connection "Conn" owned by
  // "Form1" matches the value "form1.conn".
  for (TAdsConnection* c : list) {
    if (named(c)) return c;
    if (c->Owner() && util::SameTextAscii(c->Owner()->Name() + "." + c->Name(), value)) return c;
  }
  return nullptr;
}

size_t RegisteredConnectionCount() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mu);
  return registry.connections.size();
}

}  // namespace inxbld::db
