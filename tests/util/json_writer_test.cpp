// The JSON documents of the runner: strings escaped so that the document is ASCII and every
// ANSI byte comes back; nesting laid out with commas in the right places.
#include <gtest/gtest.h>

#include "util/json_writer.h"

namespace inxbld::util {
namespace {

TEST(JsonWriterTest, StringsEscapeQuotesControlsAndHighBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\r\n\t", "\"\\u000d\\u000a\\u0009\""},
      {"\xf9\xe5\xec\xed", "\"\\u00f9\\u00e5\\u00ec\\u00ed\""},  // Hebrew in Windows-1255
      {std::string("x\0y", 3), "\"x\\u0000y\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

TEST(JsonWriterTest, NestedDocument) {
  JsonWriter w;
  w.BeginObject();
  w.Member("a", 1);
  w.Key("list");
  w.BeginArray();
  w.String("x");
  w.BeginObject();
  w.EndObject();
  w.Null();
  w.EndArray();
  w.Key("empty");
  w.BeginArray();
  w.EndArray();
  w.Member("ok", true);
  w.EndObject();
  EXPECT_EQ(w.Text(),
            "{\n  \"a\": 1,\n  \"list\": [\n    \"x\",\n    {},\n    null\n  ],\n"
            "  \"empty\": [],\n  \"ok\": true\n}\n");
}

}  // namespace
}  // namespace inxbld::util
