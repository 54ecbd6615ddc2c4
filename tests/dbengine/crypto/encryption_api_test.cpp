// Encrypted tables through the C API, as the access objects use it: the table opens and can
// be positioned and described without the password, every read, change, order and check
// answers 5210 until AdsEnableEncryption gets the right password (a wrong one: 5211),
// and AdsDisableEncryption ends access again. Statements cannot open an encrypted table.
// Each case runs on the local engine and through a database server.
#include <gtest/gtest.h>

#include <functional>

#include "dbengine/client/engine_api.h"
#include "dbengine/client/engine_loader.h"
#include "dbengine/table/table_conversion.h"
#include "dbengine/common/error_codes.h"
#include "support/temp_dir.h"

// Sanitizer builds: LeakSanitizer's walk of dynamic thread-local storage crashes at exit once
// both engine modules have been loaded beside libgcrypt. Leaving thread-local storage out of
// the roots only makes the check stricter (nothing reachable from there alone is excused).
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

namespace inxbld::dbengine {
namespace {

using testing::EngineFolder;

// SetUp encrypts the table with this password. The wrong passwords tried later differ from it only
// by the case of one letter or by an extra character.
constexpr char kPassword[] = "Tr0ub4dor&3";
// The records are appended in this order with QTY 1 to 4; PlainOnDisk also searches the stored
// files for these names.
const std::vector<std::string> kNames = {"Hollowfield", "Quenbury", "Marrowdale", "Ashcombe"};

// Every test runs twice, once on the local engine and once through a server, as chosen by the
// parameter.
class EncryptionApiTest : public ::testing::TestWithParam<testing::EngineMode> {
 protected:
  // Each test gets a fresh table with four records and a name index. The table is closed before
  // EncryptTable is given its path.
  void SetUp() override {
    c_ = folder_.Connect();
    IxHandle t = 0;
    ASSERT_EQ(api().IxCreateTable(c_, "Staff.ADT", "NAME:C:20,QTY:I", &t), 0u) << api().LastText();
    int qty = 0;
    for (const std::string& name : kNames) {
      const std::string n = std::to_string(++qty);
      const char* row[] = {name.c_str(), n.c_str()};
      ASSERT_EQ(api().IxAppendRecord(t, 2, row, nullptr), 0u) << api().LastText();
    }
    IxHandle index = 0;
    // Creates the BYNAME index, whose Staff.Adi file PlainOnDisk also scans.
    ASSERT_EQ(api().AdsCreateIndex90(t, nullptr, "BYNAME", "NAME", "", "", 2, 0, nullptr, &index), 0u);
    ASSERT_EQ(api().AdsCloseTable(t), 0u);
    EngineStatus s = EncryptTable(platform::Env::Default(), folder_.Path("Staff.ADT"),
                                          kPassword, crypto::KdfParams{10, 1});
    ASSERT_TRUE(s.ok()) << s.text();
  }

  const testing::EngineApi& api() { return folder_.api(); }

  // Opens exclusively by default; the reopen at the end passes 0 instead.
  IxHandle Open(uint32_t options = IX_OPEN_EXCLUSIVE) {
    IxHandle t = 0;
    EXPECT_EQ(api().AdsOpenTable90(c_, "Staff", nullptr, 3, 1, 1, 2, options, nullptr, &t), 0u)
        << api().LastText();
    return t;
  }
  uint16_t Flag(IxResult (*call)(IxHandle, uint16_t*), IxHandle t) {
    // The value starts at 9, so a call that succeeds without writing its answer shows up as
    // neither 0 nor 1.
    uint16_t v = 9;
    EXPECT_EQ(call(t, &v), 0u) << api().LastText();
    return v;
  }
  std::vector<std::string> Names(IxHandle t) {
    std::vector<std::string> out;
    EXPECT_EQ(api().AdsGotoBOF(t), 0u) << api().LastText();
    uint16_t eof = 0;
    // The loop also ends if AdsAtEOF itself fails, so an error cannot make it spin.
    while (api().AdsAtEOF(t, &eof) == 0 && !eof) {
      char buf[64];
      uint32_t len = sizeof buf;
      EXPECT_EQ(api().AdsGetField(t, "NAME", buf, &len, 0), 0u) << api().LastText();
      out.emplace_back(buf);
      EXPECT_EQ(api().AdsSkip(t, 1), 0u);
    }
    return out;
  }
  // Reports true if any of the names appears as plain bytes in the table or index file.
  bool PlainOnDisk() {
    for (const char* file : {"Staff.ADT", "Staff.Adi"}) {
      const std::string bytes = testing::ReadWholeFile(folder_.Path(file));
      for (const std::string& name : kNames)
        if (bytes.find(name) != std::string::npos) return true;
    }
    return false;
  }

  // Every call that needs the records or orders, for the locked table t.
  void ExpectLocked(IxHandle t) {
    // These locals outlive every lambda below, which capture them by reference.
    IxHandle index = 0;
    uint32_t n = 0, length = 0, problems = 0;
    uint16_t flag = 0;
    char buf[64];
    const std::vector<std::pair<const char*, std::function<IxResult()>>> calls = {
        {"AdsGetField", [&] { uint32_t l = sizeof buf; return api().AdsGetField(t, "NAME", buf, &l, 0); }},
        {"AdsGetRecord", [&] { uint32_t l = sizeof buf; return api().AdsGetRecord(t, reinterpret_cast<uint8_t*>(buf), &l); }},
        {"IxIsFieldNull", [&] { return api().IxIsFieldNull(t, "NAME", &flag); }},
        {"AdsIsRecordVisible", [&] { return api().AdsIsRecordVisible(t, &flag); }},
        {"AdsGetRecordCount", [&] { return api().AdsGetRecordCount(t, 0, &n); }},
        {"IxAppendRecord", [&] { const char* row[] = {"X", "1"}; return api().IxAppendRecord(t, 2, row, nullptr); }},
        {"AdsDeleteRecord", [&] { return api().AdsDeleteRecord(t); }},
        {"AdsCreateIndex90", [&] { return api().AdsCreateIndex90(t, nullptr, "Q", "QTY", "", "", 2, 0, nullptr, &index); }},
        {"AdsReindex61", [&] { return api().AdsReindex61(t, 4096); }},
        {"AdsGetIndexHandleByOrder", [&] { return api().AdsGetIndexHandleByOrder(t, 1, &index); }},
        {"AdsGetAllIndexes", [&] { IxHandle all[4]; uint16_t count = 4; return api().AdsGetAllIndexes(t, all, &count); }},
        {"IxVerifyTable", [&] { length = 0; return api().IxVerifyTable(t, nullptr, &length, &problems); }},
    };
    // Every call, whether a read, change, index, reindex or verify, must answer
    // kEncryptionNotEnabled; its name is printed when it does not.
    for (const auto& [name, call] : calls) EXPECT_EQ(call(), code::kEncryptionNotEnabled) << name;
  }

  // Built fresh for each test, in the engine mode taken from the parameter.
  EngineFolder folder_{true, "", GetParam()};
  IxHandle c_ = 0;
};

TEST_P(EncryptionApiTest, LockedUntilEnabledWithTheRightPassword) {
  // After SetUp no name may appear unencrypted in either file.
  EXPECT_FALSE(PlainOnDisk());
  const IxHandle t = Open();
  // The table reports itself as encrypted while access stays off.
  EXPECT_EQ(Flag(api().AdsIsTableEncrypted, t), 1);
  EXPECT_EQ(Flag(api().AdsIsEncryptionEnabled, t), 0);
  // What opening a table object does before it asks about encryption works on a locked table.
  uint16_t fields = 0, eof = 0;
  uint32_t record_length = 0;
  EXPECT_EQ(api().AdsGetNumFields(t, &fields), 0u);
  EXPECT_EQ(fields, 2);
  EXPECT_EQ(api().AdsGetRecordLength(t, &record_length), 0u);
  EXPECT_GT(record_length, 0u);
  EXPECT_EQ(api().AdsGotoBOF(t), 0u);
  EXPECT_EQ(api().AdsAtEOF(t, &eof), 0u);
  // Four records exist, yet after AdsGotoBOF the locked table reports end of file.
  EXPECT_EQ(eof, 1);
  ExpectLocked(t);
  // Disabling encryption that was never enabled answers kNothingToDo.
  EXPECT_EQ(api().AdsDisableEncryption(t), code::kNothingToDo);

  for (const char* wrong : {"", "tr0ub4dor&3", "Tr0ub4dor&3x"}) {
    EXPECT_EQ(api().AdsEnableEncryption(t, wrong), code::kWrongPassword) << wrong;
    EXPECT_NE(api().LastText().find("password"), std::string::npos) << api().LastText();
    // The message must mention the password but must not repeat the wrong one. For the empty
    // password the search uses a \x01 byte instead.
    EXPECT_EQ(api().LastText().find(wrong[0] ? wrong : "\x01"), std::string::npos);
    EXPECT_EQ(Flag(api().AdsIsEncryptionEnabled, t), 0);
  }
  // A null password is refused like a wrong one.
  EXPECT_EQ(api().AdsEnableEncryption(t, nullptr), code::kWrongPassword);

  ASSERT_EQ(api().AdsEnableEncryption(t, kPassword), 0u) << api().LastText();
  EXPECT_EQ(Flag(api().AdsIsEncryptionEnabled, t), 1);
  // Enabling a second time with the right password answers kNothingToDo.
  EXPECT_EQ(api().AdsEnableEncryption(t, kPassword), code::kNothingToDo);
  EXPECT_EQ(Names(t), kNames);
  IxHandle index = 0;
  ASSERT_EQ(api().AdsCreateIndex90(t, nullptr, "BYQTY", "QTY", "", "", 2 | 8, 0, nullptr, &index), 0u)
      << api().LastText();
  ASSERT_EQ(api().AdsReindex61(t, 4096), 0u) << api().LastText();
  char report[1000];
  uint32_t length = sizeof report, problems = 9;
  // problems starts at 9, so a call that never writes it cannot pass as zero.
  ASSERT_EQ(api().IxVerifyTable(t, report, &length, &problems), 0u) << api().LastText();
  EXPECT_EQ(problems, 0u);
  const char* row[] = {"Pellingham", "5"};
  ASSERT_EQ(api().IxAppendRecord(t, 2, row, nullptr), 0u) << api().LastText();
  // A record appended while access is enabled must still not reach the disk in plain.
  EXPECT_FALSE(PlainOnDisk());
  EXPECT_EQ(testing::ReadWholeFile(folder_.Path("Staff.ADT")).find("Pellingham"), std::string::npos);

  // Disabling ends access but not encryption: the table stays encrypted and every call in
  // ExpectLocked is refused again.
  ASSERT_EQ(api().AdsDisableEncryption(t), 0u);
  EXPECT_EQ(Flag(api().AdsIsEncryptionEnabled, t), 0);
  EXPECT_EQ(Flag(api().AdsIsTableEncrypted, t), 1);
  ExpectLocked(t);
  EXPECT_EQ(api().AdsCloseTable(t), 0u);

  // Another handle later: the password still opens everything written meanwhile.
  const IxHandle again = Open(0);
  ASSERT_EQ(api().AdsEnableEncryption(again, kPassword), 0u) << api().LastText();
  std::vector<std::string> expected = kNames;
  expected.push_back("Pellingham");
  EXPECT_EQ(Names(again), expected);
  EXPECT_EQ(api().AdsCloseTable(again), 0u);
}

TEST_P(EncryptionApiTest, StatementsCannotOpenAnEncryptedTable) {
  IxHandle st = 0, cursor = 0;
  ASSERT_EQ(api().AdsCreateSQLStatement(c_, &st), 0u);
  ASSERT_EQ(api().AdsPrepareSQL(st, "SELECT * FROM Staff"), 0u) << api().LastText();
  // Executing the statement fails and leaves the cursor handle at 0; the message must mention that
  // the table is encrypted.
  EXPECT_NE(api().AdsExecuteSQL(st, &cursor), 0u);
  EXPECT_EQ(cursor, 0u);
  EXPECT_NE(api().LastText().find("encrypted"), std::string::npos) << api().LastText();
  EXPECT_EQ(api().AdsCloseSQLStatement(st), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, EncryptionApiTest,
                         ::testing::Values(testing::EngineMode::kLocal, testing::EngineMode::kRemote),
                         testing::ModeName);

}  // namespace
}  // namespace inxbld::dbengine
