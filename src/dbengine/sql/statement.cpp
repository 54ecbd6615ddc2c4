/*
 * Checks statement option values and takes a statement through prepare, bind and execute. Prepare
 * parses text into the optional Statement and its parameter list. Bind and SetEmpty edit a map
 * keyed by upper-cased parameter name. Execute gives the executor a lookup closure over that map
 * and keeps the outcome in last_.
 */
#include "dbengine/sql/statement.h"

#include "dbengine/common/error_codes.h"
#include "dbengine/common/text_case.h"
#include "dbengine/sql/parser.h"

namespace inxbld::dbengine::sql {
namespace {

EngineStatus OutOfRange(const char* option, uint16_t value) {
  return EngineStatus::Error(code::kInvalidArgument,
                             std::string("statement option ") + option + ": value " +
                                 std::to_string(value) + " is not supported");
}

}  // namespace

// Lock type accepts 0 or 1, rights accepts 1 or 2, and table type accepts only 3; any other value
// is code::kInvalidArgument naming the option.
EngineStatus CheckLockType(uint16_t value) {
  return value <= 1 ? EngineStatus::Ok() : OutOfRange("table lock type", value);
}
EngineStatus CheckRights(uint16_t value) {
  return value == 1 || value == 2 ? EngineStatus::Ok() : OutOfRange("table rights", value);
}
EngineStatus CheckTableType(uint16_t value) {
  return value == 3 ? EngineStatus::Ok() : OutOfRange("table type", value);
}

EngineStatus SqlStatement::Prepare(const std::string& text) {
  // State is cleared before parsing, and the parse results go into locals that are moved in only
  // on success. A failed Prepare therefore leaves no statement, parameters or bindings, though
  // text_ holds the new text.
  statement_.reset();
  params_.clear();
  bound_.clear();
  text_ = text;
  Statement parsed;
  std::vector<ParamInfo> params;
  EngineStatus s = Parse(text, &parsed, &params);
  if (!s.ok()) return s;
  statement_ = std::move(parsed);
  params_ = std::move(params);
  return EngineStatus::Ok();
}

const ParamInfo* SqlStatement::FindParam(const std::string& name) const {
  const std::string want = UpperAscii(name);
  for (const ParamInfo& p : params_) {
    if (UpperAscii(p.name) == want) return &p;
  }
  return nullptr;
}

EngineStatus SqlStatement::Bind(const std::string& name, Value value) {
  if (FindParam(name) == nullptr) {
    return EngineStatus::Error(code::kInvalidArgument, "the statement has no parameter :" + name);
  }
  // The value is stored under the upper-cased name so that Execute's lookup, which also
  // upper-cases, finds it whatever case either side used. Binding the same name again replaces the
  // value.
  bound_[UpperAscii(name)] = std::move(value);
  return EngineStatus::Ok();
}

EngineStatus SqlStatement::SetEmpty(const std::string& name) {
  if (FindParam(name) == nullptr) {
    return EngineStatus::Error(code::kInvalidArgument, "the statement has no parameter :" + name);
  }
  bound_.erase(UpperAscii(name));
  return EngineStatus::Ok();
}

EngineStatus SqlStatement::Execute(StatementTarget& target) {
  last_ = ExecResult{};
  if (!statement_) {
    return EngineStatus::Error(code::kNoPreparedStatement,
                               "error 7209: the statement has no successfully prepared text");
  }
  // The closure captures this and reads bound_ directly, so it is valid only for the duration of
  // the executor call below. An unbound parameter comes back as nullptr.
  ParamLookup lookup = [this](const std::string& name) -> const Value* {
    auto it = bound_.find(UpperAscii(name));
    return it == bound_.end() ? nullptr : &it->second;
  };
  EngineStatus s = sql::Execute(*statement_, lookup, target, &last_);
  // Clearing on failure means LastResult never shows rows or counts from a run that did not
  // succeed.
  if (!s.ok()) last_ = ExecResult{};
  return s;
}

}  // namespace inxbld::dbengine::sql
