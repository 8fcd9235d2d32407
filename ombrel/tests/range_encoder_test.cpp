/*
 * Exercises the range encoder's byte cores without the host. Encode and Decode supply output
 * buffers of the size each core requires and trim them to the count it returns. The tests go from
 * single-byte examples through the range check to a round trip of all 256 byte values, then cover
 * input that holds no escape or ends in one.
 */
#include "ombrel/range_encoder.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace ombrel {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& source, int32_t low, int32_t high) {
  Bytes out(2 * source.size());
  // The core fills `out` before resize runs, so this only cuts off the unused end.
  out.resize(EncodeRange(source.data(), source.size(), low, high, out.data()));
  return out;
}

Bytes Decode(const Bytes& source, int32_t low, int32_t high) {
  Bytes out(source.size());
  out.resize(DecodeRange(source.data(), source.size(), low, high, out.data()));
  return out;
}

// Second bytes up to 2*low=64 stand for 0..32 and larger ones for values above 200: 201 gives
// 201-200+64=65, the first past the split. Byte 0 gives 32, 32, which decodes properly because the
// decoder consumes the pair together.
TEST(RangeEncoder, Examples) {
  struct Case { uint8_t byte; Bytes encoded; };
  const Case cases[] = {
      {100, {100}}, {10, {32, 42}}, {32, {32, 64}}, {250, {32, 114}},
      {33, {33}}, {200, {200}}, {201, {32, 65}}, {0, {32, 32}}, {255, {32, 119}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode({c.byte}, 32, 200), c.encoded) << int{c.byte};
    EXPECT_EQ(Decode(c.encoded, 32, 200), Bytes{c.byte}) << int{c.byte};
  }
}

TEST(RangeEncoder, RangeMustSpan131Values) {
  EXPECT_FALSE(RangeUsable(32, 161));
  EXPECT_TRUE(RangeUsable(32, 162));
  EXPECT_FALSE(RangeUsable(200, 32));
  // The span is computed without overflowing.
  EXPECT_TRUE(RangeUsable(INT_MIN, INT_MAX));
  EXPECT_FALSE(RangeUsable(INT_MAX, INT_MIN));
}

// Four of the ranges span exactly 131 values, the narrowest allowed, where second bytes have least
// room.
TEST(RangeEncoder, EveryByteValueStaysInRangeAndDecodesBack) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  struct Range { int32_t low, high; };
  for (Range r : {Range{32, 200}, Range{32, 162}, Range{0, 130}, Range{0, 255}, Range{125, 255},
                  Range{1, 131}, Range{60, 220}}) {
    SCOPED_TRACE(::testing::Message() << r.low << ".." << r.high);
    const Bytes encoded = Encode(all, r.low, r.high);
    for (uint8_t byte : encoded) {
      ASSERT_GE(byte, r.low);
      ASSERT_LE(byte, r.high);
    }
    // One escape for each byte at or below low and each byte above high.
    EXPECT_EQ(encoded.size(), 256u + (r.low + 1) + (255 - r.high));
    EXPECT_EQ(Decode(encoded, r.low, r.high), all);
  }
}

TEST(RangeEncoder, BytesInsideTheRangeAndUnescapedTextPassThrough) {
  const Bytes inside{33, 100, 161, 200, 150};
  EXPECT_EQ(Encode(inside, 32, 200), inside);
  // Decoding copies every byte that is not the escape, in range or not.
  const Bytes plain{0, 31, 33, 201, 255};
  EXPECT_EQ(Decode(plain, 32, 200), plain);
}

// 100 is copied, 32 and 42 give 42-32=10, and the last 32 has no partner.
TEST(RangeEncoder, TrailingEscapeIsCopiedThroughWithoutReadingFurther) {
  // Exactly sized input so an over-read would be caught by the sanitizer.
  std::vector<uint8_t> source{100, 32, 42, 32};
  Bytes out(source.size());
  out.resize(DecodeRange(source.data(), source.size(), 32, 200, out.data()));
  EXPECT_EQ(out, (Bytes{100, 10, 32}));
  EXPECT_EQ(Decode({32}, 32, 200), Bytes{32});
}

}  // namespace
}  // namespace ombrel
