/*
 * Tests the text builders that describe an exception's context for the log. They cover the sender
 * and its nearest named ancestor control, the active form and control with a capped form list, and
 * the SQL of a failing query found by owner and data-set name. They also cover the extra lines
 * added per exception family and the user message that is suppressed for engine code 5041. The
 * builders take a FormRegistry as an argument, so each test assembles its own screen of forms,
 * components and data modules.
 */
#include "log/exception_description.h"

#include <memory>

#include <gtest/gtest.h>

#include "log/log_fixture.h"
#include "uiport/recording_user_interface.h"
#include "uiport/text_resources.h"

namespace inxbld::log {
namespace {

using testing::TestDatabaseError;
using testing::TestQuery;

// Data set and owner default to empty, and the SQL lookup treats either one being empty as not
// found.
uiport::DatabaseErrorFields Fields(uint32_t engine_code, std::string data_set = "",
                                   std::string owner = "") {
  uiport::DatabaseErrorFields f;
  f.engine_code = engine_code;
  f.data_set_name = std::move(data_set);
  f.data_set_owner_name = std::move(owner);
  return f;
}

TEST(DescribeParentTest, NearestNamedControlUpTheChain) {
  uiport::Form form("TForm1", "MaimInxBld_Unit", "Form1");
  uiport::Component unnamed("TPanel", "ExtCtrls", "", &form, {.is_control = true});
  unnamed.SetParent(&form);
  uiport::Component button("TButton", "StdCtrls", "Button1", &form, {.is_control = true});
  button.SetParent(&unnamed);
  uiport::Component loose("TButton", "StdCtrls", "Loose", nullptr, {.is_control = true});
  uiport::Component orphan_panel("TPanel", "ExtCtrls", "", nullptr, {.is_control = true});
  uiport::Component on_orphan("TButton", "StdCtrls", "B2", nullptr, {.is_control = true});
  on_orphan.SetParent(&orphan_panel);

  // The unnamed panel between the button and the form is skipped, so the walk reaches the form and
  // prints a space, its name, a space and its class.
  EXPECT_EQ(DescribeParent(&button), " Form1 TForm1");  // the grandparent
  EXPECT_EQ(DescribeParent(&loose), "");
  // A chain that ends in an unnamed control with no owner gives an empty text rather than
  // describing the unnamed parent.
  EXPECT_EQ(DescribeParent(&on_orphan), "");
  EXPECT_EQ(DescribeParent(&form), "");
  EXPECT_EQ(DescribeParent(nullptr), "");
  EXPECT_EQ(DescribeSender(&loose), " Unit - StdCtrls.");
  // A sender with an owner adds " Form - " followed by the owner's unit.name->class after its own
  // unit part.
  EXPECT_EQ(DescribeSender(&button), " Unit - StdCtrls. Form - MaimInxBld_Unit.Form1->TForm1");
}

TEST(DescribeFormsTest, ActiveFormAndControlThenTheFormList) {
  uiport::FormRegistry screen;
  uiport::Form main("TForm1", "MaimInxBld_Unit", "Form1");
  main.SetCaption("Rebuild Indexes ");
  main.SetVisible(true);
  uiport::Form progress("TDatProgProgressForm", "DatProgProgressForm", "DatProgProgressForm");
  progress.SetCaption("Index Building Status");
  uiport::Component button("TButton", "StdCtrls", "Button1", &main, {.is_control = true});
  button.SetParent(&main);
  screen.RegisterForm(&main);
  screen.RegisterForm(&progress);
  screen.SetActiveForm(&main);
  screen.SetActiveControl(&button);
  // The first line holds the active form and the active control, the control with its parent
  // description and unit. A "--" line follows, then one line per registered form: index, class,
  // name, visibility as 1 or 0, and caption.
  EXPECT_EQ(DescribeForms(screen),
            "ActiveForm:TForm1 Form1 ActiveControl:TButton Button1  Form1 TForm1 StdCtrls\r\n"
            "--\r\n"
            "0.TForm1 Form1 1 Rebuild Indexes \r\n"
            "1.TDatProgProgressForm DatProgProgressForm 0 Index Building Status\r\n");
  screen.SetActiveControl(nullptr);
  // Without an active control, the first line ends after the form's class and name:
  // "ActiveForm:TForm1 Form1" is 23 characters, plus CRLF and "--", which makes 27.
  EXPECT_EQ(DescribeForms(screen).substr(0, 27), "ActiveForm:TForm1 Form1\r\n--");
}

TEST(DescribeFormsTest, NoActiveFormAndAtMostAHundredForms) {
  uiport::FormRegistry screen;
  // With no forms and no active form, only the line break of the empty first line remains.
  EXPECT_EQ(DescribeForms(screen), "\r\n");
  std::vector<std::unique_ptr<uiport::Form>> forms;
  for (int i = 0; i < 101; ++i) {
    forms.push_back(std::make_unique<uiport::Form>("TForm", "", "F" + std::to_string(i)));
    screen.RegisterForm(forms.back().get());
  }
  const std::string text = DescribeForms(screen);
  EXPECT_EQ(text.rfind("\r\n--\r\n0.TForm F0 0 \r\n", 0), 0u);
  EXPECT_NE(text.find("\r\n99.TForm F99 0 \r\n"), std::string::npos);
  // Of 101 registered forms, only indices 0 to 99 are listed.
  EXPECT_EQ(text.find("F100"), std::string::npos);
}

TEST(FindQuerySQLTextTest, OwnerFoundAmongFormsThenDataModules) {
  uiport::FormRegistry screen;
  uiport::Form form("TForm1", "MaimInxBld_Unit", "Form1");
  TestQuery on_form("Q1", &form, {"SELECT 1"});
  uiport::Component module("TDBConnectionDM", "VurUzuDBConnectionDM", "DBConnectionDM", nullptr,
                           {.is_data_module = true});
  TestQuery on_module("AdsQuery1", &module, {"SELECT *", "FROM Clients"});
  uiport::Component not_a_query("TAdsTable", "adsdata", "MainTbl", &module);
  screen.RegisterForm(&form);
  screen.RegisterDataModule(&module);

  struct Case {
    uiport::DatabaseErrorFields fields;
    std::string expected;
  };
  // Name and owner match regardless of case and surrounding spaces. A component that is not a
  // query, a missing name, an unknown owner or an empty field each give an empty text. A found
  // query prints "SQLText:" and then each of its SQL lines, each ending with CRLF.
  const Case cases[] = {
      {Fields(7200, "q1", "form1"), "SQLText:\r\nSELECT 1\r\n"},
      {Fields(7200, "AdsQuery1", " DBConnectionDM "), "SQLText:\r\nSELECT *\r\nFROM Clients\r\n"},
      {Fields(7200, "MainTbl", "DBConnectionDM"), ""},
      {Fields(7200, "Missing", "DBConnectionDM"), ""},
      {Fields(7200, "AdsQuery1", "NoSuchOwner"), ""},
      {Fields(7200, "", "DBConnectionDM"), ""},
      {Fields(7200, "AdsQuery1", ""), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindQuerySQLText(c.fields, screen), c.expected)
        << c.fields.data_set_name << "/" << c.fields.data_set_owner_name;
  }
}

TEST(ExceptionExtraTextTest, ByExceptionFamily) {
  uiport::FormRegistry screen;
  uiport::DatabaseErrorFields f = Fields(5121, "T", "O");
  f.sql_code = 3;
  f.table_name = "Clients";
  f.column_name = "RECID";
  EXPECT_EQ(ExceptionExtraText(TestDatabaseError("m", f), &screen),
            "\r\nEADSDatabaseError = 5121 3 Clients RECID T O\r\n ");
  EXPECT_EQ(ExceptionExtraText(uiport::OleSysError("m", -5), &screen), "\r\nEOleSysError = -5 ");
  EXPECT_EQ(ExceptionExtraText(uiport::Exception("m"), &screen), "");
  EXPECT_EQ(ExceptionExtraText(std::runtime_error("m"), nullptr), "");
}

TEST(ShowExceptionMessageTest, TemplateWithTheMessageUnlessEngineCode5041) {
  uiport::RecordingUserInterface ui;
  ShowExceptionMessage(ui, uiport::Exception("Disk full %s"));
  ASSERT_EQ(ui.Count(uiport::UiEvent::Kind::kInformationMessage), 1u);
  // The message is inserted verbatim into the template, so the "%s" it contains is not expanded.
  EXPECT_EQ(ui.Texts(uiport::UiEvent::Kind::kInformationMessage)[0],
            "Ooopppsss\x85\n\r\n\rThe following message has been recorded:\n\r\n\rDisk full %s"
            "\n\r\n\rIf the above message/solution is not clear, and you are still encountering "
            "problems, we recommend you log out from Velora, log in again and retry.\n\r");

  ui.Clear();
  // Engine code 5041 is neither shown nor reported to the interface, while 5042 and non-library
  // exceptions are shown.
  EXPECT_FALSE(IsShownException(TestDatabaseError("locked", Fields(5041))));
  ShowExceptionMessage(ui, TestDatabaseError("locked", Fields(5041)));
  EXPECT_EQ(ui.Events().size(), 0u);
  EXPECT_TRUE(IsShownException(TestDatabaseError("other", Fields(5042))));
  EXPECT_TRUE(IsShownException(std::runtime_error("x")));
}

}  // namespace
}  // namespace inxbld::log
