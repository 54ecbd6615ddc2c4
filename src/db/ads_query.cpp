/*
 * Keeps an SQL text as lines, derives its parameter names, and runs it through one engine
 * statement handle that is reused between executions. SetSQL validates and stores the text, then
 * re-derives the parameters. ExecuteSql obtains or re-creates the handle, applies the table
 * options, prepares, binds every parameter empty, executes and records the affected-row count.
 * ReleaseStatement, ConnectionClosing and the destructor each forget the handle. Only
 * ReleaseStatement and the destructor ask the engine to close it.
 */
#include "db/ads_query.h"

#include <cctype>

#include "db/ads_errors.h"

namespace inxbld::db {

TAdsQuery::TAdsQuery(const AdsContext& ads, uiport::Component* owner, std::string name)
    : TAdsExtendedDataSet(ads, "TAdsQuery", owner, std::move(name)) {}

TAdsQuery::~TAdsQuery() {
  TAdsDataSet::Close();
  // The close is attempted only while the connection can still answer; after a disconnect the
  // engine has already freed the statement.
  const bool connected = (AdsConnection() && AdsConnection()->IsConnected()) ||
                         OwnConnectionHandle() != 0;
  // 5106 (already closed) and any other failure: the query is going away.
  if (statement_ != 0 && connected) (void)ads_.api.AdsCloseSQLStatement(statement_);
  statement_ = 0;
}

std::string TAdsQuery::SQLText() const {
  std::string text;
  for (size_t i = 0; i < sql_.size(); ++i) {
    if (i) text += "\r\n";
    text += sql_[i];
  }
  return text;
}

// Example: "a\r\nb" gives {"a","b"}. A trailing newline adds a final empty line, so "a\n" gives
// {"a",""}.
void TAdsQuery::SetSQL(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  SetSQL(lines);
}

void TAdsQuery::SetSQL(const std::vector<std::string>& lines) {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += "\r\n";
    joined += lines[i];
  }
  // The engine checks the text first: a text it cannot read leaves the query as it was.
  char names[4096] = {};
  uint32_t length = sizeof names;
  // 5005 only means the 4096-byte name buffer was too small, so the text parsed and is accepted.
  // The names written there are unused; parameters come from ParseParams.
  const uint32_t result = ads_.api.AdsGetSQLStmtParams(joined.c_str(), names, &length);
  if (result != kAdsBufferTooSmall) CheckEngineResult(ads_, result, this);
  // Nothing is changed until the check has passed, so a rejected text leaves lines, parameters and
  // prepared state untouched.
  Close();
  prepared_ = false;
  sql_ = lines;
  ParseParams();
}

void TAdsQuery::ParseParams() {
  // ":name" outside quoted texts; each name once, in order of first appearance.
  params_.clear();
  const std::string text = SQLText();
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (c != ':' || i + 1 >= text.size()) continue;
    size_t end = i + 1;
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
      ++end;
    if (end == i + 1) continue;
    const std::string name = text.substr(i + 1, end - i - 1);
    bool known = false;
    for (const std::string& p : params_) known = known || p == name;
    if (!known) params_.push_back(name);
    // Resumes after the name so its characters are not scanned again.
    i = end - 1;
  }
}

void TAdsQuery::Open() {
  // The statements of this system return no rows the caller reads: run it, close the cursor.
  ExecuteSql();
}

IxHandle TAdsQuery::ObtainStatement() {
  if (statement_ != 0) {
    uint16_t kind = 0;
    // Handles are never reused: a freed statement no longer answers as one.
    if (ads_.api.AdsGetHandleType(statement_, &kind) == 0 && kind == IX_HANDLE_STATEMENT)
      return statement_;
    statement_ = 0;
    prepared_ = false;
  }
  // Only an object with neither a database name nor a connection is refused, and that happens
  // before any engine call.
  if (DatabaseName().empty() && !AdsConnection())
    RaiseInternalError(ads_text::kNoDatabaseName, this);
  const IxHandle connection = ConnectionHandle();
  IxHandle statement = 0;
  CheckEngineResult(ads_, ads_.api.AdsCreateSQLStatement(connection, &statement), this);
  statement_ = statement;
  statement_connection_ = connection;
  prepared_ = false;
  return statement_;
}

void TAdsQuery::ExecuteSql() {
  CheckInactive();
  const dbengine::EngineApi& api = ads_.api;
  const IxHandle statement = ObtainStatement();
  const std::string& collation = AdsTableOptions().AdsCollation;
  // The options are applied on every execution, before AdsPrepareSQL, whether the handle is new or
  // reused. Rights checking maps true to 1 and false to 2.
  CheckEngineResult(ads_, api.AdsStmtSetTableLockType(statement, IX_LOCKING_PROPRIETARY), this);
  CheckEngineResult(ads_, api.AdsStmtSetTableCollation(statement, collation.c_str()), this);
  CheckEngineResult(ads_, api.AdsStmtSetTableRights(statement, AdsRightsCheck() ? 1 : 2), this);
  CheckEngineResult(ads_, api.AdsStmtSetTableReadOnly(statement, 1), this);
  CheckEngineResult(ads_, api.AdsStmtSetTableType(statement, kAdsTableTypeAdt), this);
  CheckEngineResult(ads_, api.AdsStmtConstrainUpdates(statement, 2), this);
  CheckEngineResult(ads_, api.AdsStmtReadAllColumns(statement, 2), this);
  const std::string text = SQLText();
  CheckEngineResult(ads_, api.AdsPrepareSQL(statement, text.c_str()), this);
  prepared_ = true;
  // Binding follows preparation. Every name found by ParseParams gets an empty value, so none is
  // left unbound.
  for (const std::string& param : params_)
    CheckEngineResult(ads_, api.AdsSetEmpty(statement, param.c_str()), this);
  IxHandle cursor = 0;
  try {
    CheckEngineResult(ads_, api.AdsExecuteSQL(statement, &cursor), this);
  } catch (const EADSDatabaseError& e) {
    // A message containing 7209 drops the statement handle so that the next run creates a fresh
    // one. The original error is then rethrown.
    if (e.Message().find("7209") != std::string::npos) ReleaseStatement();
    throw;
  }
  uint32_t rows = 0;
  const uint32_t counted = api.AdsGetRecordCount(statement, 0, &rows);
  if (counted == kAdsNoRowCount) {
    rows_affected_ = -1;
  } else {
    // On a failed count, the cursor is closed before CheckEngineResult throws so that it is not
    // left open. On success it is closed below instead.
    if (counted != 0 && cursor != 0) (void)api.AdsCloseTable(cursor);
    CheckEngineResult(ads_, counted, this);
    rows_affected_ = rows;
  }
  if (cursor != 0) (void)api.AdsCloseTable(cursor);
}

void TAdsQuery::ReleaseStatement() {
  CheckInactive();
  if (statement_ != 0) {
    const uint32_t result = ads_.api.AdsCloseSQLStatement(statement_);
    // The handles are cleared before the result is checked, so even a failing close leaves no
    // statement behind.
    statement_ = 0;
    statement_connection_ = 0;
    prepared_ = false;
    if (result != kAdsStatementClosed) CheckEngineResult(ads_, result, this);
  }
  statement_connection_ = 0;
}

// Always succeeds, with a copy of the stored lines.
bool TAdsQuery::GetQuerySql(std::vector<std::string>* lines) const {
  *lines = sql_;
  return true;
}

void TAdsQuery::ConnectionClosing() {
  Close();
  // The engine frees a connection's statements with it.
  statement_ = 0;
  statement_connection_ = 0;
  prepared_ = false;
}

}  // namespace inxbld::db
