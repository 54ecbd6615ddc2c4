// The connection manager: the connection module TDBConnectionDM with the main connection
// DBConnection, the extra connections of a rebuild run, the handling of a failed connect (a
// message for the user, a detailed description in the activity log) and the descriptions of a
// connection and of the engine's ads.ini.
//
// The product keeps one module per process, made by EnsureConnectionModule over the services
// given to StartConnectionServices; the free functions below work on it. Tests may build their
// own TDBConnectionDM over their own services.
//
// Connections are local, or remote through the communication module to a running database
// server when the installation is a server installation (its marker file in DBSys).
//
// Texts: line breaks in the user texts are "\n\r" (line feed, carriage return), in the log texts
// "\r\n". No password ever appears in them.
// Thread safety: user-interface thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "db/ads_connection.h"
#include "db/ads_context.h"
#include "install/installation_folders.h"
#include "uiport/object_description.h"
#include "uiport/user_interface.h"

namespace inxbld::db {

// What the connection manager uses; everything must outlive the module.
struct DbServices {
  AdsContext ads;
  install::InstallationFolders& folders;
  uiport::UserInterface& ui;
};

// The prefix of the names of exclusive connections.
inline constexpr const char* kExclusiveConnectionPrefix = "CONNECTEXCLUSIVE";
// Names of the module and its connection, as tables name them ("DBConnectionDM.DBConnection").
inline constexpr const char* kConnectionModuleName = "DBConnectionDM";
inline constexpr const char* kMainConnectionName = "DBConnection";

class TDBConnectionDM : public uiport::Component {
 public:
  // DBConnectionDMCreate: DBConnection ([stADS_LOCAL], no login prompt) is pointed at the
  // database folder and connected through SetConnectionParams; a failed connect does not stop
  // the creation (it was shown and logged).
  explicit TDBConnectionDM(const DbServices& services);
  // DBConnectionDMDestroy: DBConnection.IsConnected := False (failures swallowed).
  ~TDBConnectionDM() override;

  TAdsConnection& DBConnection() { return *db_connection_; }
  const DbServices& Services() const { return services_; }

  // 1. Disconnects, sets AdsServerTypes ([stADS_REMOTE] on a server installation, else
  //    [stADS_LOCAL]) and ConnectPath := path; failures here propagate.
  // 2. Connects. On failure: default cursor; the user text of ConnectionErrorText; on an
  //    executable, the remote-session notice for engine code 5185, else the text through
  //    ShowAppMessage; the event "VurUzuDBConnectionDM.SetConnectionParams-Err" with "N", the
  //    user text and ConnectionInfo, and the exception.
  // 3. Always the event "VurUzuDBConnectionDM.SetConnectionParams-Gen" with Y/N and
  //    ConnectionInfo. Returns whether it connected; the connect failure never propagates.
  bool SetConnectionParams(TAdsConnection& connection, const std::string& path);

  // The text the user is shown for a failed connect of connection: for an engine error by its
  // code (6316 and 6633: the old-SQL-version texts; 5185: the remote-session text; any other:
  // the access-error text with the data path and the exception's message); for any other
  // exception the access-error text with the exception's message.
  std::string ConnectionErrorText(const TAdsConnection& connection, const std::exception& e);

  // A name starting with "CONNECTEXCLUSIVE" (case-sensitive), or any name on a server
  // installation: a new connection (no owner) named name, connected by SetConnectionParams
  // (*ok says whether it connected); the caller frees it with FreeConnection. Otherwise
  // DBConnection with *ok true. Failures outside the connect are logged
  // ("VurUzuDBConnectionDM.CreateConnection") and raised again.
  TAdsConnection* CreateConnection(const std::string& name, const std::string& path, bool* ok);
  // CreateConnection("CONNECTEXCLUSIVE" + a pseudo-random number below 100000, path): always
  // a new connection object.
  TAdsConnection* CreateExclusiveConnection(const std::string& path, bool* ok);
  // Disconnects and frees connection unless it is DBConnection; swallows every failure (a
  // connection whose disconnect failed is not freed); always clears the reference.
  void FreeConnection(TAdsConnection*& connection);
  // Connects DBConnection; on failure logs ".OpenMainConnection" and returns false.
  bool OpenMainConnection();

  // "ConnInfo: " + server flag "0"/"1" + " " + executable path, then " Con is Nil", or the
  // connection kind, connected "0"/"1", ConnectPath, Name, the two dictionary version numbers
  // and the creating thread, then "\r\n\r\n" + EngineIniInfo(). Never raises.
  std::string ConnectionInfo(const TAdsConnection* connection);
  // The executable's folder + "ads.ini": path, modification time and lines when it exists,
  // "NO ADS " + path when not. Never raises.
  std::string EngineIniInfo();

 private:
  DbServices services_;
  std::unique_ptr<TAdsConnection> db_connection_;
};

// The descriptions of ConnectionInfo and EngineIniInfo over given services. Never raise.
std::string DescribeConnection(const DbServices& services, const TAdsConnection* connection);
std::string DescribeEngineIni(const DbServices& services);

// --- the process's module -------------------------------------------------------------------

// The services of the process's module; must precede EnsureConnectionModule. The registered
// engine error box (AdsShowError) shows through services.ui from then on.
void StartConnectionServices(const DbServices& services);
// Whether StartConnectionServices was called (and StopConnectionServices not since).
bool ConnectionServicesStarted();
// The services given; throws std::logic_error before StartConnectionServices.
const DbServices& ConnectionServices();
// Frees the module (disconnecting DBConnection) and forgets the services.
void StopConnectionServices();

// Creates the module when there is none (which connects DBConnection); returns whether
// DBConnection is connected. false without services.
bool EnsureConnectionModule();
// The module, or nullptr.
TDBConnectionDM* ConnectionModule();
// false without a module; otherwise the module's OpenMainConnection.
bool OpenMainConnection();
TAdsConnection* CreateConnection(const std::string& name, const std::string& path, bool* ok);
TAdsConnection* CreateExclusiveConnection(const std::string& path, bool* ok);
// Without a module every connection counts as freeable.
void FreeConnection(TAdsConnection*& connection);
// The descriptions over the process's services ("" before StartConnectionServices).
std::string ConnectionInfo(const TAdsConnection* connection);
// ConnectionInfo of DBConnection; nullopt when there is no module.
std::optional<std::string> MainConnectionInfo();
std::string EngineIniInfo();

}  // namespace inxbld::db
