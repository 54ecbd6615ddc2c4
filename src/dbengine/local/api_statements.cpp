// SQL statements: handles, table options and texts. This module does not run statements yet:
// AdsExecuteSQL answers error 7200 (native error 2000) saying so, never a false success.
#include <cctype>

#include "dbengine/local/api_impl.h"
#include "dbengine/local/api_support.h"

namespace inxbld::dbengine::api {
namespace {

template <class Setter>
IxResult OnStatement(IxHandle statement, Setter set) {
  return Call([&](LocalEngine& e) {
    StatementObject* st;
    EngineStatus s = e.GetStatement(statement, &st);
    return s.ok() ? set(st) : s;
  });
}

EngineStatus Range(uint16_t value, uint16_t lo, uint16_t hi, const char* what) {
  if (value < lo || value > hi)
    return EngineStatus::Error(code::kInvalidArgument, std::string("Invalid ") + what + " " +
                                                           std::to_string(value) + ".");
  return EngineStatus::Ok();
}

// Parameter names (":name") outside string literals, in order of first appearance.
std::string ParamNames(const std::string& sql) {
  std::string names;
  bool in_string = false;
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == '\'') in_string = !in_string;
    if (in_string || sql[i] != ':') continue;
    size_t j = i + 1;
    while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_'))
      ++j;
    if (j == i + 1) continue;
    const std::string name = sql.substr(i + 1, j - i - 1);
    if ((";" + names + ";").find(";" + name + ";") == std::string::npos)
      names += (names.empty() ? "" : ";") + name;
    i = j - 1;
  }
  return names;
}

}  // namespace

IxResult Impl_AdsCreateSQLStatement(IxHandle connection, IxHandle* statement) {
  return Call([&](LocalEngine& e) {
    if (statement == nullptr) return NullArgument("statement");
    return e.CreateStatement(connection, statement);
  });
}

IxResult Impl_AdsStmtSetTableLockType(IxHandle statement, uint16_t lock_type) {
  return OnStatement(statement, [&](StatementObject*) { return Range(lock_type, 0, 1, "lock type"); });
}
IxResult Impl_AdsStmtSetTableCollation(IxHandle statement, const char* collation) {
  (void)collation;
  return OnStatement(statement, [&](StatementObject*) { return EngineStatus::Ok(); });
}
IxResult Impl_AdsStmtSetTableRights(IxHandle statement, uint16_t rights) {
  return OnStatement(statement, [&](StatementObject*) { return Range(rights, 1, 2, "rights option"); });
}
IxResult Impl_AdsStmtSetTableReadOnly(IxHandle statement, uint16_t read_only) {
  return OnStatement(statement, [&](StatementObject*) { return Range(read_only, 0, 1, "read-only flag"); });
}
IxResult Impl_AdsStmtSetTableType(IxHandle statement, uint16_t table_type) {
  return OnStatement(statement, [&](StatementObject*) { return Range(table_type, 3, 3, "table type"); });
}
IxResult Impl_AdsStmtConstrainUpdates(IxHandle statement, uint16_t constrain) {
  return OnStatement(statement, [&](StatementObject*) { return Range(constrain, 0, 2, "constrain option"); });
}
IxResult Impl_AdsStmtReadAllColumns(IxHandle statement, uint16_t read_all) {
  return OnStatement(statement, [&](StatementObject*) { return Range(read_all, 0, 2, "read-all option"); });
}

IxResult Impl_AdsPrepareSQL(IxHandle statement, const char* sql) {
  return OnStatement(statement, [&](StatementObject* st) {
    if (sql == nullptr) return NullArgument("sql");
    st->sql = sql;
    st->affected = -1;
    return EngineStatus::Ok();
  });
}

IxResult Impl_AdsGetSQLStmtParams(const char* sql, char* names, uint32_t* length) {
  return Call([&](LocalEngine&) {
    if (sql == nullptr) return NullArgument("sql");
    return PutText(ParamNames(sql), names, length);
  });
}

IxResult Impl_AdsExecuteSQL(IxHandle statement, IxHandle* cursor) {
  return OnStatement(statement, [&](StatementObject* st) {
    if (cursor) *cursor = 0;
    if (st->sql.empty())
      return EngineStatus::Error(code::kSqlParseError, "The statement has no prepared text.");
    return EngineStatus::Error(code::kSqlError,
                               "ERROR 7200: State = HY000; NativeError = 2000; This engine "
                               "module cannot run SQL statements: " + st->sql);
  });
}

IxResult Impl_AdsSqlPeekStatement(IxHandle cursor, uint16_t* is_live) {
  return Call([&](LocalEngine& e) {
    HandleKind kind;
    EngineStatus s = e.Kind(cursor, &kind);
    if (!s.ok()) return s;
    return Put<uint16_t>(0, is_live, "is_live");
  });
}

IxResult Impl_AdsCloseSQLStatement(IxHandle statement) {
  return Call([&](LocalEngine& e) { return e.CloseStatement(statement); });
}

IxResult Impl_AdsSetEmpty(IxHandle handle, const char* field) {
  return OnStatement(handle, [&](StatementObject* st) {
    if (field == nullptr) return NullArgument("field");
    if ((";" + ParamNames(st->sql) + ";").find(";" + std::string(field) + ";") ==
        std::string::npos)
      return EngineStatus::Error(code::kInvalidArgument,
                                 std::string("The statement has no parameter :") + field + ".");
    return EngineStatus::Ok();
  });
}

}  // namespace inxbld::dbengine::api
