// dbtool from the build folder: the whole cycle (create, import, rows, five orders, verify,
// info), errors, a verify that finds problems, and the share modes seen by a second process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/env.h"
#include "tools/dbtool_process.h"

namespace inxbld::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder under the system temp path, named from the process id and the
// test's name, so runs in other processes and other tests do not share files.
class DbtoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("dbtool_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes whatever an earlier run left at the same path before creating the folder again, so
    // each test starts from an empty folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Only the path is set here; no table exists until a test runs create, directly or through
    // CreateItems.
    table_ = (dir_ / "Items.ADT").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the text as-is in binary mode, so the CRLF endings and NUL bytes the tests put in reach
  // dbtool unchanged; the full path is returned for use as an argument.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  // Records a non-fatal failure when the exit code isn't 0, printing the command name and both
  // outputs; the test goes on and the result is still returned for further checks.
  ToolResult MustRun(const std::vector<std::string>& args) {
    ToolResult r = RunDbtool(args);
    EXPECT_EQ(r.exit_code, 0) << args[0] << ": " << r.out << r.err;
    return r;
  }

  // Builds the three-record table most tests start from: fields of types C, I, N, D and V, then a
  // CSV import with CRLF line ends, a quoted comma, empty QTY, PRICE and DAY cells, an explicitly
  // quoted empty NAME, the compact date 20240201 and a quoted newline inside a cell.
  void CreateItems() {
    MustRun({"create", table_, "--fields", "RECID:C:10,TYPE:C:1,QTY:I,PRICE:N:8.2,DAY:D,NAME:V:30"});
    MustRun({"import", table_,
             Write("items.csv",
                   "RECID,TYPE,QTY,PRICE,DAY,NAME\r\n"
                   "A1,U,3,1.50,2024-01-31,\"Alpha, the first\"\r\n"
                   "A2,S,,2.25,20240201,\"\"\r\n"
                   "A3,U,7,,,\"two\nlines\"\r\n")});
  }

  fs::path dir_;
  std::string table_;
};

TEST_F(DbtoolTest, CreateImportRowsIndexVerifyInfo) {
  CreateItems();
  // rows writes LF line ends although the import used CRLF, rewrites 20240201 as 2024-02-01, and
  // keeps A2's empty NAME as "" apart from the unquoted empty cells of absent values.
  EXPECT_EQ(MustRun({"rows", table_}).out,
            "RECID,TYPE,QTY,PRICE,DAY,NAME\n"
            "A1,U,3,1.50,2024-01-31,\"Alpha, the first\"\n"
            "A2,S,,2.25,2024-02-01,\"\"\n"
            "A3,U,7,,,\"two\nlines\"\n");
  // Five orders covering unique, descending, expression keys (UPPER, a DTOS concatenation, a key
  // of two parts joined by a semicolon) and explicit page sizes; PRIMARY gets no --page-size and
  // info below reports 1024 for it.
  MustRun({"index", table_, "PRIMARY", "RECID", "--unique"});
  MustRun({"index", table_, "BYNAME", "UPPER(NAME)", "--page-size", "512"});
  MustRun({"index", table_, "BYQTY", "QTY", "--descending"});
  MustRun({"index", table_, "BYDAY", "DTOS(DAY)+TYPE", "--page-size", "4096"});
  MustRun({"index", table_, "BYTYPE", "TYPE;LEFT(RECID,1)", "--page-size", "8192"});
  // verify prints exactly the table path, ": ok" and one newline when every order matches the
  // records.
  EXPECT_EQ(MustRun({"verify", table_}).out, table_ + ": ok\n");
  // The JSON is checked by substring, so only the key order and spacing written in each find are
  // pinned.
  const std::string json = MustRun({"info", table_, "--json"}).out;
  EXPECT_NE(json.find("\"records\": 3, \"encrypted\": false"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"name\": \"NAME\", \"type\": \"V\", \"length\": 30}"), std::string::npos);
  EXPECT_NE(json.find("{\"name\": \"PRICE\", \"type\": \"N\", \"length\": 8, \"decimals\": 2}"),
            std::string::npos)
      << json;
  // The plain info form prints each field indented two spaces as name, type and length.decimals.
  EXPECT_NE(MustRun({"info", table_}).out.find("  PRICE N 8.2\n"), std::string::npos);
  EXPECT_NE(json.find("{\"name\": \"PRIMARY\", \"expression\": \"RECID\", \"unique\": true, "
                      "\"descending\": false, \"full_text\": false, \"page_size\": 1024, "
                      "\"keys\": 3}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"name\": \"BYQTY\", \"expression\": \"QTY\", \"unique\": false, "
                      "\"descending\": true"),
            std::string::npos);
  // The only order with page size 8192 is BYTYPE; it holds all three keys and its object closes
  // both the indexes array and the whole document.
  EXPECT_NE(json.find("\"page_size\": 8192, \"keys\": 3}]}"), std::string::npos) << json;
}

TEST_F(DbtoolTest, ErrorsPrintTheEngineCodeAndText) {
  CreateItems();
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  // Each case must fail with a non-zero exit and stderr containing the given text; the first
  // reuses the existing table's path, and the two imports fail on the cell x under QTY and on a
  // header column the table lacks.
  const Case cases[] = {
      {{"create", table_, "--fields", "A:C:1"}, "error 5096"},
      {{"create", (dir_ / "X.ADT").string(), "--fields", "A:Q:1"}, "error 5149"},
      {{"index", table_, "BAD", "NOPE("}, "error 5051"},
      {{"index", table_, "DUP", "TYPE", "--unique"}, "error 7059"},
      {{"info", (dir_ / "Missing.ADT").string()}, "error 5174"},
      {{"import", table_, Write("bad.csv", "RECID,QTY\nB1,x\n")}, "error 5148"},
      {{"import", table_, Write("col.csv", "RECID,NOPE\nB1,1\n")}, "column \"NOPE\""},
  };
  // RunDbtool, not MustRun, since a failure is the expected outcome here.
  for (const Case& c : cases) {
    ToolResult r = RunDbtool(c.args);
    EXPECT_NE(r.exit_code, 0) << c.text;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
  }
  // B1 appears in both failed imports, so its absence shows neither wrote a row before failing.
  EXPECT_EQ(MustRun({"rows", table_}).out.find("B1"), std::string::npos);  // nothing imported
  // The failed first orders left no index file behind.
  EXPECT_FALSE(fs::exists(dir_ / "Items.Adi"));
}

// An index that no longer matches its table: the table file is put back as it was before two
// more rows were imported, so the orders hold keys of records that are gone.
TEST_F(DbtoolTest, VerifyNamesEachProblemAndExitsOne) {
  CreateItems();
  MustRun({"index", table_, "PRIMARY", "RECID", "--unique"});
  // The copy taken after PRIMARY was built but before the import holds only the first three
  // records.
  fs::copy_file(table_, dir_ / "before.ADT");
  MustRun({"import", table_, Write("more.csv", "RECID\nB1\nB2\n")});
  // overwrite_existing is needed because copy_file fails when the target already exists.
  fs::copy_file(dir_ / "before.ADT", table_, fs::copy_options::overwrite_existing);
  ToolResult r = RunDbtool({"verify", table_});
  // Exactly 1, not just non-zero: this pins the code verify ends with when it finds problems.
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("PRIMARY"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("problems"), std::string::npos) << r.out;
}

TEST_F(DbtoolTest, SqlPrintsResultSetsCountsAndErrors) {
  CreateItems();
  // sql takes the folder, not the table file, and the statements name the table as items or Items,
  // so the name resolves without regard to case and without the .ADT extension.
  const std::string folder = dir_.string();
  // In CSV a NULL QTY is an empty cell while the empty NAME stays "", and order by RECID desc
  // gives A3, A2, A1.
  EXPECT_EQ(MustRun({"sql", folder, "select RECID, NAME, QTY from items order by RECID desc"}).out,
            "RECID,NAME,QTY\n"
            "A3,\"two\nlines\",7\n"
            "A2,\"\",\n"
            "A1,\"Alpha, the first\",3\n");
  EXPECT_EQ(MustRun({"sql", folder, "SELECT RECID, PRICE, QTY, NAME FROM Items WHERE QTY > 2",
                     "--json"})
                .out,
            "[{\"RECID\": \"A1\", \"PRICE\": 1.50, \"QTY\": 3, \"NAME\": \"Alpha, the first\"},\n"
            " {\"RECID\": \"A3\", \"PRICE\": null, \"QTY\": 7, \"NAME\": \"two\\u000alines\"}]\n");
  // An empty result is [] in JSON but the header line alone in CSV.
  EXPECT_EQ(MustRun({"sql", folder, "SELECT RECID FROM Items WHERE RECID = 'none'", "--json"}).out,
            "[]\n");
  EXPECT_EQ(MustRun({"sql", folder, "SELECT RECID FROM Items WHERE RECID = 'none'"}).out,
            "RECID\n");

  // Statements without a result set.
  EXPECT_EQ(MustRun({"sql", folder, "CREATE INDEX BYTYPE ON Items ( TYPE )"}).out, "done\n");
  // Only A2 has a null QTY and no record has TYPE 'X', so one row goes; the second delete shows
  // the plural form for zero.
  EXPECT_EQ(MustRun({"sql", folder, "delete from Items where QTY is null  or TYPE = 'X'"}).out,
            "1 row affected\n");
  EXPECT_EQ(MustRun({"sql", folder, "delete from Items where TYPE = 'X'"}).out,
            "0 rows affected\n");
  // The delete reached the table file, as rows shows, and the table still verifies with the index
  // made by the CREATE INDEX statement.
  EXPECT_EQ(MustRun({"rows", table_}).out.find("A2"), std::string::npos);
  EXPECT_EQ(MustRun({"verify", table_}).out, table_ + ": ok\n");

  // Errors: the engine code and text, exit non-zero, nothing on stdout.
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  // Each failing statement must end with exit code 2 and empty stdout; the same bad statement
  // appears twice to check two parts of one message, the engine code and the native error text.
  const Case cases[] = {
      {{"sql", folder, "delete frm Items"}, "error 7200: "},
      {{"sql", folder, "delete frm Items"}, "NativeError = "},
      {{"sql", folder, "SELECT * FROM Missing"}, "error "},
      {{"sql", (dir_ / "nowhere").string(), "SELECT * FROM Items"}, "error "},
  };
  for (const Case& c : cases) {
    ToolResult r = RunDbtool(c.args);
    // c.args[2] is the statement, the most useful label when a case fails.
    EXPECT_EQ(r.exit_code, 2) << c.args[2];
    EXPECT_EQ(r.out, "") << c.args[2];
    EXPECT_NE(r.err.find(c.text), std::string::npos) << c.args[2] << ": " << r.err;
  }
}

// Quotes and backslashes survive every form: import reads a doubled quote as one, rows writes
// it doubled again (a backslash as it is), sql --json escapes both, and what rows wrote
// imports unchanged.
TEST_F(DbtoolTest, QuotesAndBackslashesRoundTripThroughCsvAndJson) {
  MustRun({"create", table_, "--fields", "RECID:C:10,NAME:V:40"});
  // Q1 holds doubled quotes inside a quoted cell, Q2 ends with an unquoted backslash, and Q3 is
  // quoted and holds a backslash followed by a doubled quote.
  const std::string csv =
      "RECID,NAME\n"
      "Q1,\"He said \"\"hi\"\"\"\n"
      "Q2,C:\\temp\\\n"
      "Q3,\"\\\"\"\"\n";  // a backslash, then a quote
  MustRun({"import", table_, Write("q.csv", csv)});
  // rows must give back the input byte for byte: doubled quotes written doubled again, backslashes
  // left alone, and Q2 still unquoted.
  EXPECT_EQ(MustRun({"rows", table_}).out, csv);
  // In JSON both a quote and a backslash get a backslash in front, so Q3's two-character value
  // becomes the four characters \\\".
  EXPECT_EQ(MustRun({"sql", dir_.string(), "SELECT RECID, NAME FROM Items", "--json"}).out,
            "[{\"RECID\": \"Q1\", \"NAME\": \"He said \\\"hi\\\"\"},\n"
            " {\"RECID\": \"Q2\", \"NAME\": \"C:\\\\temp\\\\\"},\n"
            " {\"RECID\": \"Q3\", \"NAME\": \"\\\\\\\"\"}]\n");
  const std::string copy = (dir_ / "Copy.ADT").string();
  MustRun({"create", copy, "--fields", "RECID:C:10,NAME:V:40"});
  // The output of rows is imported into a second table with the same fields, and rows of that copy
  // must equal the original CSV, closing the round trip.
  MustRun({"import", copy, Write("copy.csv", MustRun({"rows", table_}).out)});
  EXPECT_EQ(MustRun({"rows", copy}).out, csv);
}

// A full-text index made by a statement follows the rows dbtool imports, info lists it, and
// verify checks it against the records: an index file put back from before an import lacks
// the new records' words, and verify says so.
TEST_F(DbtoolTest, FullTextIndexFollowsImportsAndVerifyChecksIt) {
  CreateItems();
  const std::string folder = dir_.string();
  // The trailing CONTENT clause makes this a full-text index, as the "full_text": true that info
  // reports below confirms.
  MustRun({"sql", folder, "CREATE INDEX NameFts ON Items ( NAME ) CONTENT "});
  // Saves the index file from before the import, to be put back at the end.
  fs::copy_file(dir_ / "Items.Adi", dir_ / "before.Adi");
  MustRun({"import", table_, Write("more.csv", "RECID,NAME\nB1,yellow banana\n")});
  // The import alone updated the full-text index: CONTAINS finds the new record by one of its
  // words.
  EXPECT_EQ(MustRun({"sql", folder, "SELECT RECID FROM Items WHERE CONTAINS(NAME, 'banana')"}).out,
            "RECID\nB1\n");
  EXPECT_EQ(MustRun({"verify", table_}).out, table_ + ": ok\n");
  const std::string json = MustRun({"info", table_, "--json"}).out;
  EXPECT_NE(json.find("{\"name\": \"NameFts\", \"expression\": \"NAME\", \"unique\": false, "
                      "\"descending\": false, \"full_text\": true"),
            std::string::npos)
      << json;

  // The old index lacks the words of B1, the fourth record; verify names the word in upper case
  // along with the record number.
  fs::copy_file(dir_ / "before.Adi", dir_ / "Items.Adi", fs::copy_options::overwrite_existing);
  ToolResult r = RunDbtool({"verify", table_});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("word \"BANANA\" of record 4 is missing"), std::string::npos) << r.out;
}

TEST_F(DbtoolTest, ExclusiveHolderInAnotherProcessRefusesOpens) {
  CreateItems();
  // Holder blocks until the child prints "holding", so the table is already held exclusively
  // before the next command starts; the destructor ends the child with SIGTERM.
  Holder holder({"hold", table_, "--exclusive", "60"});
  ASSERT_EQ(holder.line(), "holding");
  // A second process cannot even open the table for info while the exclusive holder runs.
  ToolResult r = RunDbtool({"info", table_});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("error 5035"), std::string::npos) << r.err;
}

TEST_F(DbtoolTest, SharedHolderAdmitsReadersButRefusesExclusiveAndIndexDeletion) {
  CreateItems();
  MustRun({"index", table_, "PRIMARY", "RECID", "--unique"});
  const std::string adi = (dir_ / "Items.Adi").string();
  // DeleteFile goes through the platform Env, whose status code tells a sharing violation apart
  // from other failures.
  platform::Env* env = platform::Env::Default();
  {
    // The holder lives only in this block; leaving it sends SIGTERM and waits for the child, so
    // its hold is gone before the deletion below.
    Holder holder({"hold", table_, "60"});
    ASSERT_EQ(holder.line(), "holding");
    // A plain reader is admitted next to a shared holder.
    MustRun({"info", table_});
    ToolResult r = RunDbtool({"index", table_, "K", "TYPE"});  // needs it exclusively
    EXPECT_NE(r.err.find("error 5035"), std::string::npos) << r.err;
    // The index file cannot be deleted while the holder has the table open.
    EXPECT_EQ(env->DeleteFile(adi).code(), platform::kErrorSharingViolation);
  }
  // ASSERT because the info check that follows means something only once the index file is gone.
  ASSERT_TRUE(env->DeleteFile(adi).ok());
  // Without its index file the table opens with no orders.
  const std::string json = MustRun({"info", table_, "--json"}).out;
  EXPECT_NE(json.find("\"indexes\": []"), std::string::npos) << json;
}

// Input the files cannot hold, or that would change a value without a word, is refused with
// a message naming the problem, and the table and its index file stay byte-identical.
TEST_F(DbtoolTest, RefusedInputLeavesTheTableAndIndexByteIdentical) {
  CreateItems();
  MustRun({"index", table_, "BYID", "RECID"});
  // Reads a whole file into a string so the contents before and after each case can be compared
  // byte for byte.
  auto bytes = [&](const char* name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string table_before = bytes("Items.ADT"), index_before = bytes("Items.Adi");
  const std::string folder = dir_.string();
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  // The explicit length 29 keeps the NUL and the five bytes after it, which the const char*
  // constructor would stop at; the other cases cover a column named twice in different case, a
  // short line, over-long and over-nested index expressions, out-of-range and too-wide numbers,
  // and table names without .ADT through both sql and create.
  const Case cases[] = {
      {{"import", table_, Write("nul.csv", std::string("RECID,NAME\nB1,ok\nB2,cut\0here\n", 29))},
       "line 3: the cell of \"NAME\" holds a NUL byte"},
      {{"import", table_, Write("twice.csv", "RECID,NAME,recid\nB1,x,B2\n")},
       "the header names column \"RECID\" twice"},
      {{"import", table_, Write("cells.csv", "RECID,NAME\nB1,x\nB2\n")}, "line 3 has 1 cells"},
      {{"index", table_, "LONG", "RECID" + std::string(70000, ' ')}, "error 5051"},
      {{"index", table_, "DEEP", std::string(30000, '(') + "RECID" + std::string(30000, ')')},
       "nested too deeply"},
      {{"sql", folder, "INSERT INTO Items (RECID, QTY) VALUES ('B1', 99999999999)"},
       "out of range"},
      {{"sql", folder, "INSERT INTO Items (RECID, PRICE) VALUES ('B1', 1234567.5)"},
       "wider than 8"},
      {{"sql", folder, "CREATE TABLE \"Items.txt\" (A CHAR(4))"}, ".ADT"},
      {{"create", (dir_ / "Items.txt").string(), "--fields", "A:C:4"}, ".ADT"},
  };
  // Every refused command is compared with the copies taken before the first case, so a partial
  // write by any case fails that case and each one after it.
  for (const Case& c : cases) {
    ToolResult r = RunDbtool(c.args);
    EXPECT_NE(r.exit_code, 0) << c.text;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << c.text << "\n" << r.err.substr(0, 400);
    EXPECT_TRUE(bytes("Items.ADT") == table_before) << c.text;
    EXPECT_TRUE(bytes("Items.Adi") == index_before) << c.text;
  }
  // Neither the sql nor the create case left an Items.txt behind.
  EXPECT_FALSE(fs::exists(dir_ / "Items.txt"));
  // A final verify confirms the untouched table and index still agree.
  MustRun({"verify", table_});
}

// Tables hold Windows-1252 bytes; JSON is UTF-8, so --json converts every text it writes.
TEST_F(DbtoolTest, JsonTextsAreUtf8) {
  MustRun({"create", table_, "--fields", "RECID:C:10,NAME:C:20"});
  // The escapes put single bytes above 0x7F into the CSV, and Write passes them through unchanged.
  MustRun({"import", table_, Write("ansi.csv", "RECID,NAME\nA1,caf\xE9 \x80 \x81\xFF\n")});
  // Each such byte grows in UTF-8: \x80 becomes three bytes, \xE9, \x81 and \xFF two each.
  EXPECT_EQ(MustRun({"sql", dir_.string(), "SELECT NAME FROM Items", "--json"}).out,
            "[{\"NAME\": \"caf\xC3\xA9 \xE2\x82\xAC \xC2\x81\xC3\xBF\"}]\n");
}

}  // namespace
}  // namespace inxbld::testing
