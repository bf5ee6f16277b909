#pragma once
// The packed records of the tracking stream, field by field as they lie in a payload
// (little-endian, no padding), with the scaling that turns them into tracking values and
// back.
//
// Decoding divides in single precision unless noted. Encoding quantises the other way:
// value times scale, truncated toward zero into the field's type; values beyond the field's
// range saturate at its ends and NaN becomes 0, so no input makes the conversion undefined.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "tracking/model/types.h"
#include "tracking/stream/binary_io.h"

namespace velkora {

// Joint orientation, components in units of 1/127.
struct Quaternion {
  static constexpr size_t kSize = 4;
  int8_t qx = 0, qy = 0, qz = 0, qw = 0;

  static Quaternion Read(BinaryReader& r);
  void Write(BinaryWriter& w) const;
  bool operator==(const Quaternion&) const = default;
};

struct PackedJoint {
  static constexpr size_t kSize = 16;
  int16_t rx = 0, ry = 0, rz = 0;  // real position, mm
  int16_t px = 0, py = 0;          // projective position, units of 1/8191
  uint8_t confidence = 0;          // units of 1/255
  uint8_t jt = 0;                  // joint type, the joint's slot
  Quaternion qtr;

  static PackedJoint Read(BinaryReader& r);
  void Write(BinaryWriter& w) const;
  bool operator==(const PackedJoint&) const = default;
};

// The reads of the records on the skeleton decoder's hot path are inline.
inline Quaternion Quaternion::Read(BinaryReader& r) {
  Quaternion q;
  q.qx = r.ReadSByte();
  q.qy = r.ReadSByte();
  q.qz = r.ReadSByte();
  q.qw = r.ReadSByte();
  return q;
}

inline PackedJoint PackedJoint::Read(BinaryReader& r) {
  PackedJoint j;
  j.rx = r.ReadInt16();
  j.ry = r.ReadInt16();
  j.rz = r.ReadInt16();
  j.px = r.ReadInt16();
  j.py = r.ReadInt16();
  j.confidence = r.ReadByte();
  j.jt = r.ReadByte();
  j.qtr = Quaternion::Read(r);
  return j;
}

struct PackedUser {
  static constexpr size_t kSize = 14;
  uint8_t uid = 0;
  int16_t rx = 0, ry = 0, rz = 0;                    // real position, mm
  uint8_t px = 0, py = 0;                            // projective position, units of 1/255
  uint8_t top = 0, bottom = 0, left = 0, right = 0;  // box edges, units of 1/255
  uint8_t occ = 0;                                   // occlusion, units of 1/255

  static PackedUser Read(BinaryReader& r);
  void Write(BinaryWriter& w) const;
  bool operator==(const PackedUser&) const = default;
};

struct PackedFloor {
  static constexpr size_t kSize = 9;
  int16_t x = 0, y = 0, z = 0;    // a point of the floor plane, mm
  int8_t nx = 0, ny = 0, nz = 0;  // its normal, units of 1/127

  static PackedFloor Read(BinaryReader& r);
  void Write(BinaryWriter& w) const;
  bool operator==(const PackedFloor&) const = default;
};

struct PackedHand {
  static constexpr size_t kSize = 7;
  uint8_t click = 0;
  uint16_t press = 0;
  uint16_t x = 0, y = 0;  // units of 1/65535

  static PackedHand Read(BinaryReader& r);
  void Write(BinaryWriter& w) const;
  bool operator==(const PackedHand&) const = default;
};

// Which hands of a user follow: two bits each.
struct ValHands {
  uint8_t left = 0, leftPointer = 0, right = 0, rightPointer = 0;

  static ValHands FromByte(uint8_t b) {
    return {static_cast<uint8_t>(b & 3), static_cast<uint8_t>((b >> 2) & 3),
            static_cast<uint8_t>((b >> 4) & 3), static_cast<uint8_t>((b >> 6) & 3)};
  }
  uint8_t ToByte() const {
    return static_cast<uint8_t>((left & 3) | ((leftPointer & 3) << 2) | ((right & 3) << 4) |
                                ((rightPointer & 3) << 6));
  }
  bool operator==(const ValHands&) const = default;
};

// Which frame edges a user touches: two bits each.
struct PackedFrameBorderIssue {
  uint8_t left = 0, right = 0, top = 0;

  static PackedFrameBorderIssue FromByte(uint8_t b) {
    return {static_cast<uint8_t>(b & 3), static_cast<uint8_t>((b >> 2) & 3),
            static_cast<uint8_t>((b >> 4) & 3)};
  }
  uint8_t ToByte() const {
    return static_cast<uint8_t>((left & 3) | ((right & 3) << 2) | ((top & 3) << 4));
  }
  bool Any() const { return left != 0 || right != 0 || top != 0; }
  bool operator==(const PackedFrameBorderIssue&) const = default;
};

// One run of a user-label map: `length` pixels from (x, y) on get `label`.
struct CompressedLine {
  static constexpr size_t kSize = 4;
  static constexpr uint32_t kMaxLabel = (1u << 3) - 1;
  static constexpr uint32_t kMaxY = (1u << 9) - 1;
  static constexpr uint32_t kMaxX = (1u << 10) - 1;
  static constexpr uint32_t kMaxLength = (1u << 10) - 1;

  uint32_t label = 0;   // bits 0-2
  uint32_t y = 0;       // bits 3-11
  uint32_t x = 0;       // bits 12-21
  uint32_t length = 0;  // bits 22-31

  static CompressedLine FromValue(uint32_t v) {
    return {v & kMaxLabel, (v >> 3) & kMaxY, (v >> 12) & kMaxX, (v >> 22) & kMaxLength};
  }
  uint32_t ToValue() const {
    return (label & kMaxLabel) | ((y & kMaxY) << 3) | ((x & kMaxX) << 12) |
           ((length & kMaxLength) << 22);
  }
  bool operator==(const CompressedLine&) const = default;
};

// The decoding divisions of the byte-sized fields, computed once at compile time: the same
// values as dividing at run time, without a division per field (the decoders' hot path).
namespace detail {
inline constexpr std::array<float, 256> kQuaternionUnits = [] {
  std::array<float, 256> t{};
  for (int i = 0; i < 256; ++i)
    t[static_cast<size_t>(i)] = static_cast<float>(static_cast<int8_t>(i)) / 127.0f;
  return t;
}();
inline constexpr std::array<float, 256> kConfidences = [] {
  std::array<float, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<float>(i / 255.0);
  return t;
}();
}  // namespace detail

// v / 127 in single precision.
inline float QuaternionUnit(int8_t v) { return detail::kQuaternionUnits[static_cast<uint8_t>(v)]; }
// A projective coordinate, v / 8191 as a float. The product with the double reciprocal gives
// the very bits of the float division for every 16-bit v (checked for all of them by a
// test), without the division's latency.
inline float ProjectiveUnit(int16_t v) { return static_cast<float>(v * (1.0 / 8191.0)); }
// confidence / 255 computed in double precision, as a float.
inline float ConfidenceUnit(uint8_t v) { return detail::kConfidences[v]; }

// Row-major 3x3 rotation from a quantised quaternion (see QuaternionMatrix); an all-zero
// quaternion gives the identity.
inline std::array<float, 9> QuaternionToMatrix(const Quaternion& q) {
  return QuaternionMatrix(QuaternionUnit(q.qx), QuaternionUnit(q.qy), QuaternionUnit(q.qz),
                          QuaternionUnit(q.qw));
}
// The same rotation in the compact form a joint keeps, its matrix built where it is read.
inline OrientationMatrix QuaternionOrientation(const Quaternion& q) {
  return OrientationMatrix::FromQuaternion(QuaternionUnit(q.qx), QuaternionUnit(q.qy),
                                           QuaternionUnit(q.qz), QuaternionUnit(q.qw));
}

// The quantised quaternion of a row-major rotation matrix (the inverse of the above, up to
// quantisation).
Quaternion MatrixToQuaternion(const std::array<float, 9>& m);

// value * scale truncated toward zero into T, saturating at T's range; NaN gives 0.
template <class T>
T Quantise(double value, double scale) {
  static_assert(std::is_integral_v<T>);
  const double v = value * scale;
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

}  // namespace velkora
