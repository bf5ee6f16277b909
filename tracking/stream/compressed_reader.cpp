/*
 * Converts between the stream's integer records and tracking values, and run-length codes the
 * user-label map. Each unpack step divides by the scale its pack step used, so both sides must
 * change together. Positions in space travel unscaled as 16-bit integers, while projected
 * positions and ratios are scaled fractions. The map writer leaves out label 0, and the reader
 * restores it by starting from a zeroed map.
 */
#include "tracking/stream/compressed_reader.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace velkora {

// Throws instead of wrapping: a plain cast would turn ID 256 into 0 and mix up two users.
uint8_t UserIdByte(int id) {
  if (id < 0 || id > 255)
    throw std::invalid_argument("User ID " + std::to_string(id) + " does not fit a byte");
  return static_cast<uint8_t>(id);
}

// A row or column count of zero is allowed and gives 0. 2048 x 2048 just passes; 2048 x 2049 is
// refused.
size_t CheckedPixelCount(int64_t rows, int64_t cols) {
  if (rows < 0 || cols < 0)
    throw std::invalid_argument("Map size " + std::to_string(rows) + " x " + std::to_string(cols) +
                                " is negative");
  if (rows * cols > kMaxFramePixels)
    throw std::invalid_argument("Map size " + std::to_string(rows) + " x " + std::to_string(cols) +
                                " is too large");
  return static_cast<size_t>(rows * cols);
}

Joint UnpackJoint(const PackedJoint& p) {
  Joint j;
  UnpackJointInto(p, j);
  return j;
}

User UnpackUser(const PackedUser& p) {
  User u;
  u.id = p.uid;
  u.real = Vector3(p.rx, p.ry, p.rz);
  // The record has no projected depth of its own, so the real z is used again. A px of 51 gives 51
  // / 255 = 0.2.
  u.proj = Vector3(p.px / 255.0f, p.py / 255.0f, p.rz);
  u.box = BoundingBox(p.top / 255.0f, p.bottom / 255.0f, p.left / 255.0f, p.right / 255.0f);
  u.occlusion = p.occ / 255.0f;
  return u;
}

// Pressure is taken over as a whole number, while x and y are fractions of 65535, so 65535 means
// 1.0.
HandContent UnpackHand(const PackedHand& p) {
  HandContent h;
  h.click = p.click != 0;
  h.pressure = p.press;
  h.x = p.x / 65535.0f;
  h.y = p.y / 65535.0f;
  return h;
}

// The record's joint type comes from slot, not from joint.type, and UnpackJointInto casts it back
// to a JointType. The scale 8191 maps a projection of 1.0 to 8191, which leaves room in 16 bits
// for values up to about 4 either way. The projected z is not sent.
PackedJoint PackJoint(const Joint& joint, uint8_t slot) {
  PackedJoint p;
  p.rx = Quantise<int16_t>(joint.real.x, 1);
  p.ry = Quantise<int16_t>(joint.real.y, 1);
  p.rz = Quantise<int16_t>(joint.real.z, 1);
  p.px = Quantise<int16_t>(joint.proj.x, 8191);
  p.py = Quantise<int16_t>(joint.proj.y, 8191);
  p.confidence = Quantise<uint8_t>(joint.confidence, 255);
  p.jt = slot;
  // Without a matrix the record keeps its default quaternion.
  if (joint.orient.matrix) p.qtr = MatrixToQuaternion(*joint.orient.matrix);
  return p;
}

PackedUser PackUser(const User& user) {
  PackedUser p;
  p.uid = UserIdByte(user.id);
  p.rx = Quantise<int16_t>(user.real.x, 1);
  p.ry = Quantise<int16_t>(user.real.y, 1);
  p.rz = Quantise<int16_t>(user.real.z, 1);
  p.px = Quantise<uint8_t>(user.proj.x, 255);
  p.py = Quantise<uint8_t>(user.proj.y, 255);
  p.top = Quantise<uint8_t>(user.box.top, 255);
  p.bottom = Quantise<uint8_t>(user.box.bottom, 255);
  p.left = Quantise<uint8_t>(user.box.left, 255);
  p.right = Quantise<uint8_t>(user.box.right, 255);
  p.occ = Quantise<uint8_t>(user.occlusion, 255);
  return p;
}

PackedFloor PackFloor(const Vector3& point, const Vector3& normal) {
  return {Quantise<int16_t>(point.x, 1),   Quantise<int16_t>(point.y, 1),
          Quantise<int16_t>(point.z, 1),   Quantise<int8_t>(normal.x, 127),
          Quantise<int8_t>(normal.y, 127), Quantise<int8_t>(normal.z, 127)};
}

PackedHand PackHand(const HandContent& hand) {
  return {static_cast<uint8_t>(hand.click ? 1 : 0), Quantise<uint16_t>(hand.pressure, 1),
          Quantise<uint16_t>(hand.x, 65535), Quantise<uint16_t>(hand.y, 65535)};
}

void CompressedReader::ReadPackedFloor(Vector3& point, Vector3& normal) {
  const PackedFloor f = PackedFloor::Read(*this);
  point = Vector3(f.x, f.y, f.z);
  // Undoes the scale of PackFloor: a stored 127 is 1.0 and -127 is -1.0.
  normal = Vector3(f.nx / 127.0f, f.ny / 127.0f, f.nz / 127.0f);
}

Joint CompressedReader::ReadPackedJoint() { return UnpackJoint(PackedJoint::Read(*this)); }
User CompressedReader::ReadPackedUser() { return UnpackUser(PackedUser::Read(*this)); }
HandContent CompressedReader::ReadPackedHand() { return UnpackHand(PackedHand::Read(*this)); }

std::optional<issues::FrameBorderIssue> CompressedReader::ReadPackedFrameBorderIssue() {
  // The byte is consumed even when no edge is set, so the next read starts at the right place.
  const auto b = PackedFrameBorderIssue::FromByte(ReadByte());
  if (!b.Any()) return std::nullopt;
  return issues::FrameBorderIssue(b.left != 0, b.right != 0, b.top != 0);
}

std::vector<uint16_t> CompressedReader::ReadPackedLabelMap(int rows, int cols) {
  const size_t size = CheckedPixelCount(rows, cols);
  // Compressed lines address at most 512 rows of 1024 columns; a larger map could never be
  // filled by its own payload, so it is refused before anything is allocated.
  if (size > 0 && (cols > static_cast<int>(CompressedLine::kMaxX) + 1 ||
                   rows > static_cast<int>(CompressedLine::kMaxY) + 1))
    throw std::invalid_argument("Map size " + std::to_string(rows) + " x " + std::to_string(cols) +
                                " is beyond what compressed lines address");
  // Pixels that no line covers keep label 0.
  std::vector<uint16_t> labels(size, 0);
  // Takes everything left in the payload, so nothing can be read after the map.
  const std::span<const uint8_t> bytes = ReadToEnd();
  // The division drops an incomplete last line: 10 bytes hold two lines and 2 ignored bytes.
  const size_t count = bytes.size() / CompressedLine::kSize;
  const uint8_t* p = bytes.data();
  for (size_t i = 0; i < count; ++i, p += CompressedLine::kSize) {
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    const CompressedLine line = CompressedLine::FromValue(v);
    // Runs are placed by linear index and may continue into the next row. With 320 columns, y 2, x
    // 10 and length 5 give start 650 and end 655. Only the end of the whole map is a limit, and it
    // is checked before the fill writes anything.
    const size_t start = static_cast<size_t>(line.y) * static_cast<size_t>(cols) + line.x;
    const size_t end = start + line.length;
    if (end > size)
      throw std::out_of_range("Label run (x " + std::to_string(line.x) + ", y " +
                              std::to_string(line.y) + ", length " + std::to_string(line.length) +
                              ") ends beyond the map");
    std::fill(labels.begin() + static_cast<ptrdiff_t>(start),
              labels.begin() + static_cast<ptrdiff_t>(end), static_cast<uint16_t>(line.label));
  }
  return labels;
}

std::vector<CompressedLine> CompressedReader::getFromByteArray(std::span<const uint8_t> bytes) {
  std::vector<CompressedLine> lines;
  lines.reserve(bytes.size() / CompressedLine::kSize);
  BinaryReader r(bytes);
  while (r.Remaining() >= CompressedLine::kSize)
    lines.push_back(CompressedLine::FromValue(r.ReadUInt32()));
  return lines;
}

void CompressedWriter::WritePackedFrameBorderIssue(const issues::FrameBorderIssue& issue) {
  WriteByte(PackedFrameBorderIssue{static_cast<uint8_t>(issue.Left()),
                                   static_cast<uint8_t>(issue.Right()),
                                   static_cast<uint8_t>(issue.Top())}
                .ToByte());
}

void CompressedWriter::WritePackedLabelMap(int rows, int cols, std::span<const uint16_t> labels) {
  const size_t size = CheckedPixelCount(rows, cols);
  if (labels.size() != size) throw std::invalid_argument("Label map does not match its size");
  // An empty map is valid and produces no bytes; it returns before the limits on columns and rows
  // apply.
  if (size == 0) return;
  if (cols > static_cast<int>(CompressedLine::kMaxX) + 1 ||
      rows > static_cast<int>(CompressedLine::kMaxY) + 1)
    throw std::invalid_argument("Label map too large for compressed lines");
  size_t i = 0;
  while (i < size) {
    const uint16_t label = labels[i];
    if (label == 0) {
      ++i;
      continue;
    }
    // Labels are checked as their runs are reached, so lines of earlier runs may already be in the
    // writer when this throws.
    if (label > CompressedLine::kMaxLabel)
      throw std::invalid_argument("Label " + std::to_string(label) +
                                  " does not fit a compressed line");
    // A run ends at a different label, at the map's end or at the length limit, but not at a row's
    // end. A longer stretch is split, as the next pass starts at end.
    size_t end = i + 1;
    while (end < size && labels[end] == label && end - i < CompressedLine::kMaxLength) ++end;
    CompressedLine line;
    line.label = label;
    // The reader inverts this split. With 4 columns, a run over indexes 6 to 8 becomes y 1, x 2,
    // length 3, which is read back as start 6 and end 9.
    line.y = static_cast<uint32_t>(i / static_cast<size_t>(cols));
    line.x = static_cast<uint32_t>(i % static_cast<size_t>(cols));
    line.length = static_cast<uint32_t>(end - i);
    WriteUInt32(line.ToValue());
    i = end;
  }
}

}  // namespace velkora
