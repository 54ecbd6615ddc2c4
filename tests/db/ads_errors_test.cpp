/*
 * Tests the engine error type and the helpers around it. It covers pulling the native SQL code out
 * of a statement's error text, pulling a quoted column name for a narrow range of engine codes,
 * and the data set fields an error carries. It also covers the guard that stops building an error
 * from raising a nested one, the extended check that lets the nothing-to-do result pass, and the
 * message box shown when the error text can't be read. Each test takes its engine context, api and
 * recording UI from a DbInstallation fixture.
 */
#include "db/ads_errors.h"

#include <gtest/gtest.h>

#include "db/ads_table.h"
#include "db/engine_error_box.h"
#include "db/db_fixture.h"

namespace inxbld::db {
namespace {

using testing::DbInstallation;

// The cases give the parsing rule. The text must carry the "ERROR 7200" statement marker, matched
// regardless of case, and the digits after "NativeError =" are read up to a semicolon or the end
// of the text. A missing marker, a missing field or a value that isn't a number all give 0.
TEST(EngineErrorFieldsTest, SqlCodeFromTheStatementText) {
  struct Case {
    const char* text;
    uint32_t code;
  } cases[] = {
      {"ERROR 7200: AQE Error: State = 42000; NativeError = 2115; [iAnywhere] x", 2115},
      {"error 7200: state = s; nativeerror = 17 ;", 17},
      {"ERROR 7200: no native number", 0},
      {"NativeError = 2115; without the statement marker", 0},
      {"ERROR 7200: NativeError = abc;", 0},
      {"ERROR 7200: NativeError = 42", 42},
  };
  // Streaming c.text makes a failing case name its own input.
  for (const Case& c : cases) EXPECT_EQ(EADSDatabaseError::SqlErrorCodeOf(c.text), c.code) << c.text;
}

// A column name is taken only for engine codes 5147 to 5149. The neighbours 5146 and 5150 give an
// empty name, and so does text without the column marker.
TEST(EngineErrorFieldsTest, ColumnOnlyForTheFieldErrors) {
  const std::string text = "Field not found: column \"RECID\" of table x";
  EXPECT_EQ(EADSDatabaseError::ColumnNameOf(5147, text), "RECID");
  EXPECT_EQ(EADSDatabaseError::ColumnNameOf(5148, text), "RECID");
  EXPECT_EQ(EADSDatabaseError::ColumnNameOf(5149, text), "RECID");
  EXPECT_EQ(EADSDatabaseError::ColumnNameOf(5146, text), "");
  EXPECT_EQ(EADSDatabaseError::ColumnNameOf(5150, text), "");
  EXPECT_EQ(EADSDatabaseError::ColumnNameOf(5147, "no column here"), "");
  // A quoted name with no closing quote, 1000 characters long, comes back cut to 900, so the
  // extracted name stays bounded.
  const std::string longer = "column \"" + std::string(1000, 'C');
  EXPECT_EQ(EADSDatabaseError::ColumnNameOf(5147, longer).size(), 900u);
}

// Opening a table whose file is absent fails in the engine. The error must start its message with
// the data set's name and carry its owner, database, path and table name, so a report shows which
// component failed.
TEST(EngineErrorFieldsTest, MessageAndFieldsNameTheDataSet) {
  DbInstallation inst;
  // The owner's third argument, its Name, is what data_set_owner_name reports, not the class name
  // in the first argument.
  uiport::Component owner("TDatProgBuildIndex_DataModule", "", "DatProgBuildIndex_DataModule");
  TAdsTable table(inst.ads(), &owner, "MainTbl");
  table.SetDatabaseName(inst.DbFolder());
  table.SetTableName("Missing");
  try {
    table.Open();
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.EngineErrorCode(), 5174u);
    EXPECT_EQ(std::string(e.what()).rfind("MainTbl: ", 0), 0u) << e.what();
    uiport::ExceptionExtra extra;
    e.DescribeExtra(&extra);
    ASSERT_TRUE(extra.database.has_value());
    EXPECT_EQ(extra.database->engine_code, 5174u);
    EXPECT_EQ(extra.database->data_set_name, "MainTbl");
    EXPECT_EQ(extra.database->data_set_owner_name, "DatProgBuildIndex_DataModule");
    EXPECT_EQ(extra.database->database_name, inst.DbFolder());
    EXPECT_EQ(extra.database->path, inst.DbFolder());
    EXPECT_EQ(extra.database->table_name, "Missing");
  }
  // A failed open leaves the table inactive.
  EXPECT_FALSE(table.Active());
}

// A data set whose description itself fails in the engine while an error about it is built.
class FailingDescription : public TAdsTable {
 public:
  using TAdsTable::TAdsTable;
  // Runs while an error about this table is being built. It makes its own failing engine call and
  // records whether that call threw; inner_raised is mutable because the override is const.
  std::string DataPathForError() const override {
    inner_raised = false;
    try {
      CheckEngineResult(Context(), Context().api.AdsCloseTable(987654));
    } catch (const EADSDatabaseError&) {
      inner_raised = true;
    }
    return "described";
  }
  mutable bool inner_raised = false;
};

// When CheckEngineResult gets a data set, it asks that data set to describe itself. A failing
// engine check inside that description must not raise while the outer error is being built, and
// DatabaseErrorUnderConstruction exposes the flag that controls this.
TEST(CheckEngineResultTest, NoRecursionWhileAnErrorIsBuilt) {
  DbInstallation inst;
  FailingDescription table(inst.ads(), nullptr, "T");
  // A zero result is success: nothing is thrown and the flag stays clear.
  EXPECT_NO_THROW(CheckEngineResult(inst.ads(), 0, &table));
  EXPECT_FALSE(DatabaseErrorUnderConstruction());
  try {
    CheckEngineResult(inst.ads(), inst.api().AdsCloseTable(123456), &table);
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.EngineErrorCode(), 5018u);  // the engine's number, not the call's result
    // The path comes from the override, so the override was called during construction.
    EXPECT_EQ(e.Fields().path, "described");
  }
  // The nested failure during construction passed without raising.
  EXPECT_FALSE(table.inner_raised);
  // The flag is cleared once the error is thrown; if it stayed set, every later check would stay
  // silent.
  EXPECT_FALSE(DatabaseErrorUnderConstruction());
  // Outside an error's construction the same failure raises again.
  table.DataPathForError();
  EXPECT_TRUE(table.inner_raised);
}

// CheckExtendedResult lets kAdsNothingToDo through but raises on any other failing code.
TEST(CheckEngineResultTest, ExtendedCheckToleratesNothingToDo) {
  DbInstallation inst;
  EXPECT_NO_THROW(CheckExtendedResult(inst.ads(), kAdsNothingToDo));
  inst.api().AdsCloseTable(55555);  // leaves an error to report
  EXPECT_THROW(CheckExtendedResult(inst.ads(), 5018), EADSDatabaseError);
}

// Replaces AdsGetLastError with a call that fails every time and fills none of its outputs.
IxResult FailingGetLastError(uint32_t*, char*, uint16_t*) { return 5000; }

// When the last error's text can't be read, AdsErrorText returns an empty string. If the engine
// error box is registered, one captioned error message is shown, titled "Ads Exception Error" and
// containing the handle of the failing call.
TEST(AdsErrorTextTest, EngineBoxWhenTheErrorTextCannotBeRead) {
  DbInstallation inst;
  RegisterEngineErrorBox(inst.api(), inst.ui_);
  dbengine::EngineApi broken = inst.api();
  broken.AdsGetLastError = &FailingGetLastError;
  // Only this context reads errors through the broken copy; the box is registered on the fixture's
  // own api.
  AdsContext ads{inst.env_, broken};
  inst.api().AdsCloseTable(4242);
  EXPECT_EQ(AdsErrorText(ads), "");
  ASSERT_EQ(inst.ui_.Count(uiport::UiEvent::Kind::kCaptionedErrorMessage), 1u);
  const uiport::UiEvent& shown = inst.ui_.Events().back();
  EXPECT_EQ(shown.text2, "Ads Exception Error");
  EXPECT_NE(shown.text.find("4242"), std::string::npos) << shown.text;
  // After unregistering, a readable error returns its text and shows no box, so the count stays at
  // 1.
  UnregisterEngineErrorBox(inst.api());
  // Readable: the text itself, nothing shown.
  inst.api().AdsCloseTable(4243);
  EXPECT_NE(AdsErrorText(inst.ads()).find("4243"), std::string::npos);
  EXPECT_EQ(inst.ui_.Count(uiport::UiEvent::Kind::kCaptionedErrorMessage), 1u);
}

}  // namespace
}  // namespace inxbld::db
