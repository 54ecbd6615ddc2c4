// Connect strings are read by four modules (client library, local engine, communication module,
// server); they must agree on every one of these.
#include "dbengine/common/connect_string.h"

#include <gtest/gtest.h>

namespace inxbld::dbengine {
namespace {

// One row: a connect string, the key to look up and the value expected.
struct ValueCase {
  const char* connect_string;
  const char* key;
  const char* want;
};

class ConnectStringValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ConnectStringValueTest, ReadsTheValue) {
  const ValueCase& c = GetParam();
  EXPECT_EQ(ConnectStringValue(c.connect_string, c.key), c.want) << c.connect_string;
}

// These rows fix the rules. Keys match without regard to case or surrounding blanks, and values
// are trimmed. A quoted value keeps its inner blanks, and a lone quote is kept as the value. A
// repeated key yields the last value. Pieces without '=' or with an empty key are skipped. A
// missing key or an empty string gives "".
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectStringValueTest,
    testing::Values(ValueCase{"Data Source=/db/;ServerType=LOCAL", "Data Source", "/db/"},
                    ValueCase{" data source = /db/ ;", "Data Source", "/db/"},
                    ValueCase{"Data Source=\"/my db/\"", "Data Source", "/my db/"},
                    ValueCase{"Data Source=\"", "Data Source", "\""},
                    ValueCase{"Data Source=/a/;Data Source=/b/", "Data Source", "/b/"},
                    ValueCase{"Data Source=/a/;junk;=x;", "Data Source", "/a/"},
                    ValueCase{"ServerAddress=127.0.0.1:6790", "serveraddress", "127.0.0.1:6790"},
                    ValueCase{"Data Source=/a/", "ServerType", ""},
                    ValueCase{"", "Data Source", ""}));

// The flags and text that ConnectServerTypes is expected to report for one connect string.
struct TypesCase {
  const char* connect_string;
  bool local;
  bool remote;
  const char* text;
};

class ConnectServerTypesTest : public testing::TestWithParam<TypesCase> {};

TEST_P(ConnectServerTypesTest, ReadsTheList) {
  const TypesCase& c = GetParam();
  const ServerTypes t = ConnectServerTypes(c.connect_string);
  EXPECT_EQ(t.local, c.local) << c.connect_string;
  EXPECT_EQ(t.remote, c.remote) << c.connect_string;
  EXPECT_EQ(t.text, c.text) << c.connect_string;
}

// Without ServerType the result is LOCAL. Names match without regard to case and are split at '|'
// with blanks trimmed, and quotes are removed. An unknown name sets neither flag but is kept as
// text. A repeated key keeps only the last value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectServerTypesTest,
    testing::Values(TypesCase{"Data Source=/a/", true, false, "LOCAL"},
                    TypesCase{"ServerType=remote", false, true, "REMOTE"},
                    TypesCase{"ServerType= LOCAL | REMOTE ", true, true, "LOCAL | REMOTE"},
                    TypesCase{"ServerType=\"REMOTE|LOCAL\"", true, true, "REMOTE|LOCAL"},
                    TypesCase{"ServerType=INTERNET", false, false, "INTERNET"},
                    TypesCase{"ServerType=LOCAL;ServerType=REMOTE", false, true, "REMOTE"}));

}  // namespace
}  // namespace inxbld::dbengine
