/*
 * Checks the little- and big-endian put and get helpers byte by byte, and the ByteWriter and
 * ByteReader pair. Values written in sequence read back in the same order, and a reader that runs
 * past its data fails and stays failed.
 */
#include "dbengine/common/byte_coding.h"

#include <gtest/gtest.h>

namespace inxbld::dbengine {
namespace {

TEST(ByteCodingTest, FixedWidthValuesKeepTheirByteOrder) {
  std::string b(8, '\0');
  // Little-endian stores the low byte first: 0x12345678 becomes 78 56 34 12.
  PutLe32(&b, 0, 0x12345678u);
  EXPECT_EQ(b.substr(0, 4), std::string("\x78\x56\x34\x12", 4));
  EXPECT_EQ(GetLe32(b, 0), 0x12345678u);
  PutLe16(&b, 4, 0xA1B2);
  EXPECT_EQ(b.substr(4, 2), std::string("\xB2\xA1", 2));
  EXPECT_EQ(GetLe16(b, 4), 0xA1B2);
  // This eight-byte value overwrites both the 32-bit and the 16-bit value written above.
  PutLe64(&b, 0, 0x0102030405060708ull);
  EXPECT_EQ(b, std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
  EXPECT_EQ(GetLe64(b.data()), 0x0102030405060708ull);
  // Big-endian stores the high byte first, so the bytes appear in the order the hex digits are
  // written.
  PutBe32(b.data(), 0xFFEE0001u);
  EXPECT_EQ(b.substr(0, 4), std::string("\xFF\xEE\x00\x01", 4));
  EXPECT_EQ(GetBe32(b.data()), 0xFFEE0001u);
}

TEST(ByteCodingTest, ReaderReadsWhatTheWriterWrote) {
  ByteWriter w;
  w.U8(7);
  w.U16(0xBEEF);
  w.U32(0xDEADBEEFu);
  w.Bytes("abc");
  ByteReader r(w.data());
  uint8_t a = 0;
  uint16_t b = 0;
  uint32_t c = 0;
  std::string d;
  // The reads must come in the order the writes were made; && stops at the first read that fails.
  ASSERT_TRUE(r.U8(&a) && r.U16(&b) && r.U32(&c) && r.Bytes(&d));
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 0xBEEF);
  EXPECT_EQ(c, 0xDEADBEEFu);
  EXPECT_EQ(d, "abc");
  EXPECT_TRUE(r.AtEnd());
}

TEST(ByteCodingTest, ReaderFailsPastTheEndAndStaysFailed) {
  ByteWriter w;
  // Bytes reads this 32-bit value as a length, but only two bytes follow.
  w.U32(1000);  // a length far beyond what follows
  w.Raw("xy");
  ByteReader r(w.data());
  std::string out;
  EXPECT_FALSE(r.Bytes(&out));
  EXPECT_FALSE(r.ok());
  uint8_t v = 0;
  EXPECT_FALSE(r.U8(&v));  // bytes remain, but the reader has failed
  // Once the reader has failed it reports nothing left, even though "xy" was never consumed.
  EXPECT_EQ(r.remaining(), 0u);
}

}  // namespace
}  // namespace inxbld::dbengine
