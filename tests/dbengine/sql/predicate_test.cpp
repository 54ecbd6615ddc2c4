/*
 * Each test turns a WHERE clause into a DELETE statement, parses it, binds the predicate to one
 * in-memory table, and returns the record numbers it keeps, joined into a string. This checks SQL
 * three-valued logic, trailing-blank and letter-case rules, numeric and date conversions, and the
 * native codes given when a clause cannot be bound.
 */
#include "dbengine/sql/predicate.h"

#include <gtest/gtest.h>

#include "dbengine/sql/parser.h"
#include "dbengine/sql/sql_error.h"
#include "memory_target.h"

namespace inxbld::dbengine::sql {
namespace {

// One table with one record per row of values; each case names the records a WHERE keeps.
class PredicateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& t = target_.Add("T", {{"S", FieldType::kCharacter, 10, 0},
                                {"N", FieldType::kNumeric, 8, 2},
                                {"D", FieldType::kDate, 4, 0}});
    // Record numbers follow this order, starting at 1. Row 2 is NULL in S and D, and row 3 is NULL
    // in N, so each column has an unknown case.
    const std::vector<std::vector<Value>> rows = {
        {Value::Text("abc"), Value::Number(1.5), Value::Date(2451545)},  // 2000-01-01
        {Value::Null(), Value::Number(-2), Value::Null()},
        {Value::Text(""), Value::Null(), Value::Date(0)},
    };
    for (const auto& r : rows) {
      t.records.push_back(r);
      t.deleted.push_back(false);
    }
  }

  std::string Kept(const std::string& where) {
    Statement st;
    std::vector<ParamInfo> params;
    EngineStatus s = Parse("delete from T where " + where, &st, &params);
    // A parse failure returns the raw error text. That text never equals an expected "native N"
    // string, so only bind-time failures can pass as errors.
    if (!s.ok()) return s.text();
    std::unique_ptr<TableAccess> table;
    bool not_found = false;
    EXPECT_TRUE(target_.OpenTable("T", TableUse::kRead, &not_found, &table).ok());
    std::unique_ptr<BoundPredicate> bound;
    s = BoundPredicate::Bind(*std::get<DeleteStmt>(st).where, *table, nullptr, &bound);
    if (!s.ok()) return "native " + std::to_string(NativeErrorOf(s.text()));
    std::string kept;
    table->ForEach([&](uint32_t recno, const RecordView& r) {
      // Keeps a record only when Matches is true; unknown drops it just as false does. For "S <
      // 'b'", 'abc' and '' pass, and NULL S is unknown, giving "13".
      if (bound->Matches(recno, r)) kept += std::to_string(recno);
      return EngineStatus::Ok();
    });
    return kept;
  }

  testing::MemoryTarget target_;
};

TEST_F(PredicateTest, ThreeValuedLogicAndConversions) {
  const std::pair<const char*, const char*> cases[] = {
      {"S = 'abc'", "1"},
      {"S = 'abc   '", "1"},          // trailing blanks never matter
      {"S = 'ABC'", ""},             // the plain character type keeps case
      {"S < 'b'", "13"},
      {"S IS NULL", "2"},
      {"S IS NOT NULL", "13"},
      {"S = NULL", ""},              // a comparison with NULL is never true
      {"NOT S = 'abc'", "3"},        // NOT unknown stays unknown
      {"S = 'abc' OR N < 0", "12"},
      {"NOT (S = 'zzz' AND N > 100)", "123"},  // false AND unknown is false
      {"N >= 1.5", "1"},
      {"-2 = N", "2"},
      {"D = '2000-01-01'", "1"},
      {"D > '1999-12-31'", "1"},
      {"D IS NULL", "2"},
      {"N = 'x'", "native 2206"},
      {"D = '2000-02-30'", "native 2206"},
      {"S = TRUE", "native 2206"},
      {"Q = 1", "native 2202"},
  };
  for (const auto& [where, kept] : cases) EXPECT_EQ(Kept(where), kept) << where;
}

}  // namespace
}  // namespace inxbld::dbengine::sql
