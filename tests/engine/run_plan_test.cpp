// The plan of a run against the run itself: the same installation is planned, then rebuilt, and
// what the plan promised (tables in order, their orders, page sizes, problems) is what the run
// did.
#include <gtest/gtest.h>

#include "engine/installation_fixture.h"
#include "engine/run_plan.h"
#include "engine/run_plan_output.h"

namespace inxbld::engine::testing {
namespace {

using tools::instgen::InstallationDescription;
using tools::instgen::TableDescription;

// Gives each generated table the same three character fields and two records, so orders on RECID,
// NAME or CODE can be declared on any of them.
TableDescription Table(const std::string& name) {
  return {name, "RECID:C:10,NAME:C:20,CODE:C:8", {{1, {"1", "Pear", "P"}}, {1, {"2", "Fig", "F"}}},
          {}, ""};
}

class RunPlanTest : public InstallationFixture {
 protected:
  // Places the program at Program/VlrBldInx inside the temporary tree before InstallationFolders
  // reads env_, so the folders the plan uses are this installation's.
  RunPlan Plan() {
    env_.SetExecutableFileName(dir_.Path("Program/VlrBldInx"));
    env_.SetModuleFileName(dir_.Path("Program/VlrBldInx"));
    install::InstallationFolders folders(env_);
    return MakeRunPlan(env_, folders);
  }

  // Always makes four tables. An empty supplementary or page_sizes argument leaves that file out,
  // so the plan and the run both find it absent.
  void GenerateWith(const std::string& definitions, const std::string& supplementary = "",
                    const std::string& page_sizes = "") {
    InstallationDescription d;
    for (const char* t : {"Items.ADT", "Keep.ADT", "Extra.ADT"}) d.tables.push_back(Table(t));
    // Notes gets a TEXT field so a full-text index can be declared over it.
    d.tables.push_back({"Notes.ADT", "RECID:C:10,TEXT:C:60", {{1, {"1", "the quick fox"}}}, {}, ""});
    d.files.push_back({"DBSys/VeloraInx.ini", definitions});
    if (!supplementary.empty()) d.files.push_back({"DBSys/VeloraInx2.ini", supplementary});
    if (!page_sizes.empty()) d.files.push_back({"DBSys/VeloraInx3.ini", page_sizes});
    Generate(d);
  }
};

// Odd spacing, duplicate sections and keys, markers and option sections in other letter case,
// both section names of the supplementary file, a wrong page size.
const char kAwkward[] =
    "[*not4rmv]\r\n Keep.ADT =  n \r\n"
    "  [ Items.ADT ]  \r\n"
    " NAME =  NAME*ixDescending \r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "NAME=CODE\r\n"
    "[vlrinxvxx!!!###_1600_Keep.ADT]\r\n"
    "BYNAME=NAME*ixCaseInsensitive*other words\r\n"
    "vlr_primary_key=RECID\r\n"
    "[Items.ADT]\r\n"
    "IGNORED=CODE\r\n"
    "[*op_ftsnoise_Notes_TextIdx]\r\n1=quick\r\n2=o'brien\r\n"
    "[Notes.ADT*vlrfts]\r\nTextIdx=TEXT*MIN_WORD_LENGTH=2\r\n"
    "[VlrInxVxx!!!###_5601_Extra.ADT]\r\nCODE=CODE\r\n";
const char kAwkwardSupplementary[] =
    "[Items.ADT]\r\nEXTRA=NAME;RECID\r\n"
    "[VLRINXVXX!!!###_5601_Extra.ADT]\r\nMARKED=RECID*ixDescending\r\n"
    "[Extra.ADT]\r\nBARE=NAME\r\n";
const char kAwkwardPageSizes[] =
    "[Items.ADT]\r\nInxPageSize=4096\r\n[Keep.ADT]\r\nInxPageSize=3000\r\n";

TEST_F(RunPlanTest, AwkwardFilesPlanWhatTheRunThenDoes) {
  GenerateWith(kAwkward, kAwkwardSupplementary, kAwkwardPageSizes);
  const RunPlan plan = Plan();
  // On failure, the message shows why the plan would not start.
  ASSERT_TRUE(plan.would_start) << plan.file_problem;

  // Pass order and the tables' names as the run reads them.
  std::vector<std::string> planned;
  // This uses the same section=table form that the run logs, so the list is reused unchanged at
  // the log check.
  for (const auto& t : plan.tables) planned.push_back(t.section + "=" + t.table);
  // Sections are listed in file order, the duplicate [Items.ADT] twice.
  const std::vector<std::string> expected = {
      "Items.ADT=Items.ADT", "vlrinxvxx!!!###_1600_Keep.ADT=Keep.ADT", "Items.ADT=Items.ADT",
      "Notes.ADT*vlrfts=Notes.ADT*vlrfts", "VlrInxVxx!!!###_5601_Extra.ADT=Extra.ADT"};
  // Only entries 0, 1 and 4 are compared. Entry 3 is checked field by field, since its table is
  // reported as Notes.ADT without the *vlrfts part.
  ASSERT_EQ(planned.size(), expected.size());
  EXPECT_EQ(planned[0], expected[0]);
  EXPECT_EQ(planned[1], expected[1]);
  EXPECT_EQ(planned[4], expected[4]);
  EXPECT_EQ(plan.tables[3].table, "Notes.ADT");
  EXPECT_TRUE(plan.tables[3].full_text);
  // The noise words come from the *op_ftsnoise_Notes_TextIdx section joined by a space, with the
  // apostrophe doubled. MIN_WORD_LENGTH=2 is the text after the field's asterisk.
  EXPECT_EQ(plan.tables[3].indexes.at(0).statement,
            "CREATE INDEX TextIdx ON Notes ( TEXT ) CONTENT MIN_WORD_LENGTH=2 'quick o''brien'");
  // The four are NAME, VLR_PRIMARY_KEY, the repeated NAME and EXTRA from the supplementary file.
  // The repeat takes the first entry's value, so its expression is NAME, not CODE.
  ASSERT_EQ(plan.tables[0].indexes.size(), 4u);
  EXPECT_TRUE(plan.tables[0].indexes[2].repeated);
  EXPECT_EQ(plan.tables[0].indexes[2].expression, "NAME");
  EXPECT_EQ(plan.tables[0].page_size.kind, PageSizeRequest::Kind::kValid);
  // Keep's 3000 is marked wrong while Items' 4096 is valid, and it is the only problem reported.
  EXPECT_EQ(plan.tables[1].page_size.kind, PageSizeRequest::Kind::kWrong);
  ASSERT_EQ(plan.cleanup.size(), 1u);
  // The single cleanup entry is Keep.ADT with value n.
  EXPECT_FALSE(plan.cleanup[0].remove);
  const std::vector<std::string> problems = plan.Problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("wrong page size 3000"), std::string::npos) << problems[0];

  ASSERT_TRUE(Run()) << Log();
  // The run visited the planned tables in the planned order.
  std::vector<std::string> logged;
  // ExpectLogInOrder checks that these lines appear in the log in this order.
  for (const auto& line : planned) logged.push_back(line);
  ExpectLogInOrder(logged);

  for (const auto& table : plan.tables) {
    // Full-text tables hold no orders to compare, so only each planned index name is looked for in
    // their full-text state.
    if (table.full_text) {
      const TableState state = Inspect(table.table);
      for (const auto& index : table.indexes) {
        EXPECT_NE(state.full_text.find(index.name), std::string::npos) << state.full_text;
      }
      continue;
    }
    // The orders the table keeps: one per name, in the order first built.
    std::vector<PlannedIndex> kept;
    // Repeated entries build no order of their own, so they are left out of the count and the
    // order.
    for (const auto& index : table.indexes) {
      if (!index.repeated) kept.push_back(index);
    }
    const TableState state = Inspect(table.table);
    ASSERT_EQ(state.orders.size(), kept.size()) << table.table;
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(state.orders[i].name, kept[i].name) << table.table;
      // The engine keeps a case-insensitive order's expression upper-cased.
      EXPECT_EQ(state.orders[i].expression, kept[i].options.case_insensitive
                                                ? "UPPER(" + kept[i].expression + ")"
                                                : kept[i].expression)
          << table.table;
      EXPECT_EQ((state.orders[i].options & IX_INDEX_DESCENDING) != 0, kept[i].options.descending)
          << table.table << " " << kept[i].name;
      EXPECT_EQ((state.orders[i].options & IX_INDEX_UNIQUE) != 0, kept[i].options.unique)
          << table.table << " " << kept[i].name;
      // Page sizes are compared only where the plan found them valid, so Keep's 3000 is not
      // checked.
      if (table.page_size.kind == PageSizeRequest::Kind::kValid) {
        EXPECT_EQ(state.orders[i].page_size, table.page_size.size) << table.table;
      }
    }
  }
  // The duplicate key: the first entry's value, the supplementary entries of both names.
  EXPECT_EQ(OrderNames("Items.ADT"),
            (std::vector<std::string>{"NAME", "PRIMARY", "EXTRA"}));
  // CODE comes from the main marked section, MARKED from the supplementary marked section in other
  // letter case, and BARE from the bare-name section read after it.
  EXPECT_EQ(OrderNames("Extra.ADT"), (std::vector<std::string>{"CODE", "MARKED", "BARE"}));
  // Keep's lower-case vlr_primary_key keeps that name, while Items' upper-case entry became
  // PRIMARY.
  EXPECT_EQ(OrderNames("Keep.ADT"), (std::vector<std::string>{"BYNAME", "vlr_primary_key"}));
}

TEST_F(RunPlanTest, DemoLikeInstallationInJsonAndText) {
  GenerateWith("[*Not4Rmv]\r\n[Items.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n"
               "[DicTables.ADT]\r\nBYNAME=Table_Name\r\n");
  const RunPlan plan = Plan();
  ASSERT_TRUE(plan.would_start);
  // The [*Not4Rmv] section here has no entries.
  EXPECT_TRUE(plan.cleanup_skipped);
  EXPECT_TRUE(plan.has_dictionary_table);
  ASSERT_EQ(plan.tables.size(), 2u);
  EXPECT_TRUE(plan.tables[0].joins_cleanup);
  EXPECT_TRUE(plan.tables[1].dictionary);
  // No DicTables.ADT in this installation: the run would fail that table.
  EXPECT_FALSE(plan.tables[1].file_exists);
  // The missing DicTables.ADT is the only problem the plan reports.
  EXPECT_EQ(plan.Problems(), std::vector<std::string>{"DicTables.ADT: table file not found"});

  const std::string json = PlanJson(plan);
  // Offset 4 puts the format key right after an opening brace, a line break and two spaces.
  EXPECT_EQ(json.find("\"format\": \"VlrBldInx-plan-1\""), 4u) << json;
  EXPECT_NE(json.find("\"read\": false"), std::string::npos);
  EXPECT_NE(json.find("\"problems\": [\n    \"DicTables.ADT: table file not found\"\n  ]"),
            std::string::npos)
      << json;
  const std::string text = PlanText(plan);
  EXPECT_NE(text.find("Dictionary pass: not read"), std::string::npos) << text;
  EXPECT_NE(text.find("Cleanup (*Not4Rmv): skipped"), std::string::npos) << text;

  // The run fails with one error naming the same table.
  EXPECT_FALSE(Run());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("DicTables.ADT"), std::string::npos) << Errors()[0];
}

// Names the run refuses: the plan names the same tables the run then fails.
TEST_F(RunPlanTest, RefusedNamesAreTheTablesTheRunFails) {
  // The file holds one plain section, a path in a table name, a hyphen in a full-text table and a
  // hyphen in a cleanup entry.
  GenerateWith("[Items.ADT]\r\nNAME=NAME\r\n[../Items.ADT]\r\nNAME=NAME\r\n"
               "[Bad-Name.ADT*VlrFts]\r\nT=TEXT\r\n[*Not4Rmv]\r\nMy-Table.ADT=Y\r\n");
  const RunPlan plan = Plan();
  ASSERT_TRUE(plan.would_start);
  const std::vector<std::string> problems = plan.Problems();
  // Problems follow file order. The plain [Items.ADT] gives none, and the two statement checks
  // report the name without .ADT.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0], "../Items.ADT: not a plain table file name: \"../Items.ADT\"");
  EXPECT_EQ(problems[1],
            "Bad-Name.ADT T: not a plain table name for a statement: \"Bad-Name\"");
  EXPECT_EQ(problems[2],
            "*Not4Rmv My-Table.ADT: not a plain table name for a statement: \"My-Table\"");

  EXPECT_FALSE(Run());
  const std::string log = Log();
  EXPECT_NE(log.find("Not a plain table file name: \"../Items.ADT\""), std::string::npos);
  EXPECT_NE(log.find("Not a plain table name for a statement: \"Bad-Name\""), std::string::npos);
  // Items.ADT still gets its NAME order, and the ../ section adds nothing to it.
  EXPECT_EQ(OrderNames("Items.ADT"), std::vector<std::string>{"NAME"});
}

// Each case names the test, holds the definition file's text and gives the prefix that both the
// plan's problem and the single shown message must start with. An empty prefix matches any
// message.
struct StopCase {
  const char* name;
  std::string definitions;  // empty: no definition file
  std::string shown_starts;
};

// Adds the StopCase parameter to the plan fixture.
class RunPlanStopTest : public RunPlanTest, public ::testing::WithParamInterface<StopCase> {};

// Every file problem that stops the run stops the plan with the message the run shows.
TEST_P(RunPlanStopTest, PlanStopsWhereTheRunStops) {
  InstallationDescription d;
  d.tables.push_back(Table("Items.ADT"));
  // An empty definitions string leaves the file out, which is the Missing case.
  if (!GetParam().definitions.empty()) {
    d.files.push_back({"DBSys/VeloraInx.ini", GetParam().definitions});
  }
  Generate(d);
  const RunPlan plan = Plan();
  EXPECT_FALSE(plan.would_start);
  EXPECT_TRUE(plan.tables.empty());
  // rfind with position 0 only matches at the start, so this is a starts-with test.
  EXPECT_EQ(plan.file_problem.rfind(GetParam().shown_starts, 0), 0u) << plan.file_problem;

  EXPECT_FALSE(Run());
  std::vector<std::string> shown = Errors();
  // The message may come as an error or as an application message, but exactly one must appear in
  // all.
  for (const auto& t : ui_.Texts(uiport::UiEvent::Kind::kAppMessage)) shown.push_back(t);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind(GetParam().shown_starts, 0), 0u) << shown[0];
  // The plan's problem begins with the whole shown text and may go on beyond it.
  EXPECT_EQ(plan.file_problem.substr(0, shown[0].size()), shown[0]);
}

// The cases are a missing file, a file with a leading comment line, a section whose marker the run
// cannot use, and a value 2100 characters long, whose empty prefix only requires one shown message
// matching the plan.
INSTANTIATE_TEST_SUITE_P(
    Files, RunPlanStopTest,
    ::testing::Values(
        StopCase{"Missing", "", "File"},
        StopCase{"PreviousVersion", "; made for ixPrimary\r\n[Items.ADT]\r\nA=NAME\r\n",
                 "File"},
        StopCase{"UnusableSection",
                 "[Items.ADT]\r\nA=NAME\r\n[VlrInxVxx!!!###_1900_Items.ADT]\r\nA=NAME\r\n",
                 "This index rebuild program is out of date"},
        StopCase{"CutValue", "[Items.ADT]\r\nA=" + std::string(2100, 'N') + "\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace inxbld::engine::testing
