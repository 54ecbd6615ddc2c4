// SQL statements: handles, table options, texts and parameters, execution through the
// statement layer (sql/statement.h) on the connection's folder, and result cursors.
#include "dbengine/local/api_impl.h"
#include "dbengine/local/api_support.h"

namespace inxbld::dbengine::api {
namespace {

// Looks up the statement handle under the engine lock and runs body on its SqlStatement; a bad
// handle returns GetStatement's error without calling body.
template <class Body>
IxResult OnStatement(IxHandle statement, Body body) {
  return Call([&](LocalEngine& e) {
    StatementObject* st;
    EngineStatus s = e.GetStatement(statement, &st);
    return s.ok() ? body(*st->statement) : s;
  });
}

// Turns the 0/1/2 option values into a bool: 1 gives true, 0 and 2 give false, and anything above
// 2 is rejected without touching out.
EngineStatus Flag(uint16_t value, const char* what, bool* out) {
  if (value > 2)
    return EngineStatus::Error(code::kInvalidArgument, std::string("Invalid ") + what + " " +
                                                           std::to_string(value) + ".");
  *out = value == 1;
  return EngineStatus::Ok();
}

}  // namespace

IxResult Impl_AdsCreateSQLStatement(IxHandle connection, IxHandle* statement) {
  return Call([&](LocalEngine& e) {
    if (statement == nullptr) return NullArgument("statement");
    return e.CreateStatement(connection, statement);
  });
}

// The value is stored only when CheckLockType accepts it, so a rejected value leaves the earlier
// setting in place.
IxResult Impl_AdsStmtSetTableLockType(IxHandle statement, uint16_t lock_type) {
  return OnStatement(statement, [&](sql::SqlStatement& st) {
    EngineStatus s = sql::CheckLockType(lock_type);
    if (s.ok()) st.options().lock_type = lock_type;
    return s;
  });
}

// Only an empty name, "ANSI" or "ansi" passes, and an empty name is stored as well.
IxResult Impl_AdsStmtSetTableCollation(IxHandle statement, const char* collation) {
  return OnStatement(statement, [&](sql::SqlStatement& st) {
    const std::string c = Str(collation);
    if (!c.empty() && c != "ANSI" && c != "ansi")
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Collation \"" + c + "\" is not available.");
    st.options().collation = c;
    return EngineStatus::Ok();
  });
}

IxResult Impl_AdsStmtSetTableRights(IxHandle statement, uint16_t rights) {
  return OnStatement(statement, [&](sql::SqlStatement& st) {
    EngineStatus s = sql::CheckRights(rights);
    if (s.ok()) st.options().rights = rights;
    return s;
  });
}

IxResult Impl_AdsStmtSetTableReadOnly(IxHandle statement, uint16_t read_only) {
  return OnStatement(statement, [&](sql::SqlStatement& st) {
    return Flag(read_only, "read-only option", &st.options().read_only);
  });
}

IxResult Impl_AdsStmtSetTableType(IxHandle statement, uint16_t table_type) {
  return OnStatement(statement, [&](sql::SqlStatement& st) {
    EngineStatus s = sql::CheckTableType(table_type);
    if (s.ok()) st.options().table_type = table_type;
    return s;
  });
}

IxResult Impl_AdsStmtConstrainUpdates(IxHandle statement, uint16_t constrain) {
  return OnStatement(statement, [&](sql::SqlStatement& st) {
    return Flag(constrain, "constrain option", &st.options().constrain_updates);
  });
}

IxResult Impl_AdsStmtReadAllColumns(IxHandle statement, uint16_t read_all) {
  return OnStatement(statement, [&](sql::SqlStatement& st) {
    return Flag(read_all, "read-all option", &st.options().read_all_columns);
  });
}

// The NULL check on sql runs inside the statement lookup, so a bad handle is reported before a
// NULL text.
IxResult Impl_AdsPrepareSQL(IxHandle statement, const char* sql) {
  return OnStatement(statement, [&](sql::SqlStatement& st) {
    if (sql == nullptr) return NullArgument("sql");
    return st.Prepare(sql);
  });
}

// Needs no handle: it prepares the text on a temporary statement and returns the parameter names
// joined by semicolons, so parameters a and b give "a;b". A prepare error is returned as it is.
IxResult Impl_AdsGetSQLStmtParams(const char* sql, char* names, uint32_t* length) {
  return Call([&](LocalEngine&) {
    if (sql == nullptr) return NullArgument("sql");
    sql::SqlStatement st;
    EngineStatus s = st.Prepare(sql);
    if (!s.ok()) return s;
    std::string text;
    for (const sql::ParamInfo& p : st.Params()) text += (text.empty() ? "" : ";") + p.name;
    return PutText(text, names, length);
  });
}

// When the caller passes no cursor pointer, any result cursor the execution produced is closed at
// once so it is not left open; when a pointer is given, the result is handed over even if s
// reports an error.
IxResult Impl_AdsExecuteSQL(IxHandle statement, IxHandle* cursor) {
  return Call([&](LocalEngine& e) {
    IxHandle result = 0;
    EngineStatus s = e.ExecuteStatement(statement, &result);
    if (cursor) *cursor = result;
    else if (result) e.CloseResultCursor(result);
    return s;
  });
}

// Only the cursor handle is checked; is_live is 0 for every valid cursor.
IxResult Impl_AdsSqlPeekStatement(IxHandle cursor, uint16_t* is_live) {
  return Call([&](LocalEngine& e) {
    ResultCursorObject* c;
    EngineStatus s = e.GetResultCursor(cursor, &c);
    return s.ok() ? Put<uint16_t>(0, is_live, "is_live") : s;  // results are static copies
  });
}

IxResult Impl_AdsCloseSQLStatement(IxHandle statement) {
  return Call([&](LocalEngine& e) { return e.CloseStatement(statement); });
}

// Only statement handles are accepted here; any other handle fails in GetStatement before field is
// checked.
IxResult Impl_AdsSetEmpty(IxHandle handle, const char* field) {
  return OnStatement(handle, [&](sql::SqlStatement& st) {
    if (field == nullptr) return NullArgument("field");
    return st.SetEmpty(field);
  });
}

}  // namespace inxbld::dbengine::api
