// The common base of tables and queries.
//
// TAdsDataSet: open and close, navigation over the visible records, fields as text, the record
// filter and the table options. TAdsExtendedDataSet adds the binding to a connection object,
// by DatabaseName (the registry search of ads_connection.h) or directly (SetAdsConnection).
//
// A data set that no connection has claimed keeps its DatabaseName as a data path (or, for a
// name without a separator that names an alias in ads.ini [Databases], that alias's path) and
// connects a handle of its own to it when it needs one; that handle is disconnected when the
// data set is destroyed.
//
// Invariants: Handle() is non-zero exactly while Active(); DatabaseName, AdsConnection and the
// table's name change only while closed.
// Thread safety: one object is used on one thread.
#pragma once

#include <cstdint>
#include <string>

#include "db/ads_connection.h"
#include "db/ads_context.h"
#include "uiport/object_description.h"

namespace inxbld::db {

// Engine table options of a data set.
struct TAdsTableOptions {
  // Page size of the table's first index, set by Open; 0 when none is known. CreateIndex and
  // ReindexWithPageSize pass it to the engine.
  uint16_t AdsIndexPageSize = 0;
  bool AdsRightsCheck = true;
  // Empty: the connection's collation; else "ANSI".
  std::string AdsCollation;
};

// Table type of every data set of this system (ADT).
inline constexpr uint16_t kAdsTableTypeAdt = 3;

class TAdsDataSet : public uiport::Component {
 public:
  TAdsDataSet(const AdsContext& ads, std::string class_name, uiport::Component* owner,
              std::string name);
  // Closes the data set (failures swallowed).
  ~TAdsDataSet() override;
  TAdsDataSet(const TAdsDataSet&) = delete;
  TAdsDataSet& operator=(const TAdsDataSet&) = delete;

  const AdsContext& Context() const { return ads_; }

  bool Active() const { return handle_ != 0; }
  // True: Open(); False: Close().
  void SetActive(bool active);
  // Opens the data set (what that means is the derived class's; see TAdsTable::Open).
  virtual void Open() = 0;
  // AdsCloseTable; any failure is swallowed; the handle is cleared. Nothing when closed.
  virtual void Close();

  // Navigation over the visible records in the current order. First: to the first visible
  // record. Next: to the following one. Eof: past the last (also on an empty table).
  // Raise EADSDatabaseError on engine failures (the closed-data-set error when closed).
  void First();
  void Next();
  bool Eof();
  // The named field of the current record as text ("" for null).
  std::string FieldByName(const std::string& field);

  const std::string& Filter() const { return filter_; }
  // On an open, filtered data set the new expression replaces the active filter at once.
  void SetFilter(const std::string& filter);
  bool Filtered() const { return filtered_; }
  // On an open data set: true sets Filter as an optimized filter (AdsSetExact22, AdsSetAOF);
  // false clears it (AdsClearAOF, 5037 ignored) and moves to the first record.
  void SetFiltered(bool filtered);

  TAdsTableOptions& AdsTableOptions() { return options_; }
  const TAdsTableOptions& AdsTableOptions() const { return options_; }
  uint16_t AdsIndexPageSize() const { return options_.AdsIndexPageSize; }
  void SetAdsIndexPageSize(uint16_t page_size) { options_.AdsIndexPageSize = page_size; }
  bool AdsRightsCheck() const { return options_.AdsRightsCheck; }
  void SetAdsRightsCheck(bool check) { options_.AdsRightsCheck = check; }

  // The engine handle of the open table or cursor; 0 while closed.
  IxHandle Handle() const { return handle_; }

  // What an EADSDatabaseError names of this data set (fields 5 to 7).
  virtual std::string DatabaseNameForError() const { return {}; }
  virtual std::string DataPathForError() const { return {}; }
  virtual std::string TableNameForError() const { return {}; }

 protected:
  // Raises the 5121 error "Cannot perform this operation on an open dataset" when open.
  void CheckInactive() const;
  // Raises the closed-data-set error when closed.
  void CheckActive() const;
  // Takes over an opened engine handle: reads the table's type, record length and open
  // options, the first index's page size (0 when none or on any failure there), applies the
  // filter when Filtered and moves to the first record. Any failure closes the handle again
  // before the error propagates.
  void TakeOpenedHandle(IxHandle handle);
  void ApplyFilter();
  void SetHandle(IxHandle handle) { handle_ = handle; }

  AdsContext ads_;

 private:
  IxHandle handle_ = 0;
  std::string filter_;
  bool filtered_ = false;
  TAdsTableOptions options_;
};

class TAdsExtendedDataSet : public TAdsDataSet {
 public:
  TAdsExtendedDataSet(const AdsContext& ads, std::string class_name, uiport::Component* owner,
                      std::string name);
  // Closes, disconnects its own handle (if any) and leaves its connection.
  ~TAdsExtendedDataSet() override;

  const std::string& DatabaseName() const { return database_name_; }
  // Raises the open-data-set error (5121) when open. Searches the registry (FindConnection with
  // this data set's owner and the calling thread); on a hit, leaves the previous connection and
  // binds to the one found. Otherwise the previous binding stays and the value is kept as the
  // data path (or an ads.ini alias's path).
  void SetDatabaseName(const std::string& name);
  TAdsConnection* AdsConnection() const { return connection_; }
  // Raises "Table must not be Active." (5121) when open; nullptr unbinds.
  void SetAdsConnection(TAdsConnection* connection);

  // The data path: the bound connection's, else the kept path, else empty.
  std::string DataPath() const;
  // The connection handle to work on: the bound connection's (connected first when needed),
  // else a handle of this data set's own connected to the kept path. Raises the 5121 errors
  // "One of the DatabaseName property or the AdsConnection property must have a value." when
  // there is no path and "Internal Error: invalid connection handle." when no handle results.
  IxHandle ConnectionHandle();
  // True when the bound connection is a dictionary connection.
  bool OnDictionary() const;

  std::string DatabaseNameForError() const override { return database_name_; }
  std::string DataPathForError() const override { return DataPath(); }

  // Called by the connection: before its disconnect (close and forget statements), and when it
  // is destroyed (detach).
  virtual void ConnectionClosing();
  void ConnectionGone();

 protected:
  // The handle of this data set's own connection (0: none).
  IxHandle OwnConnectionHandle() const { return own_connection_; }

 private:
  void Bind(TAdsConnection* connection);
  void DropOwnConnection();

  std::string database_name_;
  std::string kept_path_;
  TAdsConnection* connection_ = nullptr;
  IxHandle own_connection_ = 0;
};

}  // namespace inxbld::db
