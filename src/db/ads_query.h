// TAdsQuery: an SQL statement run on its connection's folder.
//
// The statement handle is created by the first ExecuteSql and kept for later executions; it is
// forgotten when the connection disconnects (the engine frees statements with it), released by
// ReleaseStatement, and closed at destruction. Handles are never reused by the engine, so a
// freed handle simply stops being a statement: ExecuteSql then prepares a new one.
//
// Thread safety: one object is used on one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/ads_data_set.h"

namespace inxbld::db {

class TAdsQuery : public TAdsExtendedDataSet {
 public:
  TAdsQuery(const AdsContext& ads, uiport::Component* owner = nullptr, std::string name = "");
  // Closes its statement (AdsCloseSQLStatement, 5106 ignored, failures swallowed) when its
  // connection is still connected or it holds its own connection handle.
  ~TAdsQuery() override;

  // The statement text, one line per entry.
  const std::vector<std::string>& SQL() const { return sql_; }
  std::string SQLText() const;  // lines joined with "\r\n"
  // Checks the text with AdsGetSQLStmtParams (EADSDatabaseError when it does not parse; the
  // text is then not changed), closes the query, marks it unprepared (the statement handle is
  // kept) and takes the parameters (":name") from the text.
  void SetSQL(const std::vector<std::string>& lines);
  void SetSQL(const std::string& text);
  // Parameter names in order of first appearance, without ":".
  const std::vector<std::string>& Params() const { return params_; }

  // Runs the text. The query must be closed (else the 5121 open-data-set error).
  // 1. Keeps the statement handle while AdsGetHandleType calls it a statement; otherwise raises
  //    "The DatabaseName property has not been assigned a value." (5121) without DatabaseName
  //    or connection, else connects as needed and calls AdsCreateSQLStatement.
  // 2. Sets the statement's table options (proprietary locking, collation, rights, read-only
  //    result, ADT, constrained updates, all columns).
  // 3. Prepares the text; binds every parameter as empty (AdsSetEmpty).
  // 4. Executes; an error whose message holds "7209" releases the statement first.
  // 5. Reads the affected rows (5117: -1). 6. Closes a returned cursor at once.
  // Engine failures raise EADSDatabaseError naming the query.
  void ExecuteSql();
  // Raises the 5121 open-data-set error when open; otherwise AdsCloseSQLStatement (5106
  // ignored) and forgets the statement and connection handles.
  void ReleaseStatement();
  // Affected rows of the last execution (-1 when the engine counted none).
  int64_t RowsAffected() const { return rows_affected_; }
  // The current statement handle (0: none).
  IxHandle StatementHandle() const { return statement_; }
  bool Prepared() const { return prepared_; }

  // A query has nothing to open in this system: ExecuteSql closes any cursor at once.
  void Open() override;

  bool GetQuerySql(std::vector<std::string>* lines) const override;
  void ConnectionClosing() override;

 private:
  IxHandle ObtainStatement();
  void ParseParams();

  std::vector<std::string> sql_;
  std::vector<std::string> params_;
  IxHandle statement_ = 0;
  IxHandle statement_connection_ = 0;
  bool prepared_ = false;
  int64_t rows_affected_ = 0;
};

}  // namespace inxbld::db
