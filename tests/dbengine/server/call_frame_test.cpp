// The server's argument frames: out buffers get the size the client asked for but never more
// than kMaxOutBytes, the engine sees the capped size, and outs come back as the engine left
// them (text cut at its NUL, bytes and handle arrays cut to what fits).
#include "dbengine/server/call_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace inxbld::dbengine::server {
namespace {

using remote::Op;
using remote::Request;

uint32_t g_seen_length = 0;

// Stands in for AdsGetField: reports the size it was given and writes the text as the engine's
// text out-parameters do (cut, NUL-terminated, full length back, 5005 when cut).
IxResult FakeGetField(IxHandle, const char* field, char* buffer, uint32_t* length, uint16_t) {
  g_seen_length = *length;
  const std::string text = std::string("value of ") + field;
  const uint32_t capacity = *length;
  *length = uint32_t(text.size());
  if (buffer && capacity > 0) {
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return buffer == nullptr || text.size() + 1 > capacity ? 5005 : 0;
}

Request FieldRequest(uint32_t capacity, bool buffer = true) {
  Request r;
  r.op = Op::AdsGetField;
  r.slots.resize(5);
  r.slots[1].bytes = "NAME";
  r.slots[2].present = buffer;
  r.slots[3].number = capacity;
  return r;
}

TEST(CallFrame, TextBuffersAreCappedAndCutAsTheEngineCutsThem) {
  struct Case {
    uint32_t capacity;
    bool buffer;
    IxResult result;
    uint32_t seen;
    std::string text;
  };
  const Case cases[] = {
      {100, true, 0, 100, "value of NAME"},
      {5, true, 5005, 5, "valu"},
      {0, true, 5005, 0, ""},
      {0xffffffffu, true, 0, kMaxOutBytes, "value of NAME"},
      {100, false, 5005, 100, ""},
  };
  for (const Case& c : cases) {
    Request r = FieldRequest(c.capacity, c.buffer);
    CallFrame frame(r);
    EXPECT_EQ(frame.Invoke(&FakeGetField), c.result) << c.capacity;
    EXPECT_EQ(g_seen_length, c.seen) << c.capacity;
    const std::vector<remote::Slot> outs = frame.Outs();
    EXPECT_EQ(outs[2].sent, c.buffer);
    EXPECT_EQ(outs[2].bytes, c.text) << c.capacity;
    EXPECT_EQ(outs[3].number, 13u) << "the full length comes back";
  }
}

// Stands in for AdsGetAllIndexes: three orders, as many as fit written.
IxResult FakeAllIndexes(IxHandle, IxHandle* indexes, uint16_t* count) {
  const uint16_t capacity = *count;
  for (uint16_t i = 0; i < 3 && i < capacity; ++i) indexes[i] = 0x2000u + i;
  *count = 3;
  return capacity < 3 ? 5005 : 0;
}

TEST(CallFrame, HandleArraysComeBackCutToTheirCapacity) {
  for (uint16_t capacity : {uint16_t(0), uint16_t(2), uint16_t(10)}) {
    Request r;
    r.op = Op::AdsGetAllIndexes;
    r.slots.resize(3);
    r.slots[2].number = capacity;
    CallFrame frame(r);
    frame.Invoke(&FakeAllIndexes);
    const std::vector<remote::Slot> outs = frame.Outs();
    EXPECT_EQ(outs[1].handles.size(), std::min<size_t>(capacity, 3)) << capacity;
    EXPECT_EQ(outs[2].number, 3u);
  }
}

// Stands in for IxAppendRecord: the texts and null flags arrive as sent.
std::string g_seen_values;
IxResult FakeAppend(IxHandle, uint16_t count, const char* const* values, const uint8_t* nulls) {
  g_seen_values.clear();
  for (uint16_t i = 0; i < count; ++i)
    g_seen_values += (values[i] ? std::string(values[i]) : "<null>") + (nulls[i] ? "!" : "") + ";";
  return 0;
}

TEST(CallFrame, TextArraysKeepTheirNulls) {
  Request r;
  r.op = Op::IxAppendRecord;
  r.slots.resize(4);
  r.slots[1].number = 3;
  r.slots[2].texts = {"a", "", "c"};
  r.slots[2].text_nulls = {0, 1, 0};
  r.slots[3].flags = {0, 0, 1};
  CallFrame frame(r);
  EXPECT_EQ(frame.Invoke(&FakeAppend), 0u);
  EXPECT_EQ(g_seen_values, "a;<null>;c!;");
}

}  // namespace
}  // namespace inxbld::dbengine::server
