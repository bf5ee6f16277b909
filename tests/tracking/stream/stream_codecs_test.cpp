/*
 * Tests the payload codecs for skeletons, user segmentation, depth, hands, gestures and issues.
 * Payloads are mostly built by hand, field by field, so that the decoders are checked against the
 * byte format and not just against the matching encoder; round trips through the encoders follow.
 * Decompress reports through two output parameters, the data pointer and the timestamp, and
 * several tests check that the pointer is null after a failure. Errors differ by cause:
 * EndOfStreamError for cut input, std::out_of_range for a bad slot or pixel run,
 * std::invalid_argument for impossible sizes.
 */
#include "tracking/stream/stream_codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>

#include "tracking/stream/compressed_reader.h"

namespace velkora {
namespace {

using Bytes = std::vector<uint8_t>;

// A payload built field by field, the way a test reads the format.
struct Payload : CompressedWriter {
  // These wrappers return the payload itself, so a test can chain the fields in stream order.
  Payload& U8(uint8_t v) {
    WriteByte(v);
    return *this;
  }
  Payload& U64(uint64_t v) {
    WriteUInt64(v);
    return *this;
  }
  Payload& I16(int16_t v) {
    WriteInt16(v);
    return *this;
  }
  Payload& U32(uint32_t v) {
    WriteUInt32(v);
    return *this;
  }
  Payload& Joint(PackedJoint j) {
    j.Write(*this);
    return *this;
  }
};

// Layout: a header length, that many filler bytes, the 64-bit timestamp, the user count, then for
// each user an id and one record per stream joint.
Payload SkeletonPayload(uint64_t ts, std::vector<uint8_t> ids, uint8_t header = 0) {
  Payload p;
  p.U8(header);
  for (int i = 0; i < header; ++i) p.U8(0xEE);
  p.U64(ts).U8(static_cast<uint8_t>(ids.size()));
  for (uint8_t id : ids) {
    p.U8(id);
    for (JointType t : kStreamJoints) {
      PackedJoint j;
      j.jt = static_cast<uint8_t>(t);
      // The x position encodes the slot, so a joint that lands in the wrong place is noticed: slot
      // 1 gives 10 and slot 24 gives 240.
      j.rx = static_cast<int16_t>(10 * static_cast<int>(t));
      j.qtr.qw = 127;
      p.Joint(j);
    }
  }
  return p;
}

TEST(SkeletonDataDecompressor, EmptyPayloadYieldsNothing) {
  // Both outputs start with stale values, so the test shows that an empty payload clears them and
  // does not merely leave them alone.
  std::shared_ptr<SkeletonData> data = std::make_shared<SkeletonData>();
  uint64_t ts = 99;
  SkeletonDataDecompressor().Decompress({}, data, ts);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(ts, 0u);
}

TEST(SkeletonDataDecompressor, ZeroUsersKeepsTheTimestamp) {
  // Three filler bytes precede the timestamp, and the value is too large for 32 bits, so both the
  // skipping and the full width are tested.
  const Bytes bytes = SkeletonPayload(123456789012345ull, {}, 3).Take();
  std::shared_ptr<SkeletonData> data;
  uint64_t ts = 0;
  SkeletonDataDecompressor().Decompress(bytes, data, ts);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->NumUsers(), 0);
  EXPECT_TRUE(data->Skeletons().empty());
  EXPECT_EQ(data->Timestamp(), 123456789012345ull);
  EXPECT_EQ(ts, 123456789012345ull);
}

TEST(SkeletonDataDecompressor, JointsLandInTheirSlotsAndOthersStayDefault) {
  const Bytes bytes = SkeletonPayload(5, {3, 9}).Take();
  std::shared_ptr<SkeletonData> data;
  uint64_t ts = 0;
  SkeletonDataDecompressor().Decompress(bytes, data, ts);
  ASSERT_EQ(data->NumUsers(), 2);
  // Users keep their order in the payload: index 1 is the user with id 9.
  const auto& s = *data->Skeletons()[1];
  EXPECT_EQ(s.ID(), 9);
  const Joint head = s.GetJoint(JointType::Head);
  EXPECT_EQ(head.type, JointType::Head);
  EXPECT_EQ(head.real.x, 10.0f);
  EXPECT_EQ(s.GetJoint(JointType::RightFoot).real.x, 240.0f);
  // Slots no record names keep the default joint.
  EXPECT_EQ(s.GetJoint(JointType::LeftCollar), Joint());
  EXPECT_EQ(s.GetJoint(JointType::None), Joint());
}

TEST(SkeletonDataDecompressor, JointScalingEdges) {
  PackedJoint p;
  p.rx = -5;
  p.ry = 6;
  p.rz = 2500;
  p.px = 8191;
  p.py = -8191;
  p.confidence = 255;
  p.jt = 1;
  p.qtr = {0, 0, 0, 127};
  const Joint j = UnpackJoint(p);
  // The projective x and y are divided by 8191, giving 1 and -1. The record has no projective
  // depth of its own, so z repeats rz.
  EXPECT_EQ(j.proj, Vector3(1.0f, -1.0f, 2500.0f));
  EXPECT_EQ(j.real, Vector3(-5, 6, 2500));
  EXPECT_EQ(j.confidence, 1.0f);
  EXPECT_EQ(j.orient.matrix, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  p.confidence = 128;
  // The expected value divides in double and then rounds to float; the exact comparison depends on
  // that order.
  EXPECT_EQ(UnpackJoint(p).confidence, static_cast<float>(128 / 255.0));
}

// The same bits as a float-by-float comparison would not show (signed zeros).
std::vector<uint32_t> JointBits(const Joint& j) {
  // The list holds type, confidence, six coordinates and a flag for the matrix, then nine more
  // values if there is one. The flag keeps a missing matrix distinct from one that is present.
  std::vector<uint32_t> bits = {static_cast<uint32_t>(j.type),
                                std::bit_cast<uint32_t>(j.confidence)};
  for (float v : {j.real.x, j.real.y, j.real.z, j.proj.x, j.proj.y, j.proj.z})
    bits.push_back(std::bit_cast<uint32_t>(v));
  bits.push_back(j.orient.matrix ? 1u : 0u);
  if (j.orient.matrix)
    for (float v : *j.orient.matrix) bits.push_back(std::bit_cast<uint32_t>(v));
  return bits;
}

// The decoder multiplies by a reciprocal instead of dividing; that holds only because the
// product rounds to the quotient's float for every value a record can carry.
TEST(SkeletonDataDecompressor, TheProjectiveProductIsTheDivisionForEveryValue) {
  int mismatches = 0;
  // The counter is an int because an int16_t could never exceed 32767 to end the loop. Mismatches
  // are counted so that a failure gives one message instead of thousands.
  for (int v = -32768; v <= 32767; ++v) {
    const auto value = static_cast<int16_t>(v);
    if (std::bit_cast<uint32_t>(ProjectiveUnit(value)) !=
        std::bit_cast<uint32_t>(static_cast<float>(value) / 8191.0f))
      ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(SkeletonDataDecompressor, MatchesRecordByRecordUnpacking) {
  // Pseudo-random records over every slot, with repeated slots (the later record wins),
  // all-zero and extreme quaternions, and extreme positions.
  uint32_t state = 12345;
  // A fixed seed makes a failure repeatable. The low 8 bits are dropped because in a generator of
  // this kind they repeat after short periods.
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::vector<PackedJoint> records;
  for (int user = 0; user < 8; ++user) {
    for (int k = 0; k < kStreamJointCount; ++k) {
      PackedJoint j;
      j.rx = static_cast<int16_t>(next());
      j.ry = static_cast<int16_t>(next());
      j.rz = static_cast<int16_t>(next());
      j.px = static_cast<int16_t>(next());
      j.py = static_cast<int16_t>(next());
      j.confidence = static_cast<uint8_t>(next());
      // Slots 0 to 24 are the valid ones. With independent draws some slots come up twice for a
      // user and others not at all, and both cases matter below.
      j.jt = static_cast<uint8_t>(next() % 25);
      const uint32_t q = next();
      // Record 0 and every fifth one after it get the all-zero quaternion, and of the rest,
      // multiples of seven get the extreme one. A draw holds 24 bits, enough for three components,
      // so the fourth takes another.
      if (k % 5 == 0)
        j.qtr = {0, 0, 0, 0};
      else if (k % 7 == 0)
        j.qtr = {-128, -128, 127, -128};
      else
        j.qtr = {static_cast<int8_t>(q), static_cast<int8_t>(q >> 8), static_cast<int8_t>(q >> 16),
                 static_cast<int8_t>(next())};
      records.push_back(j);
    }
  }
  Payload p;
  p.U8(0).U64(77).U8(8);
  for (int user = 0; user < 8; ++user) {
    p.U8(static_cast<uint8_t>(user));
    for (int k = 0; k < kStreamJointCount; ++k)
      p.Joint(records[static_cast<size_t>(user * kStreamJointCount + k)]);
  }
  const Bytes bytes = p.Take();
  std::shared_ptr<SkeletonData> data;
  uint64_t ts = 0;
  SkeletonDataDecompressor().Decompress(bytes, data, ts);
  ASSERT_EQ(data->NumUsers(), 8);
  for (int user = 0; user < 8; ++user) {
    // Slots start as default joints, which is what the decoder must leave where no record names a
    // slot. Plain assignment in record order makes the later record win.
    Skeleton::JointArray expected{};
    for (int k = 0; k < kStreamJointCount; ++k) {
      const PackedJoint& r = records[static_cast<size_t>(user * kStreamJointCount + k)];
      expected[r.jt] = UnpackJoint(r);
    }
    const auto& joints = data->Skeletons()[static_cast<size_t>(user)]->Joints();
    for (size_t slot = 0; slot < expected.size(); ++slot) {
      SCOPED_TRACE("user " + std::to_string(user) + " slot " + std::to_string(slot));
      // Bits are compared instead of floats, so 0.0 and -0.0 count as different.
      EXPECT_EQ(JointBits(joints[slot]), JointBits(expected[slot]));
    }
  }
}

// Senders write the stream's joints in their fixed order, which the decoder reads by a path
// of its own; records in any other order (a slot repeated or out of place, found part way
// through) must still read as record-by-record unpacking, the later record of a slot winning.
TEST(SkeletonDataDecompressor, TheStreamOrderAndDeviationsFromItReadAsUnpacking) {
  std::vector<uint8_t> streamOrder;
  for (JointType t : kStreamJoints) streamOrder.push_back(static_cast<uint8_t>(t));
  std::vector<uint8_t> lastRepeats = streamOrder, swapped = streamOrder, firstOff = streamOrder;
  // The order breaks only at the last record, after the others have matched. The slot of the
  // fourth record is then overwritten, and the slot that normally comes last must stay default.
  lastRepeats.back() = streamOrder[3];
  // A break half way, with the complete set of slots still present.
  std::swap(swapped[9], swapped[10]);
  // LeftCollar is not one of the stream's joints, so the very first record leaves the fixed order.
  firstOff.front() = static_cast<uint8_t>(JointType::LeftCollar);
  const struct {
    const char* name;
    std::vector<uint8_t> slots;
  } cases[] = {{"stream order", streamOrder},
               {"last record repeats a slot", lastRepeats},
               {"two records swapped", swapped},
               {"first record off the order", firstOff}};
  uint32_t state = 777;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PackedJoint> records;
    Payload p;
    // Two users follow each other, so a decoder that leaves its fixed-order path for the first
    // must still find the second at the right byte.
    p.U8(0).U64(5).U8(2);
    for (int user = 0; user < 2; ++user) {
      p.U8(static_cast<uint8_t>(user + 1));
      for (uint8_t slot : c.slots) {
        PackedJoint j;
        j.rx = static_cast<int16_t>(next());
        j.ry = static_cast<int16_t>(next());
        j.rz = static_cast<int16_t>(next());
        j.px = static_cast<int16_t>(next());
        j.py = static_cast<int16_t>(next());
        j.confidence = static_cast<uint8_t>(next());
        j.jt = slot;
        const uint32_t q = next();
        j.qtr = {static_cast<int8_t>(q), static_cast<int8_t>(q >> 8), static_cast<int8_t>(q >> 16),
                 static_cast<int8_t>(next())};
        records.push_back(j);
        p.Joint(j);
      }
    }
    const Bytes bytes = p.Take();
    std::shared_ptr<SkeletonData> data;
    uint64_t ts = 0;
    SkeletonDataDecompressor().Decompress(bytes, data, ts);
    ASSERT_EQ(data->NumUsers(), 2);
    for (size_t user = 0; user < 2; ++user) {
      Skeleton::JointArray expected{};
      for (size_t k = 0; k < c.slots.size(); ++k) {
        // The records lie in one flat list, user after user, so the second user's start at
        // c.slots.size().
        const PackedJoint& r = records[user * c.slots.size() + k];
        expected[r.jt] = UnpackJoint(r);
      }
      const auto& joints = data->Skeletons()[user]->Joints();
      for (size_t slot = 0; slot < expected.size(); ++slot) {
        SCOPED_TRACE("user " + std::to_string(user) + " slot " + std::to_string(slot));
        EXPECT_EQ(JointBits(joints[slot]), JointBits(expected[slot]));
      }
    }
  }
}

// A decoded skeleton is copied as a whole (stored copies, clones): the copy reads the same
// joints, the slots no record named included.
TEST(SkeletonDataDecompressor, ACopyReadsTheSameJoints) {
  const Bytes bytes = SkeletonPayload(5, {4}).Take();
  std::shared_ptr<SkeletonData> data;
  uint64_t ts = 0;
  SkeletonDataDecompressor().Decompress(bytes, data, ts);
  const Skeleton& decoded = *data->Skeletons()[0];
  const Skeleton copy = decoded;
  // This drops the test's reference to the decoded set. The reference named decoded must not be
  // used from here on, and the copy has to stand on its own joints.
  data.reset();
  EXPECT_EQ(copy.ID(), 4);
  for (size_t slot = 0; slot < copy.Joints().size(); ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const Joint& j = copy.Joints()[slot];
    // A slot that was not sent must compare equal to a default joint; a sent one must carry its
    // slot number in type and in x.
    const bool sent = std::find(kStreamJoints.begin(), kStreamJoints.end(),
                                static_cast<JointType>(slot)) != kStreamJoints.end();
    if (!sent) {
      EXPECT_EQ(j, Joint());
      continue;
    }
    EXPECT_EQ(j.type, static_cast<JointType>(slot));
    EXPECT_EQ(j.real.x, 10.0f * static_cast<float>(slot));
    EXPECT_EQ(j.orient.matrix, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  }
}

TEST(SkeletonDataDecompressor, BadInputFailsWithTheRightError) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool outOfRange;
  };
  const Bytes full = SkeletonPayload(1, {1}).Take();
  // Three bytes are missing from the end, so the cut falls inside the last joint record.
  const Bytes truncated(full.begin(), full.end() - 3);
  Payload badSlot;
  badSlot.U8(0).U64(1).U8(1).U8(1);
  PackedJoint j;
  // 25 is the first slot past the valid range 0 to 24. The payload also stops after this single
  // joint, so the bad slot has to be reported in preference to the missing records.
  j.jt = 25;
  badSlot.Joint(j);
  const Case cases[] = {
      {"header runs past the end", Payload().U8(40).U8(1).Take(), false},
      {"timestamp cut", Payload().U8(0).U32(1).Take(), false},
      {"user count without users", Payload().U8(0).U64(1).U8(2).Take(), false},
      {"last joint cut", truncated, false},
      {"joint slot 25", badSlot.Take(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<SkeletonData> data;
    uint64_t ts = 7;
    if (c.outOfRange) {
      EXPECT_THROW(SkeletonDataDecompressor().Decompress(c.bytes, data, ts), std::out_of_range);
    } else {
      EXPECT_THROW(SkeletonDataDecompressor().Decompress(c.bytes, data, ts), EndOfStreamError);
    }
    // A failed decode must not hand out a partly filled set.
    EXPECT_EQ(data, nullptr);
  }
}

TEST(SkeletonDataCompressor, RoundTripsThroughTheDecoder) {
  Skeleton::JointArray joints{};
  for (JointType t : kStreamJoints) {
    Joint& j = joints[static_cast<size_t>(t)];
    j.type = t;
    j.confidence = 1.0f;
    // The coordinate is sent as an integer and truncated: slot 9 gives 903.6, which is stored as
    // 903.
    j.real = Vector3(100.4f * static_cast<float>(t), -50, 2000);
    j.proj = Vector3(0.5f, 0.25f, 2000);
    j.orient = Orientation(std::array<float, 9>{0, -1, 0, 1, 0, 0, 0, 0, 1});
  }
  SkeletonData data({std::make_shared<Skeleton>(4, joints)}, 77);
  const Bytes bytes = CompressSkeletonData(data);
  // The sum is the header length byte, the timestamp, the user count, one user id and 20 joint
  // records.
  EXPECT_EQ(bytes.size(), 1 + 8 + 1 + 1 + 20 * PackedJoint::kSize);
  std::shared_ptr<SkeletonData> back;
  uint64_t ts = 0;
  SkeletonDataDecompressor().Decompress(bytes, back, ts);
  ASSERT_EQ(back->NumUsers(), 1);
  EXPECT_EQ(ts, 77u);
  const Joint hand = back->Skeletons()[0]->GetJoint(JointType::LeftHand);
  EXPECT_EQ(hand.real.x, 903.0f);  // 900.36 truncated
  // 0.5 * 8191 is 4095.5 and is stored as 4095, so the error stays below one step of 1 / 8191.
  EXPECT_NEAR(hand.proj.x, 0.5f, 1.0f / 8191);
  EXPECT_EQ(hand.confidence, 1.0f);
  const auto& m = *hand.orient.matrix;
  // The matrix travels as a quaternion with 8-bit components, so its elements come back close to
  // the originals but not exact.
  EXPECT_NEAR(m[1], -1.0f, 0.02f);
  EXPECT_NEAR(m[3], 1.0f, 0.02f);
  EXPECT_NEAR(m[8], 1.0f, 0.02f);
}

TEST(SegmentationDataDecompressor, TheSampleLineSetsThreePixels) {
  Payload p;
  p.U64(8);
  PackedFloor{0, -1000, 0, 0, 127, 0}.Write(p);
  p.U8(1);
  // Byte fields are divided by 255: 255 becomes 1, 51 becomes 0.2 and 102 becomes 0.4. The user's
  // projective z repeats the real depth of 2000.
  PackedUser{1, 10, 20, 2000, 255, 0, 0, 255, 51, 102, 255}.Write(p);
  p.I16(480).I16(640);
  // Label 1, y 3, x 3, length 3. In a map 640 wide the run starts at 3 * 640 + 3 = 1923 and ends
  // at 1925, which the checks on its neighbours 1922 and 1926 confirm.
  p.U32(1 + 3 * (1u << 3) + 3 * (1u << 12) + 3 * (1u << 22));
  p.U8(0xAB).U8(0xCD);  // a remainder shorter than a line is ignored
  const Bytes bytes = p.Take();
  std::shared_ptr<UserFrame> frame;
  uint64_t ts = 0;
  SegmentationDataDecompressor().Decompress(bytes, frame, ts);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(ts, 8u);
  EXPECT_EQ(frame->Rows(), 480);
  EXPECT_EQ(frame->Cols(), 640);
  EXPECT_EQ(frame->Floor(), Vector3(0, -1000, 0));
  EXPECT_EQ(frame->FloorNormal(), Vector3(0, 1, 0));
  ASSERT_EQ(frame->NumUsers(), 1);
  const User u = frame->GetUserByID(1);
  EXPECT_EQ(u.proj, Vector3(1.0f, 0.0f, 2000));
  EXPECT_EQ(u.box, BoundingBox(0, 1, 0.2f, 0.4f));
  EXPECT_EQ(u.occlusion, 1.0f);
  int labelled = 0;
  for (int i = 0; i < 480 * 640; ++i) labelled += frame->GetValue(i) != 0;
  EXPECT_EQ(labelled, 3);
  EXPECT_EQ(frame->GetValue(1922), 0);
  EXPECT_EQ(frame->GetValue(1923), 1);
  EXPECT_EQ(frame->GetValue(1925), 1);
  EXPECT_EQ(frame->GetValue(1926), 0);
}

// Builds the smallest segmentation payload with a line: a default floor, no users, the map size
// and one run.
Bytes SegmentationWithLine(int16_t rows, int16_t cols, CompressedLine line) {
  Payload p;
  p.U64(1);
  PackedFloor{}.Write(p);
  p.U8(0).I16(rows).I16(cols).U32(line.ToValue());
  return p.Take();
}

TEST(SegmentationDataDecompressor, RunsMayCrossRowEndsButNotTheMapEnd) {
  std::shared_ptr<UserFrame> frame;
  uint64_t ts = 0;
  // The run starts at pixel 2 and has length 6, so it covers 2 to 7: it passes the row end at 4
  // and stops exactly at the end of the 8-pixel map.
  SegmentationDataDecompressor().Decompress(SegmentationWithLine(2, 4, {5, 0, 2, 6}), frame, ts);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(frame->GetValue(i), i >= 2 ? 5 : 0) << i;

  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Start 2 plus length 7 ends at 9, one past the 8 pixels. In the second case row 9 alone puts
  // the start at 36.
  const Case outOfRange[] = {
      {"one past the end", SegmentationWithLine(2, 4, {5, 0, 2, 7})},
      {"start row beyond the map", SegmentationWithLine(2, 4, {1, 9, 0, 1})},
  };
  for (const Case& c : outOfRange) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(SegmentationDataDecompressor().Decompress(c.bytes, frame, ts), std::out_of_range);
    // The frame still held the result of the successful decode when the loop began, so this shows
    // that a failure clears it.
    EXPECT_EQ(frame, nullptr);
  }
  // A line has 9 bits for y and 10 for x, so it can address 512 rows and 1024 columns. 513 and
  // 1025 are the first sizes beyond that, and each is tested with the other dimension in range.
  const Case invalid[] = {
      {"negative rows", SegmentationWithLine(-1, 4, {})},
      {"map far larger than any sensor image", SegmentationWithLine(32767, 32767, {})},
      // 8 MiB of labels from a 26-byte payload: no line reaches past row 512 or column 1024.
      {"map of 2048 rows", SegmentationWithLine(2048, 2048, {})},
      {"map of 513 rows", SegmentationWithLine(513, 640, {})},
      {"map of 1025 columns", SegmentationWithLine(480, 1025, {})},
  };
  for (const Case& c : invalid) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(SegmentationDataDecompressor().Decompress(c.bytes, frame, ts),
                 std::invalid_argument);
  }
}

TEST(SegmentationDataCompressor, RoundTripsALabelMap) {
  const int rows = 3, cols = 5;
  // The run of ones covers indexes 1 to 6 and crosses the row end at 5. Labels 2 and 7 touch
  // without a gap, 7 is the largest label 3 bits can hold, and the last pixel is set.
  std::vector<uint16_t> labels = {0, 1, 1, 1, 1, 1, 1, 0, 2, 2, 7, 0, 0, 0, 3};
  UserFrame frame(rows, cols, 0, 42, labels);
  frame.SetFloor(Vector3(1, 2, 3), Vector3(0, 1, 0));
  const Bytes bytes = CompressUserFrame(frame);
  std::shared_ptr<UserFrame> back;
  uint64_t ts = 0;
  SegmentationDataDecompressor().Decompress(bytes, back, ts);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ts, 42u);
  EXPECT_EQ(std::vector<uint16_t>(back->Data(), back->Data() + rows * cols), labels);

  // Label 8 needs a fourth bit, so the encoder must refuse it instead of writing a different
  // label.
  UserFrame tooHigh(1, 1, 0, 0, {8});
  EXPECT_THROW(CompressUserFrame(tooHigh), std::invalid_argument);
}

TEST(DepthDataDecompressor, PixelsComeFromTheStartOfTheRawBytes) {
  Payload p;
  p.U64(3).I16(2).I16(3).I16(2).I16(2);  // 2 x 3 raw pixels, a 2 x 2 frame
  for (uint16_t v : {100, 200, 300, 400, 500, 600}) p.WriteUInt16(v);
  std::shared_ptr<DepthFrame> frame;
  uint64_t ts = 0;
  DepthDataDecompressor().Decompress(p.Take(), frame, ts);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Rows(), 2);
  EXPECT_EQ(frame->DataSize(), 8u);
  // Pixel (1,1) is index 1 * 2 + 1 = 3 in the frame, which is 400. Pixels are taken in sequence;
  // stepping by the raw row width of 3 would give 500.
  EXPECT_EQ(frame->GetValue(1, 1), 400);

  Payload shortRaw;
  // The raw area holds 1 x 2 pixels, or 4 bytes, while the 2 x 2 frame needs 8.
  shortRaw.U64(3).I16(1).I16(2).I16(2).I16(2).U32(0);
  EXPECT_THROW(DepthDataDecompressor().Decompress(shortRaw.Take(), frame, ts),
               std::invalid_argument);
  EXPECT_EQ(frame, nullptr);

  // 65535 shows that depth values use the full unsigned 16-bit range on both the way out and the
  // way back.
  DepthFrame original(2, 2, 0, 9, {1, 2, 65535, 4});
  DepthDataDecompressor().Decompress(CompressDepthFrame(original), frame, ts);
  EXPECT_EQ(frame->GetValue(2), 65535);
  EXPECT_EQ(ts, 9u);
}

TEST(HandDataDecompressor, ValHandsDecidesWhichRecordsFollow) {
  Payload p;
  p.U64(11).U8(2);
  // 0x11 unpacks to {1, 0, 1, 0}; the first and third fields announce the left and right hand, so
  // two records follow.
  p.U8(1).U8(0x11);
  PackedHand{1, 300, 65535, 0}.Write(p);
  PackedHand{0, 0, 32768, 65535}.Write(p);
  p.U8(2).U8(0x04);  // left pointer only: no record follows
  const Bytes bytes = p.Take();
  std::shared_ptr<HandTrackerData> data;
  uint64_t ts = 0;
  HandDataDecompressor().Decompress(bytes, data, ts);
  ASSERT_EQ(data->NumUsers(), 2);
  const auto first = data->GetUserHandsByID(1);
  // The checks below dereference both hands, so the test has to stop here if either is missing.
  ASSERT_TRUE(first->LeftHand() && first->RightHand());
  EXPECT_TRUE(first->LeftHand()->click);
  EXPECT_EQ(first->LeftHand()->pressure, 300);
  // x is 65535 / 65535 = 1, while xReal stays at 0.
  EXPECT_EQ(first->LeftHand()->x, 1.0f);
  EXPECT_EQ(first->LeftHand()->xReal, 0.0f);
  EXPECT_EQ(first->RightHand()->y, 1.0f);
  const auto second = data->GetUserHandsByID(2);
  EXPECT_FALSE(second->LeftHand());
  EXPECT_FALSE(second->RightHand());

  std::shared_ptr<HandTrackerData> back;
  // The round trip must keep absence too: a user without hands comes back without them and is not
  // dropped.
  HandDataDecompressor().Decompress(CompressHandTrackerData(*data), back, ts);
  EXPECT_EQ(*back->GetUserHandsByID(1)->LeftHand(), *first->LeftHand());
  EXPECT_FALSE(back->GetUserHandsByID(2)->RightHand());
}

TEST(GestureDataDecompressor, ReadsUserAndType) {
  Payload p;
  // After the timestamp comes the count 2, then the pairs (1, 5) and (3, 0) of user id and gesture
  // type. Type 0 is a valid gesture, not a sign of none.
  p.U64(12).U8(2).U8(1).U8(5).U8(3).U8(0);
  std::shared_ptr<GestureData> data;
  uint64_t ts = 0;
  GestureDataDecompressor().Decompress(p.Take(), data, ts);
  ASSERT_EQ(data->NumGestures(), 2);
  EXPECT_EQ(data->Gestures()[0], (Gesture{1, GestureType::GesturePush}));
  EXPECT_EQ(data->Gestures()[1], (Gesture{3, GestureType::GestureWaving}));
  std::shared_ptr<GestureData> back;
  GestureDataDecompressor().Decompress(CompressGestureData(*data), back, ts);
  EXPECT_EQ(back->Gestures(), data->Gestures());
}

TEST(IssuesDataDecompressor, EntryKindsZeroOneAndSeven) {
  Payload p;
  p.U64(13).U8(2).U8(0xAA).U8(0xBB);  // two skipped header bytes
  // The count is of entries, not users: user 4 appears twice. Entries differ in size, as kind 0
  // carries an extra byte of edges, so misjudging one kind would misread those after it.
  p.U8(5);
  p.U8(1).U8(0).U8(0x10);  // kind 0: frame border, top
  p.U8(2).U8(0).U8(0x00);  // kind 0 with no edge set: nothing
  p.U8(3).U8(1);           // kind 1: occlusion, two bytes
  p.U8(4).U8(7);           // kind 7: two bytes, nothing
  p.U8(4).U8(1);           // the next entry starts right after kind 7
  std::shared_ptr<issues::IssuesData> data;
  uint64_t ts = 0;
  IssuesDataDecompressor().Decompress(p.Take(), data, ts);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(ts, 13u);
  const auto border = data->GetUserIssue<issues::FrameBorderIssue>(1);
  ASSERT_TRUE(border);
  EXPECT_TRUE(border->Top());
  EXPECT_FALSE(border->Left());
  EXPECT_FALSE(border->Right());
  EXPECT_FALSE(data->GetUserIssue<issues::FrameBorderIssue>(2));
  EXPECT_TRUE(data->GetUserIssue<issues::OcclusionIssue>(3));
  EXPECT_FALSE(data->GetUserIssue<issues::FrameBorderIssue>(3));
  EXPECT_TRUE(data->GetUserIssue<issues::OcclusionIssue>(4));
  // User issues must not turn up as general ones.
  EXPECT_FALSE(data->GetIssue<issues::SensorIssue>());

  std::shared_ptr<issues::IssuesData> back;
  // The encoder takes the timestamp as a separate argument, so 14 must come back here and not the
  // 13 of the first payload.
  IssuesDataDecompressor().Decompress(CompressIssuesData(*data, 14), back, ts);
  EXPECT_EQ(ts, 14u);
  EXPECT_TRUE(back->GetUserIssue<issues::FrameBorderIssue>(1)->Top());
  EXPECT_TRUE(back->GetUserIssue<issues::OcclusionIssue>(4));
}

TEST(CompressedReader, GetFromByteArrayIgnoresATrailingRemainder) {
  Payload p;
  // Two lines of 4 bytes and one stray byte make 9 bytes; the result has two lines and the ninth
  // byte is dropped without an error.
  p.U32(CompressedLine{1, 2, 3, 4}.ToValue())
      .U32(CompressedLine{7, 511, 1023, 1023}.ToValue())
      .U8(1);
  const auto lines = CompressedReader::getFromByteArray(p.Bytes());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], (CompressedLine{7, 511, 1023, 1023}));
}

}  // namespace
}  // namespace velkora
