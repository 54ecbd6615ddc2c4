// The database port of the rebuild engine over the access layer: MainTbl is a TAdsTable bound
// by name to the main connection ("DBConnectionDM.DBConnection", with rights checking off),
// AdsQuery1 and AdsQuery2 are TAdsQuery objects bound to the main connection, and the
// connection operations are the connection module's.
//
// The access objects are components of the given owner (the engine data module), so engine
// errors name them as the product always has. The connection services (db::StartConnection
// Services) must be started before a run.
//
// Thread safety: user-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "db/ads_connection.h"
#include "db/ads_context.h"
#include "db/ads_query.h"
#include "db/ads_table.h"
#include "engine/database_port.h"

namespace inxbld::engine {

class AdsDatabase : public DatabasePort {
 public:
  // ads must outlive the object; owner (may be nullptr) owns the three access objects.
  AdsDatabase(const db::AdsContext& ads, uiport::Component* owner);
  ~AdsDatabase() override;

  RebuildTable& MainTbl() override;
  RebuildQuery& AdsQuery1() override;
  RebuildQuery& AdsQuery2() override;

  bool EnsureConnectionModule() override;
  std::string MainConnectionInfo() override;
  std::string MainConnectPath() override;
  void SetMainConnected(bool connected) override;
  bool CreateExclusiveConnection(const std::string& path, std::string* name) override;
  void FreeExclusiveConnection() override;

 private:
  class Table;
  class Query;
  // Binds the three objects to the main connection once the connection module exists.
  void BindToMainConnection();

  db::AdsContext ads_;
  std::unique_ptr<Table> main_tbl_;
  std::unique_ptr<Query> query1_, query2_;
  db::TAdsConnection* exclusive_ = nullptr;
  bool bound_ = false;
};

}  // namespace inxbld::engine
