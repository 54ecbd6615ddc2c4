/*
 * Manages the main database connection, the extra connections of a run, and one connection module
 * per process. StartConnectionServices stores a copy of the services and registers the engine
 * error box. EnsureConnectionModule then builds a TDBConnectionDM, whose constructor connects the
 * main connection through SetConnectionParams. The free functions forward to that module, or fall
 * back to plain behaviour when there is none. A failed connect becomes a user text through
 * ConnectionErrorText and is written to the activity log under the tags below.
 * StopConnectionServices destroys the module before it unregisters the error box.
 */
#include "db/connection_module.h"

#include <stdexcept>

#include "db/ads_errors.h"
#include "db/db_texts.h"
#include "db/engine_error_box.h"
#include "install/path_text.h"
#include "log/event_service.h"
#include "uiport/text_resources.h"
#include "util/flags.h"

namespace inxbld::db {
namespace {

// These are the event tags handed to log::HandleEvent, so each failure can be told apart in the
// activity log.
constexpr const char* kSetParamsErrTag = "VurUzuDBConnectionDM.SetConnectionParams-Err";
constexpr const char* kSetParamsGenTag = "VurUzuDBConnectionDM.SetConnectionParams-Gen";
constexpr const char* kCreateConnectionTag = "VurUzuDBConnectionDM.CreateConnection";
constexpr const char* kOpenMainConnectionTag = ".OpenMainConnection";

// Returns null for any exception that is not an engine error, so one catch block can handle both
// kinds and check the code only when there is one.
const EADSDatabaseError* AsEngineError(const std::exception& e) {
  return dynamic_cast<const EADSDatabaseError*>(&e);
}

}  // namespace

TDBConnectionDM::TDBConnectionDM(const DbServices& services)
    : uiport::Component("TDBConnectionDM", "VurUzuDBConnectionDM", kConnectionModuleName,
                        nullptr, uiport::ComponentKind{false, false, true}),
      services_(services),
      db_connection_(std::make_unique<TAdsConnection>(services.ads, this, kMainConnectionName)) {
  AddDatabaseTexts();
  // These settings are made before SetConnectionParams runs, and SetConnectionParams then replaces
  // the server type to suit the installation.
  db_connection_->SetAdsServerTypes(stADS_LOCAL);
  db_connection_->LoginPrompt = false;
  db_connection_->StoreConnected = false;
  // A failed connect only makes this return false, so the constructor still completes and leaves a
  // module whose main connection is not connected.
  SetConnectionParams(*db_connection_, services_.folders.GetDBFolder());
}

TDBConnectionDM::~TDBConnectionDM() {
  try {
    // A destructor must not let an exception out, so a failed disconnect is swallowed and the
    // unique_ptr still deletes the connection.
    db_connection_->SetIsConnected(false);
  } catch (const std::exception&) {
    // The process is ending; the connection object goes away with its handle cleared anyway.
  }
}

std::string TDBConnectionDM::ConnectionErrorText(const TAdsConnection& connection,
                                                 const std::exception& e) {
  AddDatabaseTexts();
  // The code switch applies only to engine errors; every other exception goes on to the generic
  // access text.
  if (const EADSDatabaseError* engine = AsEngineError(e)) {
    switch (engine->EngineErrorCode()) {
      case kAdsOldServer6316:
        return uiport::ResourceText(text_id::kOldSqlVersion6316);
      case kAdsOldServer6633:
        return uiport::ResourceText(text_id::kOldSqlVersion6633);
      case kAdsRemoteSession:
        return uiport::ResourceText(text_id::kRemoteSessionStopped);
      default:
        break;
    }
  }
  // Any other failure, of the engine or not: the access-error text, so that the user never
  // sees an empty box.
  std::string text;
  // On a server installation the connect path is wrapped in parentheses. Both branches break lines
  // with "\n\r", as the user texts do.
  if (services_.folders.IsServerInstallation())
    text = uiport::ResourceText(text_id::kServerAccessError) + "\n\r(" + connection.ConnectPath() +
           ")";
  else
    text = uiport::ResourceText(text_id::kDatabaseAccessError) + "\n\r" + connection.ConnectPath();
  // The exception's message comes after a blank line, so the text is never empty, even when the
  // resource text is.
  return text + "\n\r\n\r" + e.what();
}

bool TDBConnectionDM::SetConnectionParams(TAdsConnection& connection, const std::string& path) {
  // The connection is disconnected first so that its server type and path can change. These three
  // steps sit outside the try, so their failures reach the caller.
  connection.SetIsConnected(false);
  connection.SetAdsServerTypes(services_.folders.IsServerInstallation() ? stADS_REMOTE
                                                                        : stADS_LOCAL);
  connection.SetConnectPath(path);
  bool connected = false;
  try {
    connection.SetIsConnected(true);
    // This is reached only when the connect did not throw, so connected stays false on every
    // failure path.
    connected = true;
  } catch (const std::exception& e) {
    // The busy cursor is cleared before any message box appears.
    services_.ui.SetBusyCursor(false);
    const std::string user_text = ConnectionErrorText(connection, e);
    // The message is shown only when not running as a module DLL, but the failure is logged in
    // both cases.
    if (!services_.folders.Module().IsModuleDLL()) {
      const EADSDatabaseError* engine = AsEngineError(e);
      if (engine && engine->EngineErrorCode() == kAdsRemoteSession)
        services_.ui.ShowRemoteSessionNotice();
      else
        services_.ui.ShowAppMessage(user_text);
    }
    // connected is always false here, so the event starts with "N".
    log::HandleEvent(nullptr, kSetParamsErrTag,
                     util::BoolToYN(connected) + "\r\n" + user_text + "\r\n\r\n" +
                         ConnectionInfo(&connection),
                     &e);
  }
  // This is logged after success and after failure alike, so every connect attempt leaves an
  // entry.
  log::HandleEvent(nullptr, kSetParamsGenTag,
                   util::BoolToYN(connected) + "\r\n" + ConnectionInfo(&connection), nullptr);
  return connected;
}

TAdsConnection* TDBConnectionDM::CreateConnection(const std::string& name,
                                                  const std::string& path, bool* ok) {
  *ok = false;
  try {
    // rfind(prefix, 0) == 0 tests whether name starts with the prefix. For example,
    // "CONNECTEXCLUSIVE42" gets a new connection, while "Reports" on a local installation gets the
    // shared main connection.
    if (name.rfind(kExclusiveConnectionPrefix, 0) == 0 ||
        services_.folders.IsServerInstallation()) {
      auto connection = std::make_unique<TAdsConnection>(services_.ads, nullptr, name);
      *ok = SetConnectionParams(*connection, path);
      // Ownership passes to the caller even when the connect failed (*ok false), and
      // FreeConnection deletes the object.
      return connection.release();
    }
    *ok = true;
    // The main connection stays owned by the module, and FreeConnection recognises it and does not
    // delete it.
    return db_connection_.get();
  } catch (const std::exception& e) {
    *ok = false;
    log::HandleEvent(nullptr, kCreateConnectionTag, name, &e);
    // *ok has been reset to false before the exception is raised again.
    throw;
  }
}

TAdsConnection* TDBConnectionDM::CreateExclusiveConnection(const std::string& path, bool* ok) {
  // The prefix makes CreateConnection take the new-connection branch even on a local installation.
  // For example, Random giving 4711 yields "CONNECTEXCLUSIVE4711".
  const std::string name =
      kExclusiveConnectionPrefix + std::to_string(services_.ads.env.Random(100000));
  return CreateConnection(name, path, ok);
}

void TDBConnectionDM::FreeConnection(TAdsConnection*& connection) {
  // The main connection is never disconnected or deleted here, because it belongs to the module.
  if (connection && connection != db_connection_.get()) {
    try {
      connection->SetIsConnected(false);
      delete connection;
    } catch (const std::exception&) {
      // A connection whose disconnect failed is left as it is; the caller goes on.
    }
  }
  // The reference is cleared in every case, including when it pointed at the main connection.
  connection = nullptr;
}

bool TDBConnectionDM::OpenMainConnection() {
  try {
    db_connection_->SetIsConnected(true);
    // The result is the connection's actual state after the call, not just the absence of an
    // exception.
    return db_connection_->IsConnected();
  } catch (const std::exception& e) {
    log::HandleEvent(nullptr, kOpenMainConnectionTag, "", &e);
    return false;
  }
}

std::string TDBConnectionDM::ConnectionInfo(const TAdsConnection* connection) {
  return DescribeConnection(services_, connection);
}

std::string TDBConnectionDM::EngineIniInfo() { return DescribeEngineIni(services_); }

// --- the process's module -------------------------------------------------------------------

namespace {

// Holds copies of the services, so the module built over them does not depend on the caller's
// DbServices object living on.
struct ProcessConnections {
  std::unique_ptr<DbServices> services;
  std::unique_ptr<TDBConnectionDM> module;
};

ProcessConnections& Process() {
  // The object is allocated once and never deleted, so it is never destroyed during static
  // destruction at process exit.
  static auto* process = new ProcessConnections();
  return *process;
}

TDBConnectionDM& RequireModule() {
  TDBConnectionDM* module = ConnectionModule();
  // The Create* functions need a module and raise this error instead of returning null.
  if (!module) throw uiport::Exception("The connection module has not been created.");
  return *module;
}

}  // namespace

void StartConnectionServices(const DbServices& services) {
  ProcessConnections& p = Process();
  // Any earlier module is destroyed first, disconnecting its main connection, so a restart needs
  // EnsureConnectionModule again.
  p.module.reset();
  p.services = std::make_unique<DbServices>(services);
  AddDatabaseTexts();
  RegisterEngineErrorBox(services.ads.api, services.ui);
}

bool ConnectionServicesStarted() { return Process().services != nullptr; }

const DbServices& ConnectionServices() {
  if (!Process().services) throw std::logic_error("the connection services were not started");
  return *Process().services;
}

void StopConnectionServices() {
  ProcessConnections& p = Process();
  p.module.reset();
  // The module is already gone at this point, and the error box is unregistered only when services
  // were started.
  if (p.services) UnregisterEngineErrorBox(p.services->ads.api);
  p.services.reset();
}

bool EnsureConnectionModule() {
  ProcessConnections& p = Process();
  if (!p.services) return false;
  // The constructor tries to connect only once. Later calls do not reconnect; they just report the
  // state, and OpenMainConnection retries the connect.
  if (!p.module) p.module = std::make_unique<TDBConnectionDM>(*p.services);
  return p.module->DBConnection().IsConnected();
}

TDBConnectionDM* ConnectionModule() { return Process().module.get(); }

bool OpenMainConnection() {
  TDBConnectionDM* module = ConnectionModule();
  return module ? module->OpenMainConnection() : false;
}

TAdsConnection* CreateConnection(const std::string& name, const std::string& path, bool* ok) {
  return RequireModule().CreateConnection(name, path, ok);
}

TAdsConnection* CreateExclusiveConnection(const std::string& path, bool* ok) {
  return RequireModule().CreateExclusiveConnection(path, ok);
}

void FreeConnection(TAdsConnection*& connection) {
  if (TDBConnectionDM* module = ConnectionModule()) {
    module->FreeConnection(connection);
    return;
  }
  // With no module there is no main connection to protect, so any non-null connection is
  // disconnected and deleted.
  if (connection) {
    try {
      connection->SetIsConnected(false);
      delete connection;
    } catch (const std::exception&) {
      // As with a module: a connection whose disconnect failed is left as it is.
    }
  }
  connection = nullptr;
}

std::string ConnectionInfo(const TAdsConnection* connection) {
  // Before StartConnectionServices this returns an empty string rather than throwing as
  // ConnectionServices would.
  return ConnectionServicesStarted() ? DescribeConnection(ConnectionServices(), connection) : "";
}

std::optional<std::string> MainConnectionInfo() {
  TDBConnectionDM* module = ConnectionModule();
  if (!module) return std::nullopt;
  // Returns a value only when a module exists, even if its connection is not connected.
  return module->ConnectionInfo(&module->DBConnection());
}

std::string EngineIniInfo() {
  return ConnectionServicesStarted() ? DescribeEngineIni(ConnectionServices()) : "";
}

}  // namespace inxbld::db
