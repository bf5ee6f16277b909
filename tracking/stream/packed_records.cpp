/*
 * Fixes the byte layout of the packed records and turns rotation matrices into byte quaternions.
 * Fields are written one by one in stream order, without padding, so each Read must take the same
 * fields in the same order and widths as its Write.
 */
#include "tracking/stream/packed_records.h"

#include <algorithm>

namespace velkora {

void Quaternion::Write(BinaryWriter& w) const {
  w.WriteSByte(qx);
  w.WriteSByte(qy);
  w.WriteSByte(qz);
  w.WriteSByte(qw);
}

// 16 bytes: five 16-bit values, two single bytes and the four quaternion bytes.
void PackedJoint::Write(BinaryWriter& w) const {
  w.WriteInt16(rx);
  w.WriteInt16(ry);
  w.WriteInt16(rz);
  w.WriteInt16(px);
  w.WriteInt16(py);
  w.WriteByte(confidence);
  w.WriteByte(jt);
  qtr.Write(w);
}

// 14 bytes. If the payload ends inside the record, the failing read throws EndOfStreamError and
// the fields before it stay consumed.
PackedUser PackedUser::Read(BinaryReader& r) {
  PackedUser u;
  u.uid = r.ReadByte();
  u.rx = r.ReadInt16();
  u.ry = r.ReadInt16();
  u.rz = r.ReadInt16();
  u.px = r.ReadByte();
  u.py = r.ReadByte();
  u.top = r.ReadByte();
  u.bottom = r.ReadByte();
  u.left = r.ReadByte();
  u.right = r.ReadByte();
  u.occ = r.ReadByte();
  return u;
}

void PackedUser::Write(BinaryWriter& w) const {
  w.WriteByte(uid);
  w.WriteInt16(rx);
  w.WriteInt16(ry);
  w.WriteInt16(rz);
  w.WriteByte(px);
  w.WriteByte(py);
  w.WriteByte(top);
  w.WriteByte(bottom);
  w.WriteByte(left);
  w.WriteByte(right);
  w.WriteByte(occ);
}

PackedFloor PackedFloor::Read(BinaryReader& r) {
  PackedFloor f;
  f.x = r.ReadInt16();
  f.y = r.ReadInt16();
  f.z = r.ReadInt16();
  f.nx = r.ReadSByte();
  f.ny = r.ReadSByte();
  f.nz = r.ReadSByte();
  return f;
}

void PackedFloor::Write(BinaryWriter& w) const {
  w.WriteInt16(x);
  w.WriteInt16(y);
  w.WriteInt16(z);
  w.WriteSByte(nx);
  w.WriteSByte(ny);
  w.WriteSByte(nz);
}

PackedHand PackedHand::Read(BinaryReader& r) {
  PackedHand h;
  h.click = r.ReadByte();
  h.press = r.ReadUInt16();
  h.x = r.ReadUInt16();
  h.y = r.ReadUInt16();
  return h;
}

void PackedHand::Write(BinaryWriter& w) const {
  w.WriteByte(click);
  w.WriteUInt16(press);
  w.WriteUInt16(x);
  w.WriteUInt16(y);
}

// The matrix is row by row. In each branch s is four times the component taken as 0.25 * s, and
// the others come from sums or differences of mirrored entries divided by s.
Quaternion MatrixToQuaternion(const std::array<float, 9>& m) {
  // The usual branch on the largest diagonal term keeps the square root well away from 0.
  const double m00 = m[0], m01 = m[1], m02 = m[2];
  const double m10 = m[3], m11 = m[4], m12 = m[5];
  const double m20 = m[6], m21 = m[7], m22 = m[8];
  const double trace = m00 + m11 + m22;
  double x, y, z, w;
  // The identity has trace 3, so s is 4, w is 1 and the result is 0, 0, 0, 127.
  if (trace > 0) {
    const double s = std::sqrt(trace + 1.0) * 2;
    w = 0.25 * s;
    x = (m21 - m12) / s;
    y = (m02 - m20) / s;
    z = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(std::max(1e-12, 1.0 + m00 - m11 - m22)) * 2;
    w = (m21 - m12) / s;
    x = 0.25 * s;
    y = (m01 + m10) / s;
    z = (m02 + m20) / s;
  } else if (m11 > m22) {
    const double s = std::sqrt(std::max(1e-12, 1.0 + m11 - m00 - m22)) * 2;
    w = (m02 - m20) / s;
    x = (m01 + m10) / s;
    y = 0.25 * s;
    z = (m12 + m21) / s;
  } else {
    const double s = std::sqrt(std::max(1e-12, 1.0 + m22 - m00 - m11)) * 2;
    w = (m10 - m01) / s;
    x = (m02 + m20) / s;
    y = (m12 + m21) / s;
    z = 0.25 * s;
  }
  // Order x, y, z, w, as Quaternion::Write sends them.
  return {Quantise<int8_t>(x, 127), Quantise<int8_t>(y, 127), Quantise<int8_t>(z, 127),
          Quantise<int8_t>(w, 127)};
}

}  // namespace velkora
