/*
 * Pins the bit layouts and scalings of the small records the stream is made of, and the byte order
 * of the reader and writer that carry them. Expected values are written as literals, so a change
 * to a field's width, order or rounding fails here before it shows up in the payload decoders.
 * Several cases go both ways, unpacking a value and packing it again.
 */
#include "tracking/stream/packed_records.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velkora {
namespace {

TEST(CompressedLine, BitFieldsFollowTheirWidths) {
  // From the lowest bit the fields are label (3 bits), y (9), x (10) and length (10), which start
  // at bits 0, 3, 12 and 22. The sum is 1 + 24 + 12288 + 12582912 = 12595225.
  const uint32_t v = 1 + 3 * (1u << 3) + 3 * (1u << 12) + 3 * (1u << 22);
  const CompressedLine line = CompressedLine::FromValue(v);
  EXPECT_EQ(line.label, 1u);
  EXPECT_EQ(line.y, 3u);
  EXPECT_EQ(line.x, 3u);
  EXPECT_EQ(line.length, 3u);
  EXPECT_EQ(line.ToValue(), v);

  // With all 32 bits set, each field reads as its maximum, so no bit is lost or shared between
  // fields.
  const CompressedLine full = CompressedLine::FromValue(0xFFFFFFFFu);
  EXPECT_EQ(full, (CompressedLine{7, 511, 1023, 1023}));
}

TEST(ValHands, TwoBitsPerField) {
  struct Case {
    uint8_t byte;
    ValHands expected;
  };
  // Fields are read from the low bits up: 0xE4 is 11 10 01 00 in binary and gives 0, 1, 2, 3.
  for (const Case& c : {Case{0x11, {1, 0, 1, 0}}, Case{0x04, {0, 1, 0, 0}},
                        Case{0xE4, {0, 1, 2, 3}}, Case{0x00, {0, 0, 0, 0}}}) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(ValHands::FromByte(c.byte), c.expected);
    EXPECT_EQ(c.expected.ToByte(), c.byte);
  }
}

TEST(PackedFrameBorderIssue, TwoBitsPerEdge) {
  EXPECT_FALSE(PackedFrameBorderIssue::FromByte(0x00).Any());
  // 0x10 sets bit 4, the low bit of the third pair, which is the top edge. 0x05 below sets the low
  // bits of the first two pairs.
  const auto top = PackedFrameBorderIssue::FromByte(0x10);
  EXPECT_EQ(top, (PackedFrameBorderIssue{0, 0, 1}));
  EXPECT_TRUE(top.Any());
  EXPECT_EQ(PackedFrameBorderIssue::FromByte(0x05), (PackedFrameBorderIssue{1, 1, 0}));
  // The two top bits carry nothing.
  EXPECT_FALSE(PackedFrameBorderIssue::FromByte(0xC0).Any());
}

void ExpectMatrix(const std::array<float, 9>& m, const std::array<float, 9>& expected) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << "element " << i;
}

// Matrices are stored row by row. For {0, 0, 90, 90} the squared length is 16200, so the first
// element is 1 - 2 * 8100 / 16200 = 0 and the second is -2 * 8100 / 16200 = -1.
TEST(QuaternionToMatrix, FollowsTheRotationTable) {
  // Identity.
  ExpectMatrix(QuaternionToMatrix({0, 0, 0, 127}), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  // 180 degrees about X, Y and Z.
  ExpectMatrix(QuaternionToMatrix({127, 0, 0, 0}), {1, 0, 0, 0, -1, 0, 0, 0, -1});
  ExpectMatrix(QuaternionToMatrix({0, 127, 0, 0}), {-1, 0, 0, 0, 1, 0, 0, 0, -1});
  ExpectMatrix(QuaternionToMatrix({0, 0, 127, 0}), {-1, 0, 0, 0, -1, 0, 0, 0, 1});
  // 90 degrees about Z (x = y = 0, z = w): local X turns into +Y.
  ExpectMatrix(QuaternionToMatrix({0, 0, 90, 90}), {0, -1, 0, 1, 0, 0, 0, 0, 1});
  // 90 degrees about X.
  ExpectMatrix(QuaternionToMatrix({90, 0, 0, 90}), {1, 0, 0, 0, 0, -1, 0, 1, 0});
  // A short quaternion is normalised by the reciprocal of its squared length.
  ExpectMatrix(QuaternionToMatrix({0, 0, 0, 10}), {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(QuaternionToMatrix, AllZeroGivesIdentityInsteadOfNaN) {
  // Scaling by the reciprocal of a zero length would multiply infinity by zero and fill the matrix
  // with NaN, so this input needs its own case.
  ExpectMatrix(QuaternionToMatrix({0, 0, 0, 0}), {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(MatrixToQuaternion, RoundTripsWithinQuantisation) {
  const Quaternion samples[] = {{0, 0, 0, 127}, {0, 0, 90, 90},    {90, 0, 0, 90},
                                {0, 127, 0, 0}, {40, -60, 70, 70}, {-20, 100, 10, -70}};
  for (const Quaternion& q : samples) {
    const auto m = QuaternionToMatrix(q);
    // The comparison is made on matrices because a quaternion and its negation describe the same
    // rotation, and the original length is not kept. The tolerance covers rounding the components
    // to 8 bits.
    const auto back = QuaternionToMatrix(MatrixToQuaternion(m));
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(back[i], m[i], 0.03f) << "element " << i;
  }
}

TEST(Quantise, TruncatesTowardZeroAndSaturates) {
  EXPECT_EQ(Quantise<int16_t>(12.9, 1), 12);
  EXPECT_EQ(Quantise<int16_t>(-12.9, 1), -12);
  EXPECT_EQ(Quantise<uint8_t>(1.0, 255), 255);
  // 0.5 * 255 is 127.5, and truncation gives 127 where rounding would give 128.
  EXPECT_EQ(Quantise<uint8_t>(0.5, 255), 127);
  EXPECT_EQ(Quantise<uint8_t>(-0.5, 255), 0);
  EXPECT_EQ(Quantise<int16_t>(1e9, 1), 32767);
  EXPECT_EQ(Quantise<int16_t>(-1e9, 1), -32768);
  // NaN needs explicit handling, because converting it to an integer is undefined behaviour in
  // C++.
  EXPECT_EQ(Quantise<int8_t>(std::nan(""), 127), 0);
}

TEST(PackedRecords, RoundTripFieldByField) {
  BinaryWriter w;
  const PackedJoint joint{-1, 2, 3000, 8191, -8191, 255, 24, {1, -2, 3, 127}};
  const PackedUser user{7, -100, 200, 2500, 128, 64, 1, 2, 3, 4, 255};
  const PackedFloor floor{10, -20, 30, 0, 127, -127};
  const PackedHand hand{1, 65535, 0, 32768};
  joint.Write(w);
  user.Write(w);
  floor.Write(w);
  hand.Write(w);
  EXPECT_EQ(w.Bytes().size(),
            PackedJoint::kSize + PackedUser::kSize + PackedFloor::kSize + PackedHand::kSize);
  // Records carry no tags or separators, so they must be read in the order they were written. One
  // wrong size would shift the records after it, and the final check would find bytes left over or
  // a read would fail.
  BinaryReader r(w.Bytes());
  EXPECT_EQ(PackedJoint::Read(r), joint);
  EXPECT_EQ(PackedUser::Read(r), user);
  EXPECT_EQ(PackedFloor::Read(r), floor);
  EXPECT_EQ(PackedHand::Read(r), hand);
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(BinaryReader, LittleEndianAndEndOfStream) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF};
  BinaryReader r(bytes);
  // The first byte is the least significant. This is the opposite of the framing integers, which
  // are big-endian.
  EXPECT_EQ(r.ReadUInt64(), 0x0807060504030201ull);
  EXPECT_EQ(r.ReadSByte(), -1);
  EXPECT_THROW(r.ReadByte(), EndOfStreamError);

  BinaryReader shortRead(bytes);
  EXPECT_EQ(shortRead.ReadBytes(100).size(), sizeof bytes);  // a plain read stops at the end
  // The reader is already at its end here, and a negative count must still be refused instead of
  // giving an empty result.
  EXPECT_THROW(shortRead.ReadBytes(-1), std::invalid_argument);
}

TEST(PackedRecords, LookedUpUnitsEqualTheDivisions) {
  // The comparison is exact on purpose. Going through all 256 byte values also covers the negative
  // quaternion components: 255 becomes -1.
  for (int i = 0; i < 256; ++i) {
    const auto q = static_cast<int8_t>(i);
    EXPECT_EQ(QuaternionUnit(q), static_cast<float>(q) / 127.0f) << i;
    EXPECT_EQ(ConfidenceUnit(static_cast<uint8_t>(i)), static_cast<float>(i / 255.0)) << i;
  }
}

}  // namespace
}  // namespace velkora
