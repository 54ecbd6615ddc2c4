// The rebuild run over the in-memory database: the main path and the failure paths, each with
// what the user sees, what the log holds and the result.
#include <gtest/gtest.h>

#include "engine/rebuild_fixture.h"

namespace inxbld::engine::testing {
namespace {

using Kind = uiport::UiEvent::Kind;

// Definitions for the main path: a comment line, the "*Not4Rmv" cleanup flags, a prefixed section
// that the log maps to Items.ADT, a noise-word section for Notes' Body entry, a full-text section
// marked "*VlrFts", and the dictionary table, whose user tables get a primary key although they
// have no section of their own.
const char kMainDefinitions[] =
    "; index definitions\r\n"
    "[*Not4Rmv]\r\nOrders.ADT=Y\r\nKeep=N\r\n"
    "[VlrInxVxx!!!###_1800_Items.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "NAME=NAME*ixCaseInsensitive\r\nNAMED=NAME*ixDescending\r\n"
    "[Keep.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "[Orders.ADT]\r\nBYNAME=NAME\r\n"
    "[*OP_FtsNoise_Notes_Body]\r\n1= the \r\n2=o'clock\r\n"
    "[Notes.ADT*VlrFts]\r\nBody=TEXT*MIN WORD 3\r\n"
    "[DicTables.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\nBYNAME=TABLE_NAME\r\n";

// Adds the main installation and public wrappers over the fixture's protected members, so that the
// free helper ExpectNoRepair can drive a run.
class RebuildRunTest : public RebuildFixture {
 protected:
  // Writes the main definitions and builds the tables they name; each table holds a keyed record
  // and, except Notes and DicTables, a keyless one, either an empty string or a null RECID.
  void MainInstallation() {
    WriteDefinitions(kMainDefinitions);
    // Items already has an index named OLD, which the run must drop, since the expected index list
    // holds only the defined ones.
    db_->AddTable("Items.ADT", {Rec("1"), Rec("2"), Rec(std::nullopt)},
                  {{"OLD", "NAME", {}, 1024}});
    // Keep gets a keyless record that must survive, because it is flagged N.
    db_->AddTable("Keep.ADT", {Rec("1"), Rec("")});
    db_->AddTable("Orders.ADT", {Rec("1"), Rec(""), Rec("3")});
    db_->AddTable("Notes.ADT");
    // DicTables lists Users.ADT as type U and Items.ADT as type S; only the U row makes Users a
    // table for the dictionary pass.
    db_->AddTable("DicTables.ADT",
                  {FakeRecord{{"Table_Name", "Users.ADT"}, {"Type", "U"}, {"RECID", "1"}},
                   FakeRecord{{"Table_Name", "Items.ADT"}, {"Type", "S"}, {"RECID", "2"}}});
    // Users has no section in the definitions; its PRIMARY index and its cleanup come only from
    // its dictionary row.
    db_->AddTable("Users.ADT", {Rec("u1"), Rec(""), Rec("u2")}, {{"X", "NAME", {}, 512}});
  }

 public:
  // These wrappers change nothing; they only give ExpectNoRepair access.
  void WriteDefinitionsFor(const std::string& text) { WriteDefinitions(text); }
  FakeDatabase& Db() { return *db_; }
  bool RunOnce() { return Run(); }
  std::vector<std::string> ErrorTexts() const { return Errors(); }
};

TEST_F(RebuildRunTest, MainPathRebuildsEveryTableAndCleansKeylessRecords) {
  MainInstallation();
  ASSERT_TRUE(Run()) << Log();
  EXPECT_FALSE(engine_->RunFailed());
  EXPECT_TRUE(Errors().empty());

  // Indexes follow definition order, VLR_PRIMARY_KEY is created under the name PRIMARY, and the
  // "*" options map to unique, case-insensitive and descending flags.
  EXPECT_EQ(IndexNames("Items.ADT"), (std::vector<std::string>{"PRIMARY", "NAME", "NAMED"}));
  EXPECT_TRUE(db_->Find("Items.ADT")->indexes[0].options.unique);
  EXPECT_TRUE(db_->Find("Items.ADT")->indexes[1].options.case_insensitive);
  EXPECT_TRUE(db_->Find("Items.ADT")->indexes[2].options.descending);
  EXPECT_EQ(IndexNames("Users.ADT"), (std::vector<std::string>{"PRIMARY"}));
  EXPECT_EQ(IndexNames("DicTables.ADT"), (std::vector<std::string>{"PRIMARY", "BYNAME"}));

  // Keep is flagged N: its keyless record stays; the others lose theirs.
  EXPECT_EQ(db_->Find("Keep.ADT")->records.size(), 2u);
  // Orders, Items and Users each had three records with one keyless, so each is left with 2.
  EXPECT_EQ(db_->Find("Orders.ADT")->records.size(), 2u);
  EXPECT_EQ(db_->Find("Items.ADT")->records.size(), 2u);
  EXPECT_EQ(db_->Find("Users.ADT")->records.size(), 2u);

  // The noise words are trimmed (" the " becomes "the") and the apostrophe in o'clock is doubled
  // inside the quoted list. Keep, flagged N, gets no delete, and the delete statements run in the
  // order Orders, Items, DicTables, Users.
  EXPECT_EQ(db_->statements,
            (std::vector<std::string>{
                "CREATE INDEX Body ON Notes ( TEXT ) CONTENT MIN WORD 3 'the o''clock'",
                "delete from Orders where RECID is null  or RECID = ''",
                "delete from Items where RECID is null  or RECID = ''",
                "delete from DicTables where RECID is null  or RECID = ''",
                "delete from Users where RECID is null  or RECID = ''"}));
  // Only the type U row of DicTables reaches the dictionary list; the type S row for Items.ADT is
  // left out.
  EXPECT_EQ(engine_->DicTableList().Lines(), (std::vector<std::string>{"Users.ADT=Users.ADT"}));
  // Every table was opened exclusively on the exclusive connection; the full-text one never.
  for (const auto& open : db_->opens) {
    // Every open string starts with the exclusive connection's name and ends with the exclusive
    // mode flag.
    EXPECT_EQ(open.substr(0, 21), "CONNECTEXCLUSIVE4242|") << open;
    EXPECT_EQ(open.substr(open.size() - 2), "|X") << open;
    EXPECT_EQ(open.find("Notes"), std::string::npos);
  }
  // The main connection is dropped before the exclusive one opens on the database folder, and it
  // is restored only after the exclusive one is freed.
  EXPECT_EQ(db_->connection_log,
            (std::vector<std::string>{"main down", "exclusive " + dir_.Path("DB"),
                                      "exclusive freed", "main up"}));

  // The definition pass logs each section, then the full-text build, then the dictionary pass, and
  // only after that the cleanup, bracketed by its Bof and Eof markers.
  ExpectLogInOrder({"TDatProgBuildIndex_DataModule.AddIndexesByFullPath", "RbldInx:5",
                    "VlrInxVxx!!!###_1800_Items.ADT=Items.ADT", "Keep.ADT=Keep.ADT",
                    "  *BldFtxInx:Notes Body", "RbldInx:1", "Users.ADT=Users.ADT",
                    "MakeAfReInx-Bld-Bof", "MakeAfReInxDelNullRecId-Bld-Bof",
                    "Orders.ADT=Y Orders.ADT Y", "Keep=N Keep N",
                    "MakeAfReInxDelNullRecId-Bld-Eof", "MakeAfReInx-Bld-Eof"});
  // Among the cleanup numbers, 6 matches the six cleanup pauses and the progress maximum of 6, and
  // 4 matches the four delete statements.
  EXPECT_NE(Log().find("Y N 6 4 2"), std::string::npos) << "cleanup: result, open, count, cleaned, m";

  // Progress: 8 index steps of the definition pass, then one user table.
  const auto& progress = ui_.ProgressWindows();
  // One progress window serves the whole run and must be freed at the end.
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_TRUE(progress[0]->freed);
  std::vector<int> set_max, add_max;
  for (const auto& e : ui_.Events()) {
    if (e.kind == Kind::kProgressSetMax) set_max.push_back(e.number);
    if (e.kind == Kind::kProgressAddMax) add_max.push_back(e.number);
  }
  // Worked count for 8: Items 3 + Keep 1 + Orders 1 + Notes 1 + DicTables 2. The maximum is then
  // reset to the 6 cleanup entries.
  EXPECT_EQ(set_max, (std::vector<int>{8, 6})) << "index steps, then the cleanup list";
  // Users.ADT, the single type U table, extends the maximum by 1.
  EXPECT_EQ(add_max, (std::vector<int>{1})) << "the dictionary's user tables";
  EXPECT_FALSE(ui_.Busy());
  // Pauses: only the cleanup's, one of 50 ms per list entry.
  EXPECT_EQ(env_.Sleeps(), std::vector<uint32_t>(6, 50));
}

// The index file on disk is named in lower case, unlike the table; the run must still find and
// delete it.
TEST_F(RebuildRunTest, IndexFileIsDeletedByItsNameOnDisk) {
  WriteDefinitions("[Items.ADT]\r\nNAME=NAME\r\n");
  db_->AddTable("Items.ADT", {Rec("1")});
  std::ofstream(dir_.Path("DB/items.adi")) << "old index";
  ASSERT_TRUE(Run()) << Log();
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("DB/items.adi")));
}

// With no definition file the run stops before any connection change: one error, a single "1." in
// the log, no progress window, and the main connection left up.
TEST_F(RebuildRunTest, MissingDefinitionFile) {
  EXPECT_FALSE(Run());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].substr(0, 26), "FileVeloraInx.iniNot found");
  EXPECT_EQ(LogCount("1."), 1u);
  EXPECT_TRUE(ui_.ProgressWindows().empty());
  EXPECT_TRUE(db_->connection_log.empty());
  EXPECT_TRUE(db_->main_connected);
}

// A file that mentions ixPrimary is refused as a previous version before any table is opened, so
// the old index file stays.
TEST_F(RebuildRunTest, PreviousVersionDefinitionFile) {
  WriteDefinitions("; made for ixPrimary\r\n[Items.ADT]\r\nNAME=NAME\r\n");
  db_->AddTable("Items.ADT", {Rec("1")}, {{"OLD", "NAME", {}, 512}});
  EXPECT_FALSE(Run());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("belongs to a previous version"), std::string::npos);
  EXPECT_TRUE(db_->opens.empty());
  EXPECT_TRUE(db_->IndexFileExists("Items.ADT"));
}

// A section with the 1900 prefix fails the run with an "out of date" message before any table is
// touched, even Items, which comes earlier in the file. The cleanup never starts, and the main
// connection is restored last.
TEST_F(RebuildRunTest, UnusableSectionNameTouchesNoTable) {
  WriteDefinitions("[Items.ADT]\r\nNAME=NAME\r\n[VlrInxVxx!!!###_1900_Orders.ADT]\r\nA=B\r\n");
  db_->AddTable("Items.ADT", {Rec("1")}, {{"OLD", "NAME", {}, 512}});
  EXPECT_FALSE(Run());
  ASSERT_EQ(ui_.Count(Kind::kAppMessage), 1u);
  EXPECT_NE(ui_.Texts(Kind::kAppMessage)[0].find("out of date"), std::string::npos);
  EXPECT_TRUE(db_->opens.empty());
  EXPECT_TRUE(db_->IndexFileExists("Items.ADT"));
  ExpectLogInOrder({"LoadTblNamesToLst"});
  EXPECT_EQ(LogCount("MakeAfReInx-Bld-Bof"), 0u);
  EXPECT_EQ(db_->connection_log.back(), "main up");
}

// The 2000 entries exceed what the definition reader returns for one section; the run detects the
// cut list and refuses before connecting.
TEST_F(RebuildRunTest, DefinitionFileCutByTheReaderIsRefused) {
  std::string text = "[Items.ADT]\r\n";
  for (int i = 0; i < 2000; ++i) text += "Index" + std::to_string(i) + "=NAME\r\n";
  WriteDefinitions(text);
  db_->AddTable("Items.ADT", {Rec("1")}, {{"OLD", "NAME", {}, 512}});
  EXPECT_FALSE(Run());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("entry list of [Items.ADT]"), std::string::npos);
  EXPECT_TRUE(db_->opens.empty());
  EXPECT_TRUE(db_->connection_log.empty());
}

// Deleting Items.Adi is made to fail with a sharing violation. The engine tries four times with a
// 1000 ms pause before each, reports the table as in use, and then goes on to Orders.
TEST_F(RebuildRunTest, IndexFileHeldOpenIsInUseAfterFourAttempts) {
  WriteDefinitions("[Items.ADT]\r\nNAME=NAME\r\n[Orders.ADT]\r\nNAME=NAME\r\n");
  db_->AddTable("Items.ADT", {Rec("1")}, {{"OLD", "NAME", {}, 512}});
  db_->AddTable("Orders.ADT", {Rec("1")}, {{"OLD", "NAME", {}, 512}});
  env_.InjectFault({platform::TestEnv::Op::kDeleteFile, 1, platform::kErrorSharingViolation, true,
                    "Items.Adi"});
  EXPECT_FALSE(Run());
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Table Items.ADT is in use"}));
  EXPECT_EQ(env_.Sleeps(), (std::vector<uint32_t>{1000, 1000, 1000, 1000}));
  const std::string path = dir_.Path("DB/Items.Adi");
  ExpectLogInOrder({"DelInxFile " + path, "ErrorCodes:32 32 32 32  N 4",
                    "DeleteIndexes ErrorCodes:32 32 32 32  32", "the " + path + " not deleted"});
  // The run goes on: the next table is rebuilt.
  EXPECT_EQ(IndexNames("Orders.ADT"), (std::vector<std::string>{"NAME"}));
}

// The fake matches failed opens by the upper-case base name. The error names the table twice, and
// the later cleanup steps are skipped because the pass failed.
TEST_F(RebuildRunTest, TableThatCannotBeOpenedIsSkipped) {
  WriteDefinitions("[Items.ADT]\r\nNAME=NAME\r\n[Orders.ADT]\r\nNAME=NAME\r\n");
  db_->AddTable("Items.ADT", {Rec("1")});
  db_->AddTable("Orders.ADT", {Rec("1")});
  db_->fail_open.insert("ITEMS");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Cannot open Items.ADT\r\nItems.ADT"}));
  ExpectLogInOrder({"AddIndexes-ERR", "AddIndexes-1.1-ERR"});
  EXPECT_EQ(IndexNames("Orders.ADT"), (std::vector<std::string>{"NAME"}));
  EXPECT_EQ(LogCount("MakeAfReInx-Bld-Bof"), 0u) << "a failed pass skips the later steps";
}

// Only CWorkers is accepted as encrypted, so Secret fails with a password error. Orders is still
// rebuilt, the shared table is left inactive, and the outer AddIndexes error is never logged.
TEST_F(RebuildRunTest, EncryptedTableWithUnknownPasswordLetsTheNextTableBeRebuilt) {
  WriteDefinitions(
      "[CWorkers.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n[Secret.ADT]\r\nNAME=NAME\r\n"
      "[Orders.ADT]\r\nNAME=NAME\r\n");
  db_->AddTable("CWorkers.ADT", {Rec("1"), Rec("")}).encrypted = true;
  db_->AddTable("Secret.ADT", {Rec("1")}).encrypted = true;
  db_->AddTable("Orders.ADT", {Rec("1")});
  db_->accepted_encrypted.insert("CWORKERS");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Invalid password for Secret.ADT\r\nSecret.ADT"}));
  EXPECT_EQ(IndexNames("CWorkers.ADT"), (std::vector<std::string>{"PRIMARY"}));
  EXPECT_EQ(IndexNames("Orders.ADT"), (std::vector<std::string>{"NAME"}));
  EXPECT_FALSE(db_->Table().Active());
  EXPECT_EQ(LogCount(".AddIndexes-1-ERR"), 0u);
}

// The unique key meets two keyless records (empty and null). The engine deletes them and rebuilds
// on the spot instead of failing, and the run succeeds.
TEST_F(RebuildRunTest, DuplicateEmptyKeysAreRepairedOnTheSpot) {
  WriteDefinitions("[*Not4Rmv]\r\nOther=Y\r\n[Items.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n");
  db_->AddTable("Items.ADT", {Rec("1"), Rec(""), Rec(std::nullopt), Rec("2")});
  db_->AddTable("Other.ADT", {Rec("1")});
  EXPECT_TRUE(Run()) << Log();
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(IndexNames("Items.ADT"), (std::vector<std::string>{"PRIMARY"}));
  EXPECT_EQ(db_->Find("Items.ADT")->records.size(), 2u);
  EXPECT_EQ(db_->Find("Other.ADT")->records.size(), 1u);
  ExpectLogInOrder({"BuildIndexes-ERR", "RmvNullRecId-Bof (VlrUpgInd:RmvNullRecId)", "Items.ADT",
                    "RmvNullRecId-Eof", "Bof-Fix", "Eof-Fix"});
  const std::vector<uint32_t> sleeps = env_.Sleeps();
  // Three 2000 ms pauses belong to the repair and two 50 ms pauses to the two cleanup entries.
  EXPECT_EQ(sleeps, (std::vector<uint32_t>{2000, 2000, 2000, 50, 50})) << "repair, then cleanup";
  // The repair query is released exactly once.
  EXPECT_EQ(db_->Query2().releases, 1);
  // A repaired table is not added to the cleanup list again.
  EXPECT_FALSE(engine_->NullKeyCleanupList().IndexOfName("Items.ADT"));
}

// After a key repair every index of the table, not only PRIMARY, must keep the 8192 page size from
// VeloraInx3.ini.
TEST_F(RebuildRunTest, KeyRepairKeepsTheRequestedPageSize) {
  WriteDefinitions("[Items.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\nNAME=NAME\r\n");
  WritePageSizes("[Items.ADT]\r\nInxPageSize=8192\r\n");
  db_->AddTable("Items.ADT", {Rec("1"), Rec(""), Rec("")}, {{"OLD", "NAME", {}, 512}});
  EXPECT_TRUE(Run()) << Log();
  for (const auto& index : db_->Find("Items.ADT")->indexes) {
    EXPECT_EQ(index.page_size, 8192u) << index.name;
  }
}

// A 7059 on the primary key that is no repair case: the table fails, nothing is deleted.
void ExpectNoRepair(RebuildRunTest& t, std::vector<FakeRecord> records, const std::string& not4rmv,
                    bool encrypted) {
  // An empty not4rmv leaves the "*Not4Rmv" section with a blank line and no flags.
  t.WriteDefinitionsFor("[*Not4Rmv]\r\n" + not4rmv +
                        "\r\n[Items.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n");
  FakeDatabase& db = t.Db();
  db.AddTable("Items.ADT", records).encrypted = encrypted;
  // Accepting the encrypted table makes the run reach the duplicate key instead of stopping at the
  // password check.
  db.accepted_encrypted.insert("ITEMS");
  EXPECT_FALSE(t.RunOnce());
  EXPECT_EQ(db.Find("Items.ADT")->records.size(), records.size()) << "nothing deleted";
  ASSERT_EQ(t.ErrorTexts().size(), 1u);
  EXPECT_EQ(t.ErrorTexts()[0].substr(0, 14), "Duplicate key ");
  // No statement ran, so no delete took place.
  EXPECT_TRUE(db.statements.empty());
}

// RECID "1" occurs twice, a real duplicate, so the empty key alone does not make it a repair case.
TEST_F(RebuildRunTest, DuplicateOfARealKeyIsNotRepaired) {
  ExpectNoRepair(*this, {Rec("1"), Rec("1"), Rec("")}, "", false);
}

// The N flag keeps even the two empty keys from being repaired.
TEST_F(RebuildRunTest, TableFlaggedNIsNotRepaired) {
  ExpectNoRepair(*this, {Rec("1"), Rec(""), Rec("")}, "Items=N", false);
}

// An encrypted table is never repaired, even though it opens.
TEST_F(RebuildRunTest, EncryptedTableIsNotRepaired) {
  ExpectNoRepair(*this, {Rec("1"), Rec(""), Rec("")}, "", true);
}

// Items takes 4096. Wrong's 1000 is logged as wrong and left at 0. Plain has no page-size entry.
// Empty has no index entries, so its check reads 0 and it alone raises the error, which fails the
// run.
TEST_F(RebuildRunTest, PageSizes) {
  WriteDefinitions(
      "[Items.ADT]\r\nNAME=NAME\r\n[Wrong.ADT]\r\nNAME=NAME\r\n[Plain.ADT]\r\nNAME=NAME\r\n"
      "[Empty.ADT]\r\n");
  WritePageSizes("[Items.ADT]\r\nInxPageSize=4096\r\n[Wrong.ADT]\r\nInxPageSize=1000\r\n"
                 "[Empty.ADT]\r\nInxPageSize=2048\r\n");
  db_->AddTable("Items.ADT", {Rec("1")}, {{"OLD", "NAME", {}, 512}});
  db_->AddTable("Wrong.ADT", {Rec("1")}, {{"OLD", "NAME", {}, 512}});
  db_->AddTable("Plain.ADT", {Rec("1")});
  db_->AddTable("Empty.ADT", {Rec("1")});
  EXPECT_FALSE(Run());
  EXPECT_EQ(db_->Find("Items.ADT")->indexes[0].page_size, 4096u);
  EXPECT_EQ(db_->Find("Wrong.ADT")->indexes[0].page_size, 0u);
  // A table with no index reads page size 0 at the check: wrong page size.
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Table Empty.ADT has worng page size"}));
  ExpectLogInOrder({"HandlePageSizeInxIniFile", "  *IsNeedNewPageSize: Items.ADT 4096",
                    "IsNeedNewPageSizeWrong.ADT", "wrong PageSize 1000",
                    "HandlePageSizeInx Empty.ADT", "Can not Set PageSize 2048"});
}

// The lower-case marker "*vlrfts" is also taken as full text. The failing Body statement is
// recorded, Title still runs, and Title has no options, so CONTENT is followed by two spaces.
TEST_F(RebuildRunTest, FailingFullTextStatementFailsTheRunButNotTheNextEntry) {
  WriteDefinitions("[Notes.ADT*vlrfts]\r\nBody=TEXT*x\r\nTitle=TITLE\r\n");
  db_->AddTable("Notes.ADT");
  db_->fail_statement_containing.push_back("Body");
  EXPECT_FALSE(Run());
  EXPECT_EQ(db_->statements.size(), 2u);
  EXPECT_EQ(db_->statements[1], "CREATE INDEX Title ON Notes ( TITLE ) CONTENT  ");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find(" FTS \r\nNotes.ADT"), std::string::npos);
  ExpectLogInOrder({"BldFtxInx-Err", "CREATE INDEX Body ON Notes ( TEXT ) CONTENT x \r\n\r\nNotes.ADT Body",
                    "BldFtxInx-1.1", "  *BldFtxInx:Notes Title"});
}

// The flags Y, y and TRUE all ask for a delete. B's delete fails and the cleanup reports it, but A
// and C are still emptied.
TEST_F(RebuildRunTest, FailingDeleteMakesTheCleanupFailAndTheOthersStillRun) {
  WriteDefinitions("[*Not4Rmv]\r\nA.ADT=Y\r\nB.ADT=y\r\nC.ADT=TRUE\r\n");
  db_->AddTable("A.ADT", {Rec("")});
  db_->AddTable("B.ADT", {Rec("")});
  db_->AddTable("C.ADT", {Rec("")});
  db_->fail_statement_containing.push_back("from B ");
  EXPECT_FALSE(Run());
  EXPECT_TRUE(db_->Find("A.ADT")->records.empty());
  EXPECT_EQ(db_->Find("B.ADT")->records.size(), 1u);
  EXPECT_TRUE(db_->Find("C.ADT")->records.empty());
  EXPECT_EQ(Errors(), (std::vector<std::string>{"B.ADT=y - "}));
  ExpectLogInOrder({"MakeAfReInxDelNullRecId-Err", "delete from B", "MakeAfReInx-Bld-Eof"});
}

// Two statements run: the delete for A.ADT and the one for Items.ADT's keyless record.
TEST_F(RebuildRunTest, CleanupFlagYBeforeTheMarkerCountsAsAnExecutedDelete) {
  // Every delete succeeds: the cleanup succeeds although a "*Not4Rmv" entry was flagged Y.
  WriteDefinitions("[*Not4Rmv]\r\nA.ADT=Y\r\n[Items.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n");
  db_->AddTable("A.ADT", {Rec("")});
  db_->AddTable("Items.ADT", {Rec("1"), Rec("")});
  EXPECT_TRUE(Run()) << Log();
  EXPECT_EQ(db_->statements.size(), 2u);
}

// Without a "*Not4Rmv" section the log shows "NOT FOR DEL", no delete runs, and the keyless record
// stays.
TEST_F(RebuildRunTest, EmptyCleanupSectionDeletesNothing) {
  WriteDefinitions("[Items.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n");
  db_->AddTable("Items.ADT", {Rec("1"), Rec("")});
  EXPECT_TRUE(Run());
  EXPECT_TRUE(db_->statements.empty());
  EXPECT_EQ(db_->Find("Items.ADT")->records.size(), 2u);
  ExpectLogInOrder({"NOT FOR DEL"});
}

// The "--" name and the path-like section names fail on their own, giving two errors. The file
// outside the database folder is untouched, Items is still rebuilt, and no delete runs.
TEST_F(RebuildRunTest, UnsafeTableNamesFailTheirTableOnly) {
  std::ofstream(dir_.Path("outside.Adi")) << "not ours";
  WriteDefinitions("[*Not4Rmv]\r\nItems--x=Y\r\n[..\\outside.ADT]\r\nA=B\r\n[../outside.ADT]\r\nA=B\r\n"
                   "[Items.ADT]\r\nNAME=NAME\r\n");
  db_->AddTable("Items.ADT", {Rec("1"), Rec("")});
  EXPECT_FALSE(Run());
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("outside.Adi")));
  EXPECT_EQ(Errors().size(), 2u);
  EXPECT_EQ(IndexNames("Items.ADT"), (std::vector<std::string>{"NAME"}));
  EXPECT_TRUE(db_->statements.empty());
}

// "items" without an extension names the same table. The list holds two entries, and the N flag
// still keeps the keyless record.
TEST_F(RebuildRunTest, NullKeyCleanupNameWithoutExtensionIsTheSameTable) {
  WriteDefinitions("[*Not4Rmv]\r\nitems=N\r\n[Items.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n");
  db_->AddTable("Items.ADT", {Rec("1"), Rec("")});
  EXPECT_TRUE(Run());
  EXPECT_EQ(engine_->NullKeyCleanupList().Count(), 2u);
  EXPECT_EQ(db_->Find("Items.ADT")->records.size(), 2u);
}

// VeloraInx2.ini adds EXTRA after the definition file's NAME, and the ADD-X log line for the table
// appears twice.
TEST_F(RebuildRunTest, SupplementaryEntriesAreBuiltAndLoggedTwice) {
  WriteDefinitions("[VlrInxVxx!!!###_1600_Items.ADT]\r\nNAME=NAME\r\n");
  WriteSupplementary("[Items.ADT]\r\nEXTRA=RECID\r\n");
  db_->AddTable("Items.ADT", {Rec("1")});
  EXPECT_TRUE(Run()) << Log();
  EXPECT_EQ(IndexNames("Items.ADT"), (std::vector<std::string>{"NAME", "EXTRA"}));
  EXPECT_EQ(LogCount("ADD-X Items.ADT VlrInxVxx!!!###_1600_Items.ADT "), 2u);
}

// A refused exclusive connection marks the run failed, opens no table, and brings the main
// connection back.
TEST_F(RebuildRunTest, FailedExclusiveConnection) {
  WriteDefinitions("[Items.ADT]\r\nNAME=NAME\r\n");
  db_->AddTable("Items.ADT", {Rec("1")}, {{"OLD", "NAME", {}, 512}});
  db_->fail_exclusive = true;
  EXPECT_FALSE(Run());
  EXPECT_TRUE(engine_->RunFailed());
  EXPECT_TRUE(db_->opens.empty());
  EXPECT_TRUE(db_->main_connected);
  EXPECT_EQ(db_->connection_log.back(), "main up");
}

// The indexes are built, but a refused reconnect turns the result into failure; it is logged only
// and shows no error dialog.
TEST_F(RebuildRunTest, FailedReconnectTurnsSuccessIntoFailure) {
  WriteDefinitions("[Items.ADT]\r\nNAME=NAME\r\n");
  db_->AddTable("Items.ADT", {Rec("1")});
  db_->fail_reconnect = true;
  EXPECT_FALSE(Run());
  EXPECT_EQ(IndexNames("Items.ADT"), (std::vector<std::string>{"NAME"}));
  ExpectLogInOrder({"AddIndexes-2-ERR", "Reconnect refused"});
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace inxbld::engine::testing
