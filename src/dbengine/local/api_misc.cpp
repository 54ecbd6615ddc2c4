// Connections, encryption flags, statements, handle kinds and table creation.
#include "dbengine/local/api_impl.h"
#include "dbengine/local/api_support.h"
#include "dbengine/crypto/secret.h"

namespace inxbld::dbengine::api {

IxResult Impl_AdsConnect101(const char* connect_string, const void* options,
                            IxHandle* connection) {
  return Call([&](LocalEngine& e) {
    if (connect_string == nullptr) return NullArgument("connect_string");
    if (connection == nullptr) return NullArgument("connection");
    if (options != nullptr)
      return EngineStatus::Error(code::kInvalidArgument, "Connect options must be NULL.");
    return e.Connect(connect_string, connection);
  });
}

IxResult Impl_AdsDisconnect(IxHandle connection) {
  return Call([&](LocalEngine& e) { return e.Disconnect(connection); });
}

IxResult Impl_AdsGetConnectionType(IxHandle connection, uint16_t* type) {
  return Call([&](LocalEngine& e) {
    ConnectionObject* c;
    EngineStatus s = e.GetConnection(connection, &c);
    return s.ok() ? Put(c->type, type, "type") : s;
  });
}

// Encryption of an open table. An encrypted table opens locked; AdsEnableEncryption with its
// password opens its records and orders on this handle and puts the cursor on the first
// record, AdsDisableEncryption locks it again. Enabling a table that is not encrypted, or one
// already enabled, and disabling one not enabled, have nothing to do (5068).
IxResult Impl_AdsIsTableEncrypted(IxHandle table, uint16_t* encrypted) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    return s.ok() ? Put<uint16_t>(t->table->Encrypted() ? 1 : 0, encrypted, "encrypted") : s;
  });
}

IxResult Impl_AdsIsEncryptionEnabled(IxHandle table, uint16_t* enabled) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    const bool on = s.ok() && t->table->Encrypted() && !t->table->Locked();
    return s.ok() ? Put<uint16_t>(on ? 1 : 0, enabled, "enabled") : s;
  });
}

IxResult Impl_AdsEnableEncryption(IxHandle table, const char* password) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    if (!s.ok()) return s;
    std::string secret = password ? password : "";
    s = t->table->EnableEncryption(secret);
    crypto::Wipe(&secret);
    return s.ok() ? t->cursor->GotoTop() : s;
  });
}

IxResult Impl_AdsDisableEncryption(IxHandle table) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    if (!s.ok()) return s;
    s = t->table->DisableEncryption();
    return s.ok() ? t->cursor->GotoTop() : s;
  });
}

IxResult Impl_AdsGetHandleType(IxHandle handle, uint16_t* type) {
  return Call([&](LocalEngine& e) {
    HandleKind kind;
    EngineStatus s = e.Kind(handle, &kind);
    return s.ok() ? Put(uint16_t(kind), type, "type") : s;
  });
}

IxResult Impl_IxCreateTable(IxHandle connection, const char* name, const char* fields,
                            IxHandle* table) {
  return Call([&](LocalEngine& e) {
    if (name == nullptr) return NullArgument("name");
    if (fields == nullptr) return NullArgument("fields");
    EngineStatus s = e.CreateTable(connection, name, fields);
    if (!s.ok() || table == nullptr) return s;
    return e.OpenTable(connection, name, 0, table);
  });
}

}  // namespace inxbld::dbengine::api
