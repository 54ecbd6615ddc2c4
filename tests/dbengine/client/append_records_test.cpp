// IxAppendRecords: many records appended as one change, locally and through a database
// server. The first refused record ends the call and keeps those before it; a call that does
// not fit the table appends nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbengine/client/engine_api.h"
#include "dbengine/client/engine_loader.h"
#include "dbengine/common/error_codes.h"

namespace inxbld::dbengine {
namespace {

// One call's input and expected outcome. values is flat, fields values per record, and nullptr is
// a null value. appended is the count the call reports.
struct AppendCase {
  const char* name;
  uint16_t fields;
  std::vector<const char*> values;  // record after record
  uint32_t code;
  uint32_t appended;
  std::vector<std::string> recids;  // the table afterwards, in RECID order
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class AppendRecordsTest
    : public ::testing::TestWithParam<std::tuple<testing::EngineMode, AppendCase>> {
 protected:
  void SetUp() override { c_ = folder_.Connect(); }
  const testing::EngineApi& api() { return folder_.api(); }

  // The folder is made with the local engine module and no extra settings, in the local or remote
  // mode of the first parameter.
  testing::EngineFolder folder_{true, "", std::get<0>(GetParam())};
  IxHandle c_ = 0;
};

TEST_P(AppendRecordsTest, AppendsThePrefixBeforeTheFirstRefusedRecord) {
  const AppendCase& c = std::get<1>(GetParam());
  IxHandle t = 0;
  // A0 is appended before the call so that the cases can collide with a record already stored.
  ASSERT_EQ(api().IxCreateTable(c_, "Items.ADT", "RECID:C:10,QTY:I", &t), 0u) << api().LastText();
  const char* first[] = {"A0", "0"};
  ASSERT_EQ(api().IxAppendRecord(t, 2, first, nullptr), 0u) << api().LastText();
  IxHandle index = 0;
  // The cases that repeat a RECID collide on this RECID index.
  ASSERT_EQ(api().AdsCreateIndex90(t, nullptr, "RECID", "RECID", nullptr, nullptr, 1, 512, nullptr,
                                   &index),
            0u)
      << api().LastText();
  // Preset to 99, a value no case expects, so a call that never writes the count fails.
  uint32_t appended = 99;
  // The count passed is values.size(), the number of values, not of records. AllRecords passes 6
  // values for 2 fields, three records, while CountNotWholeRecords passes 3 and is refused whole.
  EXPECT_EQ(api().IxAppendRecords(t, c.fields, uint16_t(c.values.size()), c.values.data(), nullptr,
                                  &appended),
            c.code)
      << api().LastText();
  EXPECT_EQ(appended, c.appended);
  // The table holds exactly the records kept (sorted here), and its order agrees (verify).
  std::vector<std::string> recids;
  EXPECT_EQ(api().AdsGotoBOF(t), 0u);
  uint16_t eof = 0;
  // The RECIDs are read from top to bottom and then sorted, so the comparison does not depend on
  // the walk's order.
  while (api().AdsAtEOF(t, &eof) == 0 && !eof) {
    char buf[20];
    uint32_t len = sizeof buf;
    EXPECT_EQ(api().AdsGetField(t, "RECID", buf, &len, 0), 0u) << api().LastText();
    recids.push_back(buf);
    EXPECT_EQ(api().AdsSkip(t, 1), 0u);
  }
  std::sort(recids.begin(), recids.end());
  EXPECT_EQ(recids, c.recids);
  char report[1000];
  uint32_t len = sizeof report, problems = 7;
  // problems is preset to 7 so an unwritten count fails; zero means the table and its index agree.
  EXPECT_EQ(api().IxVerifyTable(t, report, &len, &problems), 0u) << api().LastText();
  EXPECT_EQ(problems, 0u) << report;
}

// Each case runs locally and through a server. In DuplicateEndsTheCall, C3 and B2 are kept, A0
// clashes with the stored record, and D4 is never tried.
INSTANTIATE_TEST_SUITE_P(
    Calls, AppendRecordsTest,
    ::testing::Combine(
        ::testing::Values(testing::EngineMode::kLocal, testing::EngineMode::kRemote),
        ::testing::Values(
            AppendCase{"AllRecords", 2, {"C3", "3", "B2", "2", "D4", nullptr}, 0, 3,
                       {"A0", "B2", "C3", "D4"}},
            AppendCase{"DuplicateEndsTheCall", 2, {"C3", "3", "B2", "2", "A0", "9", "D4", "4"},
                       code::kUniqueKeyViolation, 2, {"A0", "B2", "C3"}},
            AppendCase{"DuplicateWithinTheCall", 2, {"C3", "3", "C3", "4"},
                       code::kUniqueKeyViolation, 1, {"A0", "C3"}},
            AppendCase{"ValueThatDoesNotFit", 2, {"C3", "3", "B2", "many"}, code::kFieldValue, 1,
                       {"A0", "C3"}},
            AppendCase{"WrongFieldCount", 3, {"C3", "3", "x"}, code::kInvalidArgument, 0, {"A0"}},
            AppendCase{"CountNotWholeRecords", 2, {"C3", "3", "B2"}, code::kInvalidArgument, 0,
                       {"A0"}},
            AppendCase{"NoRecords", 2, {}, 0, 0, {"A0"}})),
    [](const ::testing::TestParamInfo<AppendRecordsTest::ParamType>& i) {
      // The names read like the mode name, "_" and the case name.
      return testing::ModeName(::testing::TestParamInfo<testing::EngineMode>(
                 std::get<0>(i.param), i.index)) +
             "_" + std::get<1>(i.param).name;
    });

}  // namespace
}  // namespace inxbld::dbengine
