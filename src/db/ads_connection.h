// TAdsConnection: one connection to a folder of free tables through the engine.
//
// Every connection object registers itself at creation in one process-wide, lock-guarded
// registry and leaves it at destruction; tables and queries find their connection there by
// name (FindConnection, the four binding passes). Bound data sets stay bound across
// disconnects (closed, not detached); destroying the connection detaches them.
//
// Invariants: Handle() is non-zero exactly while IsConnected(); ConnectPath changes only while
// disconnected; the creating thread is fixed at construction.
// Thread safety: one object is used on one thread (the user-interface thread); the registry
// itself may be searched from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/ads_context.h"
#include "uiport/object_description.h"

namespace inxbld::db {

class TAdsExtendedDataSet;

// AdsServerTypes members (bit values as the engine's).
using TAdsServerTypes = uint32_t;
inline constexpr TAdsServerTypes stADS_REMOTE = 1;
inline constexpr TAdsServerTypes stADS_LOCAL = 2;
inline constexpr TAdsServerTypes stADS_AIS = 4;

// The longest data path the connection string can carry ("Data Source=%.255s;").
inline constexpr size_t kMaxDataPathLength = 255;

// Settings that add parts to the connection string only when set; this system leaves them all
// at their defaults.
struct TAdsConnectionSettings {
  std::string user_name, password;
  bool fips = false;  // "FIPS=" is always present
  std::string dd_password, encryption_type, tls_certificate, tls_common_name, tls_ciphers;
  std::string communication_type, compression;
  uint32_t sql_timeout = 0;
  bool increment_user_count = false;
  bool stored_procedure_connection = false;
  std::string date_format, table_type;
  std::string extra_connect_text;
};

// The connection string for a data path, server types and settings (pure); see
// TAdsConnection::ConnectionString.
std::string BuildConnectionString(const std::string& data_path, TAdsServerTypes server_types,
                                  const TAdsConnectionSettings& settings, bool dictionary);

class TAdsConnection : public uiport::Component {
 public:
  // Registers the object; the creating thread is the calling thread. ads must outlive it.
  TAdsConnection(const AdsContext& ads, uiport::Component* owner = nullptr,
                 std::string name = "");
  // Connected: closes its bound data sets and disconnects (5024 ignored, other failures
  // swallowed). Always detaches every bound data set and leaves the registry.
  ~TAdsConnection() override;
  TAdsConnection(const TAdsConnection&) = delete;
  TAdsConnection& operator=(const TAdsConnection&) = delete;

  const AdsContext& Context() const { return ads_; }

  // Name() and SetName() come from Component: the key tables and queries bind by.
  const std::string& ConnectPath() const { return connect_path_; }
  // Raises AdsConnectionError ("... may not be changed when IsConnected is TRUE") while
  // connected; otherwise stores the path and recomputes the dictionary flag.
  void SetConnectPath(const std::string& path);
  // True when ConnectPath ends, letter case ignored, with ".ADD" or "__rootdd".
  bool IsDictionaryConnection() const { return dictionary_; }
  // The alias whose ads.ini path stands in for an empty ConnectPath (empty: none).
  const std::string& AliasName() const { return alias_name_; }
  void SetAliasName(const std::string& alias) { alias_name_ = alias; }
  // ConnectPath, else the path of AliasName in ads.ini, else empty.
  std::string EffectiveDataPath() const;

  TAdsServerTypes AdsServerTypes() const { return server_types_; }
  void SetAdsServerTypes(TAdsServerTypes types) { server_types_ = types; }
  TAdsConnectionSettings& Settings() { return settings_; }
  bool LoginPrompt = false;
  bool StoreConnected = false;

  bool IsConnected() const { return handle_ != 0; }
  // True: connects (nothing when connected). Raises AdsConnectionError when no data path is
  // set, or when it is longer than kMaxDataPathLength (the engine would be handed a cut path,
  // which may name another folder); EADSDatabaseError (no data set) when the engine refuses.
  // On failure the object stays disconnected with its path kept.
  // False: disconnects (nothing when disconnected): closes every bound data set (failures
  // ignored), makes bound queries forget their statements, calls AdsDisconnect; the handle is
  // cleared whatever the result, then a failure raises AdsError with the engine's text.
  void SetIsConnected(bool connected);
  void Connect() { SetIsConnected(true); }
  void Disconnect() { SetIsConnected(false); }
  // The engine handle; 0 while disconnected.
  IxHandle Handle() const { return handle_; }

  // The connection string for the current settings (pure). Parts in order, each only when set:
  // Data Source (cut at 255 characters), User ID and Password (dictionary with a user name),
  // FIPS (always), DDPassword, EncryptionType, TLSCertificate, TLSCommonName, TLSCiphers,
  // CommType, Compression, SQLTimeout, IncrementUserCount, StoredProcedureConnection,
  // ServerType (LOCAL|REMOTE|INTERNET of AdsServerTypes), DateFormat, TableType, extra text.
  std::string ConnectionString() const;

  // "Local", "Remote", "Internet", or empty when disconnected or of another kind. Raises
  // AdsError when the engine cannot tell.
  std::string ConnectionType() const;
  // The dictionary's version numbers; both 0 when disconnected or not a dictionary connection.
  void DictionaryVersion(uint16_t* major, uint16_t* minor) const;
  uint32_t CreatingThreadId() const { return creating_thread_; }

  // The data sets currently bound to this connection, in binding order.
  const std::vector<TAdsExtendedDataSet*>& BoundDataSets() const { return bound_; }

 private:
  friend class TAdsExtendedDataSet;
  void Attach(TAdsExtendedDataSet* data_set);
  void Detach(TAdsExtendedDataSet* data_set);
  void CloseBoundDataSets();
  void Connect_();
  void Disconnect_();

  AdsContext ads_;
  std::string connect_path_;
  std::string alias_name_;
  bool dictionary_ = false;
  TAdsServerTypes server_types_ = stADS_LOCAL;
  TAdsConnectionSettings settings_;
  IxHandle handle_ = 0;
  uint32_t creating_thread_ = 0;
  std::vector<TAdsExtendedDataSet*> bound_;
};

// The registry search of a data set's DatabaseName, names compared without regard to case; the
// first hit of these passes wins:
//   1. Name == value, same owner as the data set, created by thread_id;
//   2. Name == value, created by thread_id;
//   3. Name == value, same owner;
//   4. Name == value, or owner's name + "." + Name == value.
// nullptr when none matches. Searches under the registry's lock.
TAdsConnection* FindConnection(const std::string& value, const uiport::Component* owner,
                               uint32_t thread_id);

// Connections currently registered (a snapshot, for tests and diagnostics).
size_t RegisteredConnectionCount();

}  // namespace inxbld::db
