#pragma once
// The little-endian reader and writer of stream payloads with the packed-record reads and
// writes in tracking values (joints, users, floor, hands) and the user-label map.

#include <cstdint>
#include <span>
#include <vector>

#include "tracking/model/model.h"
#include "tracking/stream/binary_io.h"
#include "tracking/stream/packed_records.h"

namespace velkora {

// The largest label or depth map a payload may declare (rows * cols); a larger one is an
// argument error, raised before the map is allocated. 2048 x 2048 is far beyond any sensor
// image.
inline constexpr int64_t kMaxFramePixels = 2048 * 2048;

// Checks rows and cols of a map declared by a payload: neither negative, and at most
// kMaxFramePixels pixels. Throws std::invalid_argument.
size_t CheckedPixelCount(int64_t rows, int64_t cols);

// A user ID as the byte the stream carries; outside 0..255 is an argument error.
uint8_t UserIdByte(int id);

class CompressedReader : public BinaryReader {
 public:
  using BinaryReader::BinaryReader;

  // Floor point (mm) and unit normal.
  void ReadPackedFloor(Vector3& point, Vector3& normal);
  Joint ReadPackedJoint();
  User ReadPackedUser();
  HandContent ReadPackedHand();
  ValHands ReadValHands() { return ValHands::FromByte(ReadByte()); }
  // The issue of one frame-border byte: present only if some edge is set.
  std::optional<issues::FrameBorderIssue> ReadPackedFrameBorderIssue();

  // The rest of the payload as a rows x cols map of labels (see getFromByteArray for the
  // lines). A run that ends beyond the map is an index error (std::out_of_range); a map of
  // more rows or columns than compressed lines address (512 x 1024) is an argument error.
  std::vector<uint16_t> ReadPackedLabelMap(int rows, int cols);

  // The lines of a label map: consecutive u32 values; a remainder of fewer than 4 bytes is
  // ignored.
  static std::vector<CompressedLine> getFromByteArray(std::span<const uint8_t> bytes);
};

// Decoding of one record in tracking values, shared by the reader and tests.
Joint UnpackJoint(const PackedJoint& p);
// The same straight into a joint slot (the skeleton decoder's hot path).
inline void UnpackJointInto(const PackedJoint& p, Joint& j) {
  j.type = static_cast<JointType>(p.jt);
  j.confidence = ConfidenceUnit(p.confidence);
  j.real = Vector3(p.rx, p.ry, p.rz);
  j.proj = Vector3(p.px / 8191.0f, p.py / 8191.0f, p.rz);
  j.orient.matrix = QuaternionOrientation(p.qtr);
}
User UnpackUser(const PackedUser& p);
HandContent UnpackHand(const PackedHand& p);

// The other way round: quantise tracking values into records.
PackedJoint PackJoint(const Joint& joint, uint8_t slot);
PackedUser PackUser(const User& user);
PackedFloor PackFloor(const Vector3& point, const Vector3& normal);
PackedHand PackHand(const HandContent& hand);

class CompressedWriter : public BinaryWriter {
 public:
  using BinaryWriter::BinaryWriter;

  void WritePackedFloor(const Vector3& point, const Vector3& normal) {
    PackFloor(point, normal).Write(*this);
  }
  void WritePackedJoint(const Joint& joint, uint8_t slot) { PackJoint(joint, slot).Write(*this); }
  void WritePackedUser(const User& user) { PackUser(user).Write(*this); }
  void WritePackedHand(const HandContent& hand) { PackHand(hand).Write(*this); }
  void WriteValHands(const ValHands& v) { WriteByte(v.ToByte()); }
  void WritePackedFrameBorderIssue(const issues::FrameBorderIssue& issue);

  // Writes the runs of non-zero labels of a rows x cols map as lines. Labels above 7, or a
  // map too wide (more than 1024 columns) or too tall (more than 512 rows) for the line's
  // fields, are argument errors.
  void WritePackedLabelMap(int rows, int cols, std::span<const uint16_t> labels);
};

}  // namespace velkora
