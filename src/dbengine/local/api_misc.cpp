// Connections, encryption flags, statements, handle kinds and table creation.
#include "dbengine/local/api_impl.h"
#include "dbengine/local/api_support.h"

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

// Tables of this version are never encrypted: the flags read 0, enabling and disabling
// encryption has nothing to do (5068).
IxResult Impl_AdsIsTableEncrypted(IxHandle table, uint16_t* encrypted) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    return s.ok() ? Put<uint16_t>(0, encrypted, "encrypted") : s;
  });
}

IxResult Impl_AdsIsEncryptionEnabled(IxHandle table, uint16_t* enabled) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    return s.ok() ? Put<uint16_t>(0, enabled, "enabled") : s;
  });
}

IxResult Impl_AdsEnableEncryption(IxHandle table, const char* password) {
  (void)password;
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    if (!s.ok()) return s;
    return EngineStatus::Error(code::kNothingToDo,
                               "The table is not encrypted; there is nothing to enable.");
  });
}

IxResult Impl_AdsDisableEncryption(IxHandle table) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    if (!s.ok()) return s;
    return EngineStatus::Error(code::kNothingToDo,
                               "Encryption is not enabled; there is nothing to disable.");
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
