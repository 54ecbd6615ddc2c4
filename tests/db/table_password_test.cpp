/*
 * Tests table passwords. PasswordB is checked against a separate libgcrypt computation of its
 * steps, and the choice of password by table name prefix and WipeText are checked too.
 * EncryptedTableTest then opens engine tables encrypted with those passwords. Its fixture makes a
 * local installation and a connection named "Main" on DB. MakeEncrypted creates a small table
 * through the engine and then encrypts its file. The last test searches the activity log and every
 * shown text for either password.
 */
#include "db/table_password.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include "db/ads_errors.h"
#include "db/ads_query.h"
#include "db/ads_table.h"
#include "db/connection_module.h"
#include "db/db_fixture.h"
#include "dbengine/table/table_conversion.h"

namespace inxbld::db {
namespace {

using testing::DbInstallation;

// Base64 written another way: six bits at a time from a bit counter.
std::string OtherBase64(const std::string& in) {
  // Bits past the input's end read as zero, so the last group is zero-filled. Output is padded
  // with '=' to a multiple of four: 128 bytes are 1024 bits, which give 171 groups, padded to 172
  // characters.
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  const size_t bits = in.size() * 8;
  for (size_t bit = 0; bit < bits; bit += 6) {
    int value = 0;
    for (size_t b = bit; b < bit + 6; ++b) {
      // Bit b lies in byte b/8, most significant bit first, hence the shift by 7 - b%8.
      const int set = b < bits ? (static_cast<unsigned char>(in[b / 8]) >> (7 - b % 8)) & 1 : 0;
      value = value * 2 + set;
    }
    out += alphabet[value];
  }
  while (out.size() % 4) out += '=';
  return out;
}

// Password B from the steps, with the digest through a hash context, the chaining vector and
// the feedback done by hand over single ECB block encryptions.
std::string IndependentPasswordB(const std::string& key_text, const std::string& data_text) {
  // The 20-byte SHA-1 digest of the key text becomes the Blowfish key. It is used before
  // gcry_md_close because the digest pointer belongs to the hash context.
  gcry_md_hd_t md = nullptr;
  EXPECT_EQ(gcry_md_open(&md, GCRY_MD_SHA1, 0), 0u);
  gcry_md_write(md, key_text.data(), key_text.size());
  const unsigned char* digest = gcry_md_read(md, GCRY_MD_SHA1);
  gcry_cipher_hd_t bf = nullptr;
  EXPECT_EQ(gcry_cipher_open(&bf, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0), 0u);
  EXPECT_EQ(gcry_cipher_setkey(bf, digest, 20), 0u);
  gcry_md_close(md);
  // The register starts as eight 0xFF bytes and is encrypted once before the first data byte.
  unsigned char vector[8];
  for (unsigned char& b : vector) b = 0xFF;
  unsigned char block[8];
  EXPECT_EQ(gcry_cipher_encrypt(bf, block, 8, vector, 8), 0u);
  std::copy(block, block + 8, vector);
  std::string out;
  // This is eight-bit cipher feedback: encrypt the register, XOR its first byte with the data
  // byte, then shift the register left one byte and append the cipher byte.
  for (char c : data_text) {
    EXPECT_EQ(gcry_cipher_encrypt(bf, block, 8, vector, 8), 0u);
    const char o = char(block[0] ^ static_cast<unsigned char>(c));
    out += o;
    for (int i = 0; i < 7; ++i) vector[i] = vector[i + 1];
    vector[7] = static_cast<unsigned char>(o);
  }
  gcry_cipher_close(bf);
  // Base64 is applied twice: 128 cipher bytes give 172 characters, which give 232. The password is
  // the 20 characters from offset 69.
  const std::string first = OtherBase64(out);
  EXPECT_EQ(first.size(), 172u);
  const std::string second = OtherBase64(first);
  EXPECT_EQ(second.size(), 232u);
  return second.substr(69, 20);
}

// Accepts only Base64 letters, digits, '+', '/' and '='. Empty text passes.
bool IsBase64Text(const std::string& text) {
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=')
      return false;
  return true;
}

TEST(TablePasswordTest, PasswordBFollowsItsSteps) {
  // Test hooks expose the two texts PasswordB is built from, each 128 uppercase letters or digits.
  const std::string key = TEST_PasswordBKeyText(), data = TEST_PasswordBDataText();
  ASSERT_EQ(key.size(), 128u);
  ASSERT_EQ(data.size(), 128u);
  for (char c : key + data) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)));
  const std::string b = PasswordB();
  EXPECT_EQ(b.size(), 20u);
  EXPECT_TRUE(IsBase64Text(b)) << "not Base64 characters";
  // EXPECT_TRUE with == is used instead of EXPECT_EQ so that a failure prints no password value.
  EXPECT_TRUE(b == IndependentPasswordB(key, data)) << "password B differs from its steps";
  // Any texts: the builder and the independent computation agree.
  const std::string k2(128, 'K'), d2 = std::string(64, 'A') + std::string(64, '7');
  // Other 128-character texts check that the builder follows the same steps for any input, not
  // just for the built-in pair.
  EXPECT_TRUE(PasswordBFrom(k2, d2) == IndependentPasswordB(k2, d2));
  EXPECT_FALSE(PasswordBFrom(k2, d2) == b);
  EXPECT_EQ(PasswordB(), b);  // built anew, the same every time
}

TEST(TablePasswordTest, ChosenByTheNamesPrefix) {
  const std::string a = PasswordA(), b = PasswordB();
  // PasswordA is 16 characters, shorter than B's 20.
  EXPECT_EQ(a.size(), 16u);
  EXPECT_NE(a, b);
  struct Case {
    const char* name;
    const std::string* password;
  } cases[] = {{"cworkers.adt", &a}, {"CWorkers.ADT", &a}, {"CWORKERSX", &a},
               {"SysPMxyz.adt", &b}, {"syspm.adt", &b},    {"XSysPM.adt", nullptr},
               {"CWorker.adt", nullptr}, {"MyCWorkers.adt", nullptr}, {"", nullptr}};
  // The prefix match ignores case and must start the name: "cworkers" selects A, "syspm" selects
  // B. "XSysPM", "MyCWorkers", the shorter "CWorker" and the empty name get the empty password.
  for (const Case& c : cases) {
    const std::string got = TablePassword(c.name);
    if (c.password)
      EXPECT_TRUE(got == *c.password) << c.name;
    else
      EXPECT_TRUE(got.empty()) << c.name;
  }
}

TEST(TablePasswordTest, WipeOverwritesWithFF) {
  // The text is long enough to sit in heap storage, and data keeps a pointer to it so the bytes
  // can be read after the wipe.
  std::string text = "a secret longer than any short-string buffer";
  const size_t n = text.size();
  const char* data = text.data();
  WipeText(&text);
  EXPECT_TRUE(text.empty());
  // The storage stays (capacity kept): the terminator now opens it, 0xFF bytes follow.
  EXPECT_EQ(data[0], '\0');
  for (size_t i = 1; i < n; ++i) EXPECT_EQ(static_cast<unsigned char>(data[i]), 0xFF) << i;
}

class EncryptedTableTest : public ::testing::Test {
 protected:
  // inst_ is declared before connection_ and so constructed first, which connection_'s initializer
  // needs for inst_.ads().
  void SetUp() override {
    connection_.SetConnectPath(inst_.DbFolder());
    connection_.SetAdsServerTypes(stADS_LOCAL);
  }
  // A table of two records encrypted with password.
  void MakeEncrypted(const std::string& name, const std::string& password) {
    inst_.CreateTable(name, "RECID:C:10,NAME:C:20", {{"1", "alpha"}, {"2", "beta"}});
    dbengine::crypto::KdfParams cheap;
    // The smallest allowed cost, kMinLog2N, keeps each encryption quick.
    cheap.log2_n = dbengine::crypto::kMinLog2N;
    const dbengine::EngineStatus s = dbengine::EncryptTable(
        platform::Env::Default(), inst_.DbFolder() + "/" + name, password, cheap);
    ASSERT_TRUE(s.ok()) << s.text();
  }
  DbInstallation inst_;
  TAdsConnection connection_{inst_.ads(), nullptr, "Main"};
};

TEST_F(EncryptedTableTest, EachPasswordOpensItsTables) {
  // Two names take PasswordA through the "cworkers" prefix, and one takes PasswordB.
  const std::vector<std::string> names = {"cworkers.adt", "CWorkersTwo.ADT", "SysPMxyz.adt"};
  for (const std::string& name : names) MakeEncrypted(name, TablePassword(name));
  for (const std::string& name : names) {
    TAdsTable table(inst_.ads(), nullptr, "MainTbl");
    table.SetDatabaseName("Main");
    table.SetTableName(name);
    table.SetExclusive(true);
    table.Open();
    ASSERT_TRUE(table.IsEncrypted()) << name;
    // Fields can be read and an index created only between EnableTableEncryption and
    // DisableTableEncryption. Afterwards a field read throws again.
    EnableTableEncryption(table);
    table.First();
    EXPECT_EQ(table.FieldByName("NAME"), "alpha") << name;
    table.CreateIndex("PRIMARY", "RECID", ixPrimary);
    DisableTableEncryption(table);
    EXPECT_THROW(table.FieldByName("NAME"), EADSDatabaseError);  // locked again
    table.Close();
  }
}

TEST_F(EncryptedTableTest, OpenEnablesATablesOwnPassword) {
  MakeEncrypted("cworkers.adt", PasswordA());
  TAdsTable table(inst_.ads(), nullptr, "T");
  table.SetDatabaseName("Main");
  table.SetTableName("cworkers.adt");
  table.SetExclusive(true);
  // Opening with a wrong password throws engine code 5211 with a message that does not contain
  // that password, and the table stays inactive.
  table.SetEncryptionPassword("wrong");
  try {
    table.Open();
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.EngineErrorCode(), 5211u);
    EXPECT_EQ(std::string(e.what()).find("wrong"), std::string::npos);
  }
  EXPECT_FALSE(table.Active());
  table.SetEncryptionPassword(PasswordA());
  table.Open();  // the failed open left no handle behind: the exclusive open succeeds
  EXPECT_EQ(table.FieldByName("NAME"), "alpha");
}

TEST_F(EncryptedTableTest, OtherNamesGetTheEmptyPasswordAndFail) {
  // "XSysPM" matches no prefix, so enabling supplies the empty password and the engine refuses it.
  MakeEncrypted("XSysPM.adt", PasswordB());
  TAdsTable table(inst_.ads(), nullptr, "MainTbl");
  table.SetDatabaseName("Main");
  table.SetTableName("XSysPM.adt");
  table.Open();
  ASSERT_TRUE(table.IsEncrypted());
  EXPECT_THROW(EnableTableEncryption(table), EADSDatabaseError);
  // Statements have no password: the engine's error reaches the caller.
  TAdsQuery query(inst_.ads(), nullptr, "AdsQuery2");
  query.SetDatabaseName("Main");
  query.SetSQL("DELETE FROM SysPMxyz WHERE RECID = ''");
  // SysPMxyz.adt is created only after SetSQL, and it exists encrypted when ExecuteSql runs.
  MakeEncrypted("SysPMxyz.adt", PasswordB());
  EXPECT_THROW(query.ExecuteSql(), EADSDatabaseError);
}

// Everything these steps write to the log or show holds no password, also when they fail.
TEST_F(EncryptedTableTest, NoPasswordInAnyLogLineOrDialog) {
  // SysPMabc takes a password other than B, so its enable fails and goes through the catch;
  // cworkers gets its own password and succeeds.
  MakeEncrypted("SysPMabc.adt", "a wrong one");
  MakeEncrypted("cworkers.adt", TablePassword("cworkers.adt"));
  // The tables name the connection module's connection, so the services are started and the module
  // made first.
  StartConnectionServices(inst_.services());
  ASSERT_TRUE(EnsureConnectionModule());
  for (const char* name : {"SysPMabc.adt", "cworkers.adt"}) {
    TAdsTable table(inst_.ads(), nullptr, "MainTbl");
    table.SetDatabaseName("DBConnectionDM.DBConnection");
    table.SetTableName(name);
    table.SetExclusive(true);
    try {
      table.Open();
      EnableTableEncryption(table);
      table.CreateIndex("PRIMARY", "RECID", ixPrimary);
      DisableTableEncryption(table);
    } catch (const std::exception& e) {
      // The failure is both logged and shown, so the search below covers the log file and the
      // dialog texts.
      log::HandleEvent(nullptr, "RebuildTable-ERR", name, &e);
      inst_.ui_.ShowErrorMessage(e.what());
    }
  }
  // The main connection's description is logged too, so it is also searched for passwords.
  log::LogText(*MainConnectionInfo());
  const std::string recorded = inst_.ReadLog() + inst_.ShownTexts();
  // This proves the failure path ran; without it, an absent password would prove nothing.
  ASSERT_NE(recorded.find("SysPMabc"), std::string::npos);  // the failure was recorded
  for (const std::string& password : {PasswordA(), PasswordB()})
    EXPECT_EQ(recorded.find(password), std::string::npos) << "a password was recorded";
}

}  // namespace
}  // namespace inxbld::db
