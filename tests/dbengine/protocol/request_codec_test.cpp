// The server protocol's messages: what each engine function sends (parameter kinds worked out
// from the function list), requests and responses surviving the round trip, and the decoder
// refusing every malformed payload instead of reading past it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/protocol/api_signatures.h"
#include "dbengine/protocol/request_codec.h"
#include "dbengine/protocol/wire_format.h"

namespace inxbld::dbengine::remote {
namespace {

using K = ParamKind;

TEST(ApiSignatures, KindsFollowTheDeclaredTypes) {
  struct Case {
    Op op;
    std::vector<K> kinds;
  };
  const Case cases[] = {
      {Op::AdsConnect101, {K::kText, K::kOptions, K::kHandleOut}},
      {Op::AdsGetAllIndexes, {K::kHandle, K::kHandleArrayOut, K::kU16InOut}},
      {Op::AdsGetIndexHandleByOrder, {K::kHandle, K::kU16, K::kHandleOut}},
      {Op::AdsGetFieldName, {K::kHandle, K::kU16, K::kTextOut, K::kU16InOut}},
      {Op::AdsGetField, {K::kHandle, K::kText, K::kTextOut, K::kU32InOut, K::kU16}},
      {Op::AdsGetRecord, {K::kHandle, K::kBytesOut, K::kU32InOut}},
      {Op::AdsSkip, {K::kHandle, K::kI32}},
      {Op::IxAppendRecord, {K::kHandle, K::kU16, K::kTextArray, K::kFlagArray}},
      // The arrays take their count from the last number before them (count, not fields).
      {Op::IxAppendRecords,
       {K::kHandle, K::kU16, K::kU16, K::kTextArray, K::kFlagArray, K::kU32InOut}},
      {Op::IxVerifyTable, {K::kHandle, K::kTextOut, K::kU32InOut, K::kU32InOut}},
      {Op::AdsGetSQLStmtParams, {K::kText, K::kTextOut, K::kU32InOut}},
  };
  for (const Case& c : cases) {
    // kSignatures is indexed by the Op's numeric value. The ASSERT on count stops a case before
    // the inner loop could index c.kinds past its size.
    const Signature& s = kSignatures[size_t(c.op)];
    ASSERT_EQ(s.count, c.kinds.size()) << s.name;
    for (size_t i = 0; i < s.count; ++i) EXPECT_EQ(s.kinds[i], c.kinds[i]) << s.name << " " << i;
  }
  // The two operations here whose parameters hold no kHandle input give -1. AdsSkip, whose handle
  // is parameter 0, gives 0.
  EXPECT_EQ(RoutingParam(Op::AdsConnect101), -1);
  EXPECT_EQ(RoutingParam(Op::AdsGetSQLStmtParams), -1);
  EXPECT_EQ(RoutingParam(Op::AdsSkip), 0);
}

// Builds an IxAppendRecord request with handle 0x1005 and a count of 3. The second text is empty
// but not null, while the third is empty and marked null through text_nulls, so a round trip must
// keep the two apart.
Request AppendRequest() {
  Request r;
  r.op = Op::IxAppendRecord;
  r.slots.resize(4);
  r.slots[0].number = 0x1005;
  r.slots[1].number = 3;
  r.slots[2].texts = {"A1", "", ""};
  r.slots[2].text_nulls = {0, 0, 1};
  r.slots[3].flags = {0, 1, 0};
  return r;
}

TEST(RequestCodec, RequestsSurviveTheRoundTrip) {
  const Request in = AppendRequest();
  Request out;
  std::string why;
  ASSERT_TRUE(DecodeRequest(EncodeRequest(in), &out, &why)) << why;
  EXPECT_EQ(out.op, Op::IxAppendRecord);
  EXPECT_EQ(out.slots[0].number, 0x1005u);
  EXPECT_EQ(out.slots[2].texts, (std::vector<std::string>{"A1", "", ""}));
  EXPECT_EQ(out.slots[2].text_nulls, (std::vector<uint8_t>{0, 0, 1}));
  EXPECT_EQ(out.slots[3].flags, (std::vector<uint8_t>{0, 1, 0}));

  // AdsGetField has five parameters, so five slots. Slot 1 carries the field name as bytes, and
  // slot 3 is the kU32InOut capacity.
  Request field;
  field.op = Op::AdsGetField;
  field.slots.resize(5);
  field.slots[1].bytes = "NAME";
  field.slots[2].present = false;  // a NULL buffer: only the length comes back
  field.slots[3].number = 600;
  ASSERT_TRUE(DecodeRequest(EncodeRequest(field), &out, &why)) << why;
  EXPECT_EQ(out.slots[1].bytes, "NAME");
  EXPECT_FALSE(out.slots[2].present);
  // The in-out length stays present with its value even though the buffer beside it is absent.
  EXPECT_TRUE(out.slots[3].present);
  EXPECT_EQ(out.slots[3].number, 600u);
}

// Each response case encodes an AdsGetRecord answer with slot 1 (kBytesOut) marked sent and slot 2
// (kU32InOut) set to 3.
TEST(RequestCodec, ResponsesSurviveTheRoundTripAndCarryContentsOnlyWhenFilled) {
  struct Case {
    uint32_t result;
    bool contents;
  };
  // A byte buffer (AdsGetRecord) is filled only on success: a cut record does not travel.
  for (const Case c : {Case{0, true}, Case{5005, false}, Case{5022, false}}) {
    Response in;
    in.result = c.result;
    in.error_text = c.result ? "some error" : "";
    in.slots.resize(3);
    // Decoding restores sent only for result 0. For 5005 and 5022 the bytes are dropped, as
    // c.contents expects.
    in.slots[1].sent = true;
    in.slots[1].bytes = std::string("\x01\x00\x02", 3);
    in.slots[2].number = 3;
    Response out;
    std::string why;
    ASSERT_TRUE(DecodeResponse(Op::AdsGetRecord, EncodeResponse(Op::AdsGetRecord, in), &out, &why))
        << why;
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.error_text, in.error_text);
    EXPECT_EQ(out.slots[1].sent, c.contents) << c.result;
    if (c.contents) {
      EXPECT_EQ(out.slots[1].bytes, in.slots[1].bytes);
    }
    // The length comes back for every result tried, failures included.
    EXPECT_EQ(out.slots[2].number, 3u);
  }
  // A refusal made before the call has no slots: every out travels as absent.
  Response refusal;
  // refusal.slots stays empty.
  refusal.result = 5018;
  refusal.error_text = "not yours";
  Response out;
  std::string why;
  ASSERT_TRUE(DecodeResponse(Op::AdsConnect101, EncodeResponse(Op::AdsConnect101, refusal), &out,
                             &why));
  // out.slots still reaches index 2 (AdsConnect101's kHandleOut), so the decoder sizes the slots
  // from the operation and marks each out absent.
  EXPECT_FALSE(out.slots[2].present);
  EXPECT_EQ(out.error_text, "not yours");
}

TEST(RequestCodec, MalformedRequestsAreRefused) {
  const std::string good = EncodeRequest(AppendRequest());
  ByteWriter unknown_op;
  // kOpCount is one past the last valid operation number.
  unknown_op.U16(uint16_t(kOpCount));
  ByteWriter bad_present;  // AdsGetNumFields(handle, present byte 2)
  bad_present.U16(uint16_t(Op::AdsGetNumFields));
  bad_present.U32(7);
  bad_present.U8(2);
  ByteWriter nul_in_text;  // AdsSetAOF(handle, "a\0b", 0)
  nul_in_text.U16(uint16_t(Op::AdsSetAOF));
  nul_in_text.U32(7);
  nul_in_text.U8(1);
  // The text travels with its length, so the decoder sees the NUL inside it and must refuse it
  // rather than pass a shortened text on.
  nul_in_text.Bytes(std::string("a\0b", 3));
  nul_in_text.U16(0);
  ByteWriter long_text;  // a text length beyond the payload
  long_text.U16(uint16_t(Op::AdsSetAOF));
  long_text.U32(7);
  long_text.U8(1);
  // The announced length is followed by no bytes at all, so it has to be checked against what
  // remains of the payload.
  long_text.U32(0xfffffff0u);
  ByteWriter many_texts;  // IxAppendRecord announcing 65535 texts and carrying one
  many_texts.U16(uint16_t(Op::IxAppendRecord));
  many_texts.U32(7);
  // The count 65535 comes before a single text (present byte 1, then one byte), so the announced
  // count must be weighed against the bytes left.
  many_texts.U16(65535);
  many_texts.U8(1);
  many_texts.U8(0);

  struct Case {
    const char* what;
    std::string payload;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one byte", std::string(1, '\0')},
      {"unknown operation", unknown_op.data()},
      {"present byte neither 0 nor 1", bad_present.data()},
      {"NUL inside a text", nul_in_text.data()},
      {"text longer than the payload", long_text.data()},
      {"more texts than bytes", many_texts.data()},
      {"cut short", good.substr(0, good.size() - 1)},
      {"bytes left over", good + "x"},
  };
  for (const Case& c : cases) {
    Request out;
    std::string why;
    EXPECT_FALSE(DecodeRequest(c.payload, &out, &why)) << c.what;
    // Every refusal also says why.
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

// ParseFrameHeader accepts lengths from 0 up to kMaxFrameBytes inclusive. One byte more, or the
// largest 32-bit value, is refused, and n is checked only when accepted.
TEST(WireFormat, FrameHeadersAboveTheLimitAreRefused) {
  struct Case {
    uint32_t length;
    bool ok;
  };
  for (const Case c : {Case{0, true}, Case{kMaxFrameBytes, true}, Case{kMaxFrameBytes + 1, false},
                       Case{0xffffffffu, false}}) {
    const std::string header = FrameHeader(c.length);
    uint32_t n = 0;
    EXPECT_EQ(ParseFrameHeader(header.data(), &n), c.ok) << c.length;
    if (c.ok) {
      EXPECT_EQ(n, c.length);
    }
  }
}

// A hello carries the protocol version and the function-list fingerprint.
TEST(Hello, VersionAndFingerprintTravel) {
  uint16_t version = 0;
  uint32_t fingerprint = 0;
  ASSERT_TRUE(DecodeHello(EncodeHello(), &version, &fingerprint));
  EXPECT_EQ(version, kProtocolVersion);
  EXPECT_EQ(fingerprint, ListFingerprint());
  // A four-byte payload alone and a valid hello with one extra byte are both refused, so the hello
  // must have exactly its length.
  EXPECT_FALSE(DecodeHello("IXSV", &version, &fingerprint));
  EXPECT_FALSE(DecodeHello(EncodeHello() + "!", &version, &fingerprint));
  uint32_t result = 0;
  std::string text;
  // The hello answer carries a result code and a text, as for a refused client.
  ASSERT_TRUE(DecodeHelloAnswer(EncodeHelloAnswer(6424, "busy"), &result, &text));
  EXPECT_EQ(result, 6424u);
  EXPECT_EQ(text, "busy");
}

}  // namespace
}  // namespace inxbld::dbengine::remote
