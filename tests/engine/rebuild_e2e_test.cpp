// End-to-end runs of the rebuild on installations laid out by the generator, through the access
// layer and the build's engine: indexes, verification, records and log after each run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include <gtest/gtest.h>

#include "engine/installation_fixture.h"

namespace inxbld::engine::testing {
namespace {

using tools::instgen::Cells;
using tools::instgen::InstallationDescription;
using tools::instgen::TableDescription;

// These are the two character columns of every table that MakeTable builds, with RECID first; the
// tests key both the records and the PRIMARY order on RECID.
const char kFields[] = "RECID:C:10,NAME:C:20";

TableDescription MakeTable(const std::string& name, std::vector<Cells> rows,
                           std::vector<tools::instgen::IndexDescription> indexes = {}) {
  // The fields come from kFields and the password is left empty; each given row is added with a
  // count of 1.
  TableDescription t{name, kFields, {}, std::move(indexes), ""};
  for (auto& row : rows) t.rows.push_back({1, std::move(row)});
  return t;
}

// Items holds one empty and one null RECID among its keyed records, so the rebuild must repair it
// before a unique PRIMARY on RECID can exist. The other tables each bring one more rule: the
// *Not4Rmv flag, full-text, the dictionary, encryption and a table without a primary key.
InstallationDescription MainInstallation() {
  InstallationDescription d;
  TableDescription items = MakeTable("Items.ADT", {{"1", "Pear"}, {"", "Keyless"}, {std::nullopt, "Null"}},
                                     {{"OLD", "NAME", false, false, 512}});
  // This adds three hundred more keyed records. With the three above, that is 303 records before
  // the run and 301 once the two keyless ones are gone.
  items.rows.push_back({300, {"x{n}", "Name{n%17}"}});
  d.tables.push_back(items);
  d.tables.push_back(MakeTable("Keep.ADT", {{"1", "a"}, {"", "b"}}));
  // Notes has no order of its own; its only index is the full-text one from its *VlrFts section.
  d.tables.push_back({"Notes.ADT", "RECID:C:10,TEXT:C:60", {{1, {"1", "the quick brown fox"}}}, {}, ""});
  TableDescription dictionary{"DicTables.ADT", "Table_Name:C:40,Type:C:1,RECID:C:10", {}, {}, ""};
  // Users.ADT is named only here and has no section in any definition file, yet after the run it
  // carries PRIMARY alone.
  dictionary.rows = {{1, {"Users.ADT", "U", "1"}}, {1, {"Items.ADT", "S", "2"}}};
  d.tables.push_back(dictionary);
  d.tables.push_back(MakeTable("Users.ADT", {{"u1", "a"}, {"", "b"}, {"u2", "c"}},
                               {{"X", "NAME", false, false, 1024}}));
  TableDescription workers = MakeTable("CWorkers.ADT", {{"w1", "a"}, {"", "b"}});
  // Both encrypted tables use the password that db::TablePassword gives for their file name, the
  // same one Inspect uses to open them afterwards.
  workers.password = db::TablePassword("CWorkers.ADT");
  d.tables.push_back(workers);
  TableDescription pm = MakeTable("SysPMData.ADT", {{"p1", "a"}});
  pm.password = db::TablePassword("SysPMData.ADT");
  d.tables.push_back(pm);

  // Each section key becomes an order as NAME=EXPRESSION, with options after '*'; VLR_PRIMARY_KEY
  // becomes the order PRIMARY, as the checks below show. A noise word holding an apostrophe must
  // not stop the run, which is asserted to succeed.
  d.files.push_back({"DBSys/VeloraInx.ini",
                     "[*Not4Rmv]\r\nKeep.ADT=N\r\n"
                     "[VlrInxVxx!!!###_1800_Items.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n"
                     "NAME=NAME*ixDescending\r\n"
                     "[Keep.ADT]\r\nVLR_PRIMARY_KEY=RECID\r\n"
                     "[*OP_FtsNoise_Notes_TextIdx]\r\n1=quick\r\n2=o'brien\r\n"
                     "[Notes.ADT*VlrFts]\r\nTextIdx=TEXT*MIN_WORD_LENGTH=2\r\n"
                     "[VlrInxVxx!!!###_5601_CWorkers.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n"
                     "[SysPMData.ADT]\r\nBYNAME=NAME\r\n"
                     "[DicTables.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\nBYNAME=Table_Name\r\n"});
  // The second definition file adds to the first: its two sections give Items MARKED and EXTRA
  // after PRIMARY and NAME.
  d.files.push_back({"DBSys/VeloraInx2.ini", "[Items.ADT]\r\nEXTRA=NAME;RECID\r\n"
                                             "[VlrInxVxx!!!###_1800_Items.ADT]\r\nMARKED=RECID*ixDescending\r\n"});
  // 4096 is a valid size, so every order of Items must end up with it.
  d.files.push_back({"DBSys/VeloraInx3.ini", "[Items.ADT]\r\nInxPageSize=4096\r\n"});
  return d;
}

class RebuildEndToEndTest : public InstallationFixture {
 protected:
  // The records whose RECID is neither null nor empty, in record order.
  std::vector<std::vector<std::string>> KeyedRecords(const std::string& table) const {
    // Inspect puts RECID first in each record, as "<null>" when the field is null, so both kinds
    // of keyless record are filtered out here.
    std::vector<std::vector<std::string>> keyed;
    for (const auto& r : Inspect(table).records) {
      if (!r[0].empty() && r[0] != "<null>") keyed.push_back(r);
    }
    return keyed;
  }
};

TEST_F(RebuildEndToEndTest, MainPath) {
  Generate(MainInstallation());
  // The index file's name on disk differs in letter case from the table's.
  std::filesystem::rename(DbPath("Items.Adi"), DbPath("items.adi"));

  const std::vector<std::string> tables = {"Items.ADT",    "Keep.ADT",     "Notes.ADT",
                                           "DicTables.ADT", "Users.ADT",   "CWorkers.ADT",
                                           "SysPMData.ADT"};
  // The keyed records of all seven tables are captured before the run, so losing or changing any
  // of them shows up as a difference afterwards.
  std::map<std::string, std::vector<std::vector<std::string>>> keyed_before;
  for (const auto& t : tables) keyed_before[t] = KeyedRecords(t);

  // The log is printed on failure because the run's steps are visible only there.
  ASSERT_TRUE(Run()) << Log();
  EXPECT_FALSE(run_failed_);
  EXPECT_TRUE(Errors().empty());
  // No record with a key is lost or changed; only keyless records went.
  for (const auto& t : tables) EXPECT_EQ(KeyedRecords(t), keyed_before[t]) << t;

  const TableState items = Inspect("Items.ADT");
  // OLD, the order the generator made, is gone; the four orders that remain come from the two
  // definition files.
  ASSERT_EQ(items.orders.size(), 4u);
  EXPECT_EQ(items.orders[0].name, "PRIMARY");
  EXPECT_EQ(items.orders[0].expression, "RECID");
  // Options are a bit mask, so each flag is tested by masking, not by comparing the whole value.
  EXPECT_EQ(items.orders[0].options & IX_INDEX_UNIQUE, IX_INDEX_UNIQUE);
  EXPECT_EQ(items.orders[1].name, "NAME");
  EXPECT_EQ(items.orders[1].options & IX_INDEX_DESCENDING, IX_INDEX_DESCENDING);
  EXPECT_EQ(items.orders[2].name, "MARKED");
  EXPECT_EQ(items.orders[3].name, "EXTRA");
  // The requested 4096 must reach every order, not only the first one built.
  for (const auto& o : items.orders) EXPECT_EQ(o.page_size, 4096u) << o.name;
  // The repair removed the two keyless records before PRIMARY could be built.
  EXPECT_EQ(items.records.size(), 301u);
  // The rename made the file's name differ from the table's in letter case only; a rebuild that
  // wrote a fresh Items.Adi beside it would leave both names present.
  EXPECT_FALSE(std::filesystem::exists(DbPath("items.adi")) &&
               std::filesystem::exists(DbPath("Items.Adi")))
      << "one index file";

  // Keep is flagged N: its keyless record stays.
  EXPECT_EQ(Inspect("Keep.ADT").records.size(), 2u);
  // Users came from the dictionary: PRIMARY only, keyless record cleaned.
  const TableState users = Inspect("Users.ADT");
  // Users had an order X from the generator; only PRIMARY is left.
  ASSERT_EQ(users.orders.size(), 1u);
  EXPECT_EQ(users.orders[0].name, "PRIMARY");
  EXPECT_EQ(users.records.size(), 2u);
  EXPECT_EQ(OrderNames("DicTables.ADT"), (std::vector<std::string>{"PRIMARY", "BYNAME"}));
  // Encrypted tables are rebuilt with their passwords and never cleaned by statements.
  EXPECT_EQ(Inspect("CWorkers.ADT").records.size(), 2u);
  // CWorkers' section carries a prefix like Items' and still yields a plain PRIMARY order.
  EXPECT_EQ(OrderNames("CWorkers.ADT"), (std::vector<std::string>{"PRIMARY"}));
  // SysPMData defines no primary key, so BYNAME is its only order.
  EXPECT_EQ(OrderNames("SysPMData.ADT"), (std::vector<std::string>{"BYNAME"}));
  // The full-text index exists.
  EXPECT_NE(Inspect("Notes.ADT").full_text.find("TextIdx\tTEXT"), std::string::npos);

  // Each text must start after the end of the one before it, so this fixes the order of the steps:
  // the page sizes are read, the first build of Items fails, the keyless records are repaired, the
  // full-text index is built, then the cleanup after the rebuild runs.
  ExpectLogInOrder({"HandlePageSizeInxIniFile", "TDatProgBuildIndex_DataModule.AddIndexesByFullPath",
                    "RbldInx:6", "ADD-X VlrInxVxx!!!###_1800_Items.ADT", "  *IsNeedNewPageSize: Items.ADT 4096",
                    "BuildIndexes-ERR", "RmvNullRecId-Bof", "Bof-Fix", "Eof-Fix",
                    "  *BldFtxInx:Notes TextIdx", "RbldInx:1", "MakeAfReInx-Bld-Bof",
                    "MakeAfReInxDelNullRecId-Bld-Eof", "MakeAfReInx-Bld-Eof"});
  // Pauses: the repair's three, then one of 50 ms per cleanup entry.
  const std::vector<uint32_t> sleeps = env_.Sleeps();
  // Only the first three pauses are checked, since the number of later ones depends on the cleanup
  // entries.
  ASSERT_GE(sleeps.size(), 3u);
  EXPECT_EQ((std::vector<uint32_t>(sleeps.begin(), sleeps.begin() + 3)),
            (std::vector<uint32_t>{2000, 2000, 2000}));
}

}  // namespace
}  // namespace inxbld::engine::testing

namespace inxbld::engine::testing {
namespace {

// A small installation: Items with two keyless records, Orders, and the given definitions.
InstallationDescription SmallInstallation(const std::string& definitions) {
  // Items gets one keyless record out of three and an order OLD, so finding OLD afterwards shows
  // that Items was left untouched.
  InstallationDescription d;
  d.tables.push_back(MakeTable("Items.ADT", {{"1", "a"}, {"", "b"}, {"2", "c"}},
                               {{"OLD", "NAME", false, false, 512}}));
  // Orders starts with no orders at all, so a NAME order found on it afterwards proves it was
  // rebuilt.
  d.tables.push_back(MakeTable("Orders.ADT", {{"1", "a"}, {"2", "b"}}));
  d.files.push_back({"DBSys/VeloraInx.ini", definitions});
  return d;
}

// A child process of the build's tools, ended (SIGTERM) and waited for when the object goes
// away. The first line of its standard output is read at start (empty when none came).
class ToolProcess {
 public:
  // If pipe fails, pid_ and read_fd_ stay -1: no child runs and FirstLine returns an empty string.
  explicit ToolProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The child's standard output goes into the pipe; the child closes both original ends
      // because it writes only through STDOUT_FILENO.
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      const std::string tool = std::string(INXBLD_BIN_DIR) + "/" + args[0];
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      // args[0] names a file in the build's binary folder and is also the child's argv[0]; _exit
      // after a failed exec ends the forked copy without running the test process's exit handlers.
      execv(tool.c_str(), argv.data());
      _exit(127);
    }
    // Closing the parent's write end lets read see end of file once the child exits, instead of
    // waiting forever on a child that died without writing.
    close(fds[1]);
    read_fd_ = fds[0];
  }
  ~ToolProcess() {
    if (read_fd_ >= 0) close(read_fd_);
    // When fork failed, pid_ is -1 and there is no child to end.
    if (pid_ <= 0) return;
    // waitpid after SIGTERM reaps the child, so the destructor returns only once the child is gone
    // and it leaves no zombie.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // This reads one byte at a time, so nothing after the newline is taken from the pipe; it blocks
  // until a newline arrives or the child's output closes.
  std::string FirstLine() {
    std::string line;
    char c = 0;
    while (read_fd_ >= 0 && read(read_fd_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

 private:
  pid_t pid_ = -1;
  int read_fd_ = -1;
};

// dbtool hold on a table until the object goes away.
class HeldTable {
 public:
  explicit HeldTable(const std::vector<std::string>& hold_args) : process_(hold_args) {
    // The constructor waits for dbtool's first line, so once holding() is true the table is
    // already held.
    holding_ = process_.FirstLine().rfind("holding", 0) == 0;
  }
  // The local form: the table is named by its full path and no server is given.
  explicit HeldTable(const std::string& table_path)
      : HeldTable(std::vector<std::string>{"dbtool", "hold", table_path, "60"}) {}
  bool holding() const { return holding_; }

 private:
  ToolProcess process_;
  bool holding_ = false;
};

class RebuildFailureTest : public InstallationFixture {};

// With no definition files at all, the run stops before any table: one error box, OLD intact and
// no progress window.
TEST_F(RebuildFailureTest, MissingDefinitionFileTouchesNothing) {
  InstallationDescription d = SmallInstallation("");
  d.files.clear();
  Generate(d);
  EXPECT_FALSE(Run());
  ASSERT_EQ(Errors().size(), 1u);
  // Only the first 26 characters are compared, exactly the length of the expected text, so the
  // rest of the message is not checked.
  EXPECT_EQ(Errors()[0].substr(0, 26), "FileVeloraInx.iniNot found");
  EXPECT_EQ(OrderNames("Items.ADT"), (std::vector<std::string>{"OLD"}));
  EXPECT_TRUE(ui_.ProgressWindows().empty());
}

TEST_F(RebuildFailureTest, PreviousVersionDefinitionFile) {
  // A plain section using *ixPrimary is rejected as the previous version's format before any table
  // changes.
  Generate(SmallInstallation("[Items.ADT]\r\nPRIMARY=RECID*ixPrimary\r\n"));
  EXPECT_FALSE(Run());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("previous version"), std::string::npos);
  EXPECT_EQ(OrderNames("Items.ADT"), (std::vector<std::string>{"OLD"}));
}

TEST_F(RebuildFailureTest, UnusableSectionNameTouchesNoTable) {
  // This section name has text in front of the marker. Even Items, whose own section is usable,
  // keeps OLD, so the names are checked before any table is rebuilt.
  Generate(SmallInstallation("[Items.ADT]\r\nNAME=NAME\r\n[X_VlrInxVxx!!!###_1600_Orders.ADT]\r\nN=NAME\r\n"));
  EXPECT_FALSE(Run());
  EXPECT_EQ(ui_.Count(uiport::UiEvent::Kind::kAppMessage), 1u);
  EXPECT_EQ(OrderNames("Items.ADT"), (std::vector<std::string>{"OLD"}));
  ExpectLogInOrder({"LoadTblNamesToLst", "out of date"});
}

TEST_F(RebuildFailureTest, IndexFileHeldByAnotherProcess) {
  Generate(SmallInstallation("[Items.ADT]\r\nNAME=NAME\r\n[Orders.ADT]\r\nNAME=NAME\r\n"));
  // The hold is taken before Run, so the index file of Items stays held for the whole run.
  HeldTable hold(DbPath("Items.ADT"));
  ASSERT_TRUE(hold.holding());
  EXPECT_FALSE(Run());
  const std::vector<std::string> errors = Errors();
  ASSERT_GE(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Table Items.ADT is in use");
  // Retrying costs exactly four pauses of 1000 ms. Orders comes after Items and still gets NAME,
  // so one held table fails the run without stopping the others.
  EXPECT_EQ(env_.Sleeps(), (std::vector<uint32_t>{1000, 1000, 1000, 1000}));
  ExpectLogInOrder({"DelInxFile " + DbPath("Items.Adi"), " N 4", "DeleteIndexes ErrorCodes:32 32 32 32  32",
                    "AddIndexes-ERR"});
  EXPECT_EQ(OrderNames("Orders.ADT"), (std::vector<std::string>{"NAME"}));
}

TEST_F(RebuildFailureTest, IndexFileHeldThroughTheDatabaseServerByARemoteClient) {
  Generate(SmallInstallation("[Items.ADT]\r\nNAME=NAME\r\n[Orders.ADT]\r\nNAME=NAME\r\n"));
  // The server's actual port is read from the port file it writes when it starts.
  dir_.WriteFile("server.cfg", "[SERVER]\nADDRESS=127.0.0.1\nPORT=0\n");
  ToolProcess server({"dbserver", dir_.Path("DB"), "--config", dir_.Path("server.cfg"),
                      "--port-file", dir_.Path("server.port")});
  std::string port;
  // This polls up to 200 times with 50 ms pauses, about ten seconds at most; the trailing line end
  // is stripped before the port is used.
  for (int i = 0; i < 200 && port.empty(); ++i) {
    port = inxbld::testing::ReadWholeFile(dir_.Path("server.port"));
    if (port.empty()) usleep(50000);
  }
  while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
  ASSERT_FALSE(port.empty()) << "the server did not start";
  // This is the same hold, taken by a client through the server, and the outcome must match the
  // local case exactly.
  HeldTable hold({"dbtool", "--server", "127.0.0.1:" + port, "hold", "Items.ADT", "60"});
  ASSERT_TRUE(hold.holding());
  EXPECT_FALSE(Run());
  ASSERT_GE(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Table Items.ADT is in use");
  EXPECT_EQ(env_.Sleeps(), (std::vector<uint32_t>{1000, 1000, 1000, 1000}));
  EXPECT_EQ(OrderNames("Orders.ADT"), (std::vector<std::string>{"NAME"}));
}

TEST_F(RebuildFailureTest, TableThatCannotBeOpenedThenTheNextIsRebuilt) {
  Generate(SmallInstallation("[Missing.ADT]\r\nNAME=NAME\r\n[Orders.ADT]\r\nNAME=NAME\r\n"));
  EXPECT_FALSE(Run());
  ASSERT_EQ(Errors().size(), 1u);
  // The error box names the table on a line of its own after CRLF; Orders, listed after it, is
  // still rebuilt.
  EXPECT_NE(Errors()[0].find("\r\nMissing.ADT"), std::string::npos);
  EXPECT_EQ(OrderNames("Orders.ADT"), (std::vector<std::string>{"NAME"}));
}

TEST_F(RebuildFailureTest, EncryptedTableWithUnknownPasswordThenTheNextIsRebuilt) {
  InstallationDescription d =
      SmallInstallation("[Vault.ADT]\r\nNAME=NAME\r\n[Orders.ADT]\r\nNAME=NAME\r\n");
  TableDescription vault = MakeTable("Vault.ADT", {{"1", "a"}});
  // Vault is encrypted with an arbitrary password; the run must report it and go on to Orders.
  vault.password = "NobodyKnowsIt";
  d.tables.push_back(vault);
  Generate(d);
  EXPECT_FALSE(Run());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("\r\nVault.ADT"), std::string::npos);
  EXPECT_EQ(OrderNames("Orders.ADT"), (std::vector<std::string>{"NAME"}));
  EXPECT_EQ(Log().find(".AddIndexes-1-ERR"), std::string::npos);
}

TEST_F(RebuildFailureTest, DuplicateRealKeyIsNotRepaired) {
  InstallationDescription d = SmallInstallation("[Dup.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n");
  // Two records share RECID 1, which removing keyless records cannot cure; the repair is not
  // attempted, and even the keyless record stays.
  d.tables.push_back(MakeTable("Dup.ADT", {{"1", "a"}, {"1", "b"}, {"", "c"}}));
  Generate(d);
  EXPECT_FALSE(Run());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("\r\nDup.ADT"), std::string::npos);
  EXPECT_EQ(Inspect("Dup.ADT").records.size(), 3u) << "no record deleted";
  EXPECT_EQ(Log().find("RmvNullRecId-Bof"), std::string::npos);
}

TEST_F(RebuildFailureTest, WrongAndInvalidPageSizes) {
  InstallationDescription d =
      SmallInstallation("[Items.ADT]\r\nNAME=NAME\r\n[Orders.ADT]\r\nNAME=NAME\r\n[Empty.ADT]\r\n");
  d.tables.push_back(MakeTable("Empty.ADT", {{"1", "a"}}));
  // These are three requests: 1000 is not a valid size, 2048 is valid, and 8192 goes to a table
  // whose section defines no orders.
  d.files.push_back({"DBSys/VeloraInx3.ini",
                     "[Items.ADT]\r\nInxPageSize=1000\r\n[Orders.ADT]\r\nInxPageSize=2048\r\n"
                     "[Empty.ADT]\r\nInxPageSize=8192\r\n"});
  Generate(d);
  EXPECT_FALSE(Run());
  // 1000 is invalid: reported, ignored, the run not failed by it.
  ExpectLogInOrder({"IsNeedNewPageSizeItems.ADT", "wrong PageSize 1000"});
  // The valid request still reaches Orders despite the invalid one before it.
  EXPECT_EQ(Inspect("Orders.ADT").orders.at(0).page_size, 2048u);
  // A table with no index cannot show the size: wrong page size.
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Table Empty.ADT has worng page size"}));
}

TEST_F(RebuildFailureTest, FailingFullTextStatementDoesNotStopTheNext) {
  // Gone.ADT has no table, and Bad names an option that makes its statement fail; Good follows it
  // in the same section.
  InstallationDescription d = SmallInstallation(
      "[*Not4Rmv]\r\nGone.ADT=Y\r\nItems.ADT=Y\r\n"
      "[Notes.ADT*VlrFts]\r\nBad=TEXT*NO_SUCH_OPTION=1\r\nGood=TEXT\r\n");
  d.tables.push_back({"Notes.ADT", "RECID:C:10,TEXT:C:60", {{1, {"1", "words here"}}}, {}, ""});
  Generate(d);
  EXPECT_FALSE(Run());
  // The failing statement does not stop the next one.
  EXPECT_NE(Inspect("Notes.ADT").full_text.find("Good\tTEXT"), std::string::npos);
  // A failed pass skips the cleanup: no record deleted.
  EXPECT_EQ(Inspect("Items.ADT").records.size(), 3u);
  ASSERT_EQ(Errors().size(), 1u);
  // The single error box comes from the full-text statement; Gone is not reported because the
  // cleanup never ran.
  EXPECT_NE(Errors()[0].find(" FTS \r\nNotes.ADT"), std::string::npos);
}

TEST_F(RebuildFailureTest, FailedExclusiveConnectionAndFailedReconnect) {
  InstallationDescription d = SmallInstallation("[Items.ADT]\r\nNAME=NAME\r\n");
  d.program = true;  // an engine of the installation's own, whose settings this test changes
  Generate(d);
  // The engine is loaded from the installation's own Program folder, so its adslocal.cfg is the
  // file edited below.
  engine_folder_ = dir_.Path("Program");
  // Once the main connection is up, every further connect fails (the engine's test setting).
  before_run_ = [&] {
    const std::string settings = dir_.Path("Program/adslocal.cfg");
    dir_.WriteFile("Program/adslocal.cfg", inxbld::testing::ReadWholeFile(settings) +
                                               "[TEST]\r\nCONNECT_ERROR=6420\r\n");
  };
  EXPECT_FALSE(Run());
  // run_failed_ is set here, unlike the failed cleanup below, where the run returns false but
  // run_failed_ stays false.
  EXPECT_TRUE(run_failed_);
  // The connection module showed the failed connect; the engine itself shows nothing.
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(ui_.Count(uiport::UiEvent::Kind::kAppMessage), 1u);
  EXPECT_EQ(OrderNames("Items.ADT"), (std::vector<std::string>{"OLD"})) << "no table touched";
  ExpectLogInOrder({"VurUzuDBConnectionDM.SetConnectionParams-Err", "AddIndexes-2-ERR",
                    "AddIndexes-2.2-ERR"});
  // No rebuild step appears in the log: the failed connection stops the run before any table.
  EXPECT_EQ(Log().find("RbldInx:"), std::string::npos);
}

TEST_F(RebuildFailureTest, FailingDeleteFailsTheCleanupOnly) {
  Generate(SmallInstallation("[*Not4Rmv]\r\nGone.ADT=Y\r\nItems.ADT=Y\r\n[Orders.ADT]\r\nNAME=NAME\r\n"));
  EXPECT_FALSE(Run());
  // The run returns false, yet run_failed_ stays false: a failing delete fails only the cleanup.
  EXPECT_FALSE(run_failed_);
  // The error box shows the failing *Not4Rmv entry as written, followed by " - ".
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Gone.ADT=Y - "}));
  // Items, listed after Gone, still loses its keyless record: 3 records before the run and 2 after
  // it.
  EXPECT_EQ(Inspect("Items.ADT").records.size(), 2u) << "the other table is still cleaned";
  ExpectLogInOrder({"MakeAfReInxDelNullRecId-Err", "delete from Gone", "MakeAfReInx-Bld-Eof"});
}

}  // namespace
}  // namespace inxbld::engine::testing
