// Tables: TAdsExtendedTable (reindex with a page size, index handle by order, encryption on and
// off) and TAdsTable (the table file, its open and its index creation).
//
// Every engine failure raises EADSDatabaseError naming the table; the extended operations treat
// the engine's 5068 ("nothing to do") as success.
//
// Thread safety: one object is used on one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/ads_data_set.h"

namespace inxbld::db {

// CreateIndex options.
using TIndexOptions = uint32_t;
inline constexpr TIndexOptions ixPrimary = 1;
inline constexpr TIndexOptions ixUnique = 2;
inline constexpr TIndexOptions ixDescending = 4;
inline constexpr TIndexOptions ixCaseInsensitive = 8;
inline constexpr TIndexOptions ixExpression = 16;

class TAdsExtendedTable : public TAdsExtendedDataSet {
 public:
  using TAdsExtendedDataSet::TAdsExtendedDataSet;

  // On the open table (closed: the closed-data-set error): AdsReindex61 with AdsIndexPageSize.
  void ReindexWithPageSize();
  // AdsGetIndexHandleByOrder(order); 0 when the engine gives none.
  IxHandle IndexHandleByOrder(uint16_t order);
  // On the open table: IxVerifyTable, every order (and, on a shared handle, every full-text
  // index) checked against the records. One text per problem ("Order <name>: ..."); empty
  // when all is sound. Reads only.
  std::vector<std::string> VerifyIndexes();
  // AdsEnableEncryption(password) / AdsDisableEncryption. The password is never kept, logged or
  // put into an error text.
  void EnableEncryption(const std::string& password);
  void DisableEncryption();
  // AdsIsTableEncrypted; false when the engine gives no flag.
  bool IsEncrypted();
  // Re-reads the cursor position: at the beginning moves to the first record, at the end to
  // the last, else stays on the current record.
  void ResyncCursor();
};

class TAdsTable : public TAdsExtendedTable {
 public:
  TAdsTable(const AdsContext& ads, uiport::Component* owner = nullptr, std::string name = "");

  const std::string& TableName() const { return table_name_; }
  // Raises the open-data-set error (5121) when open.
  void SetTableName(const std::string& name);
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool exclusive);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);
  // When set, Open enables encryption with it on an encrypted table. Empty in this system.
  void SetEncryptionPassword(const std::string& password) { encryption_password_ = password; }

  // 1. 5121 errors: "Table is already open.", "Missing TableName property", "One of the
  //    DatabaseName property or the AdsConnection property must have a value.", "Internal
  //    Error: invalid connection handle."; a bound connection that is not connected is
  //    connected first.
  // 2. Path: data path + separator + TableName (free tables), TableName (dictionary).
  // 3. AdsOpenTable90 (type ADT, ANSI, proprietary locking, rights 1 when AdsRightsCheck else
  //    2, open options Exclusive 1 + read-only 2, collation).
  // 4. Enables encryption with EncryptionPassword when set and needed.
  // 5. Reads the table's properties and sets AdsIndexPageSize to the first index's page size
  //    (0 with no index), overwriting any value set before; applies the filter; first record.
  // Any failure after the engine opened the table closes it again before the error propagates.
  void Open() override;

  // Engine options: unique 1, descending 8, and 2 (compound) always (ADT); primary adds
  // nothing. A closed table is opened for the creation on a temporary handle and closed again
  // whatever the outcome. Case-insensitive with expression raises "ixCaseInsensitive is not
  // supported with ixExpression indexes" (5121); case-insensitive alone wraps each ";"-separated
  // field of character type (engine field types 4 and 23) in UPPER(). The page size is
  // AdsIndexPageSize; the index goes into the table's structural index file.
  void CreateIndex(const std::string& name, const std::string& expression,
                   TIndexOptions options);
  // The engine options CreateIndex hands the engine for options (pure).
  static uint32_t EngineIndexOptions(TIndexOptions options);

  std::string TableNameForError() const override { return table_name_; }

 private:
  IxHandle OpenHandle();
  std::string CaseInsensitiveExpression(IxHandle table, const std::string& expression);

  std::string table_name_;
  bool exclusive_ = false;
  bool read_only_ = false;
  std::string encryption_password_;
};

}  // namespace inxbld::db
