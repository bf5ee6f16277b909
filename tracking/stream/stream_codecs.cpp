#include "tracking/stream/stream_codecs.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tracking/stream/compressed_reader.h"

namespace velkora {

namespace {

uint8_t CountByte(size_t count, const char* what) {
  if (count > 255)
    throw std::invalid_argument(std::string("Too many ") + what +
                                " for one payload: " + std::to_string(count));
  return static_cast<uint8_t>(count);
}

int16_t SizeField(int value) {
  if (value < 0 || value > 32767) throw std::invalid_argument("Map size does not fit the payload");
  return static_cast<int16_t>(value);
}

[[noreturn, gnu::cold, gnu::noinline]] void ThrowJointSlot(size_t slot) {
  throw std::out_of_range("Joint slot " + std::to_string(slot) + " is outside the skeleton");
}

// Decodes count (at most kStreamJointCount) joint records from p into their slots, in record
// order (a later record of a slot wins). The arithmetic is that of UnpackJointInto, done a
// component at a time over all records so that it runs several records per instruction.
void DecodeJointRecords(const uint8_t* p, size_t count, Skeleton::JointArray& joints) {
  constexpr size_t kN = kStreamJointCount;
  alignas(16) float qx[kN]{}, qy[kN]{}, qz[kN]{}, qw[kN]{}, px[kN]{}, py[kN]{};
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* r = p + k * PackedJoint::kSize;
    if (r[11] >= joints.size()) [[unlikely]]
      ThrowJointSlot(r[11]);
    px[k] = static_cast<float>(static_cast<int16_t>(r[6] | (r[7] << 8)));
    py[k] = static_cast<float>(static_cast<int16_t>(r[8] | (r[9] << 8)));
    qx[k] = QuaternionUnit(static_cast<int8_t>(r[12]));
    qy[k] = QuaternionUnit(static_cast<int8_t>(r[13]));
    qz[k] = QuaternionUnit(static_cast<int8_t>(r[14]));
    qw[k] = QuaternionUnit(static_cast<int8_t>(r[15]));
  }
  // QuaternionToMatrix four records at a time, without its branch: an all-zero quaternion
  // selects the identity. Products and sums in single precision, the normalising reciprocal
  // and its products in double, as there.
  using F4 = float __attribute__((vector_size(16)));
  using I4 = int32_t __attribute__((vector_size(16)));
  using D4 = double __attribute__((vector_size(32)));
  static_assert(kN % 4 == 0);
  alignas(16) float m[9][kN];
  auto load = [](const float* v) {
    F4 out;
    std::memcpy(&out, v, sizeof out);
    return out;
  };
  for (size_t k = 0; k < kN; k += 4) {
    const F4 x = load(qx + k), y = load(qy + k), z = load(qz + k), w = load(qw + k);
    const F4 norm = x * x + y * y + z * z + w * w;
    const I4 none = norm == 0.0f;
    const F4 one = {1, 1, 1, 1};
    const F4 safe =
        std::bit_cast<F4>((none & std::bit_cast<I4>(one)) | (~none & std::bit_cast<I4>(norm)));
    const D4 s = 1.0 / __builtin_convertvector(safe, D4);
    auto put = [&](int e, F4 v, float identity) {
      const F4 scaled = __builtin_convertvector(__builtin_convertvector(v, D4) * s, F4);
      const F4 id = {identity, identity, identity, identity};
      const F4 out =
          std::bit_cast<F4>((none & std::bit_cast<I4>(id)) | (~none & std::bit_cast<I4>(scaled)));
      std::memcpy(&m[e][k], &out, sizeof out);
    };
    put(0, x * x - y * y - z * z + w * w, 1);
    put(1, 2 * (x * y - z * w), 0);
    put(2, 2 * (x * z + y * w), 0);
    put(3, 2 * (x * y + z * w), 0);
    put(4, -x * x + y * y - z * z + w * w, 1);
    put(5, 2 * (y * z - x * w), 0);
    put(6, 2 * (x * z - y * w), 0);
    put(7, 2 * (y * z + x * w), 0);
    put(8, -x * x - y * y + z * z + w * w, 1);
    const F4 projX = load(px + k) / 8191.0f, projY = load(py + k) / 8191.0f;
    std::memcpy(px + k, &projX, sizeof projX);
    std::memcpy(py + k, &projY, sizeof projY);
  }
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* r = p + k * PackedJoint::kSize;
    Joint& j = joints[r[11]];
    const auto rz = static_cast<float>(static_cast<int16_t>(r[4] | (r[5] << 8)));
    j.type = static_cast<JointType>(r[11]);
    j.confidence = ConfidenceUnit(r[10]);
    j.real = Vector3(static_cast<int16_t>(r[0] | (r[1] << 8)),
                     static_cast<int16_t>(r[2] | (r[3] << 8)), rz);
    j.proj = Vector3(px[k], py[k], rz);
    j.orient.matrix.emplace(std::array<float, 9>{m[0][k], m[1][k], m[2][k], m[3][k], m[4][k],
                                                 m[5][k], m[6][k], m[7][k], m[8][k]});
  }
}

// Issue kinds on the wire.
constexpr uint8_t kFrameBorderIssue = 0;
constexpr uint8_t kOcclusionIssue = 1;

}  // namespace

const std::array<JointType, kStreamJointCount> kStreamJoints = {
    JointType::Head,          JointType::Neck,       JointType::Torso,      JointType::Waist,
    JointType::LeftShoulder,  JointType::LeftElbow,  JointType::LeftWrist,  JointType::LeftHand,
    JointType::RightShoulder, JointType::RightElbow, JointType::RightWrist, JointType::RightHand,
    JointType::LeftHip,       JointType::LeftKnee,   JointType::LeftAnkle,  JointType::LeftFoot,
    JointType::RightHip,      JointType::RightKnee,  JointType::RightAnkle, JointType::RightFoot};

void SkeletonDataDecompressor::Decompress(std::span<const uint8_t> bytes,
                                          std::shared_ptr<SkeletonData>& data,
                                          uint64_t& timestamp) const {
  data = nullptr;
  timestamp = 0;
  if (bytes.empty()) return;
  CompressedReader r(bytes);
  r.ReadBytes(r.ReadByte());
  const uint64_t ts = r.ReadUInt64();
  const int users = r.ReadByte();
  SkeletonData::SkeletonList skeletons;
  skeletons.reserve(static_cast<size_t>(users));
  for (int i = 0; i < users; ++i) {
    // Decoded in place: a skeleton's joints are large enough that copying them shows.
    auto skeleton = std::make_shared<Skeleton>();
    skeleton->SetID(r.ReadByte());
    Skeleton::JointArray& joints = skeleton->Joints();
    // The user's records are length-checked once; the loop reads them straight from the
    // bytes. A truncated last record fails after the whole ones before it, as a record by
    // record read does.
    const std::span<const uint8_t> records = r.ReadBytes(kStreamJointCount * PackedJoint::kSize);
    const size_t whole = records.size() / PackedJoint::kSize;
    DecodeJointRecords(records.data(), whole, joints);
    if (whole < static_cast<size_t>(kStreamJointCount)) throw EndOfStreamError();
    skeletons.push_back(std::move(skeleton));
  }
  data = std::make_shared<SkeletonData>(std::move(skeletons), ts);
  timestamp = ts;
}

void DepthDataDecompressor::Decompress(std::span<const uint8_t> bytes,
                                       std::shared_ptr<DepthFrame>& data,
                                       uint64_t& timestamp) const {
  data = nullptr;
  timestamp = 0;
  if (bytes.empty()) return;
  CompressedReader r(bytes);
  const uint64_t ts = r.ReadUInt64();
  const int64_t a = r.ReadInt16();
  const int64_t b = r.ReadInt16();
  const int rows = r.ReadInt16();
  const int cols = r.ReadInt16();
  const std::span<const uint8_t> raw = r.ReadBytes(a * b * 2);
  const size_t pixels = CheckedPixelCount(rows, cols);
  if (raw.size() < pixels * 2)
    throw std::invalid_argument("Depth payload holds " + std::to_string(raw.size()) +
                                " bytes for a map of " + std::to_string(pixels * 2));
  std::vector<uint16_t> depth(pixels);
  if constexpr (std::endian::native == std::endian::little) {
    if (pixels > 0) std::memcpy(depth.data(), raw.data(), pixels * 2);  // the payload's own order
  } else {
    for (size_t i = 0; i < pixels; ++i)
      depth[i] = static_cast<uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  }
  data = std::make_shared<DepthFrame>(rows, cols, 0, ts, std::move(depth));
  timestamp = ts;
}

void SegmentationDataDecompressor::Decompress(std::span<const uint8_t> bytes,
                                              std::shared_ptr<UserFrame>& data,
                                              uint64_t& timestamp) const {
  data = nullptr;
  timestamp = 0;
  if (bytes.empty()) return;
  CompressedReader r(bytes);
  const uint64_t ts = r.ReadUInt64();
  Vector3 floor, normal;
  r.ReadPackedFloor(floor, normal);
  const int count = r.ReadByte();
  std::vector<User> users;
  users.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) users.push_back(r.ReadPackedUser());
  const int rows = r.ReadInt16();
  const int cols = r.ReadInt16();
  std::vector<uint16_t> labels = r.ReadPackedLabelMap(rows, cols);
  auto frame = std::make_shared<UserFrame>(rows, cols, 0, ts, std::move(labels));
  frame->SetUsers(std::move(users));
  frame->SetFloor(floor, normal);
  data = std::move(frame);
  timestamp = ts;
}

void HandDataDecompressor::Decompress(std::span<const uint8_t> bytes,
                                      std::shared_ptr<HandTrackerData>& data,
                                      uint64_t& timestamp) const {
  data = nullptr;
  timestamp = 0;
  if (bytes.empty()) return;
  CompressedReader r(bytes);
  const uint64_t ts = r.ReadUInt64();
  const int count = r.ReadByte();
  HandTrackerData::HandsList hands;
  hands.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int id = r.ReadByte();
    const ValHands which = r.ReadValHands();
    std::optional<HandContent> left, right;
    if (which.left != 0) left = r.ReadPackedHand();
    if (which.right != 0) right = r.ReadPackedHand();
    hands.push_back(std::make_shared<UserHands>(id, left, right));
  }
  data = std::make_shared<HandTrackerData>(std::move(hands), ts);
  timestamp = ts;
}

void GestureDataDecompressor::Decompress(std::span<const uint8_t> bytes,
                                         std::shared_ptr<GestureData>& data,
                                         uint64_t& timestamp) const {
  data = nullptr;
  timestamp = 0;
  if (bytes.empty()) return;
  CompressedReader r(bytes);
  const uint64_t ts = r.ReadUInt64();
  const int count = r.ReadByte();
  std::vector<Gesture> gestures;
  gestures.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Gesture g;
    g.userID = r.ReadByte();
    g.type = static_cast<GestureType>(r.ReadByte());
    gestures.push_back(g);
  }
  data = std::make_shared<GestureData>(std::move(gestures), ts);
  timestamp = ts;
}

void IssuesDataDecompressor::Decompress(std::span<const uint8_t> bytes,
                                        std::shared_ptr<issues::IssuesData>& data,
                                        uint64_t& timestamp) const {
  data = nullptr;
  timestamp = 0;
  if (bytes.empty()) return;
  CompressedReader r(bytes);
  const uint64_t ts = r.ReadUInt64();
  r.ReadBytes(r.ReadByte());
  const int count = r.ReadByte();
  auto issuesData = std::make_shared<issues::IssuesData>();
  for (int i = 0; i < count; ++i) {
    const int id = r.ReadByte();
    const uint8_t kind = r.ReadByte();
    if (kind == kFrameBorderIssue) {
      if (auto issue = r.ReadPackedFrameBorderIssue()) issuesData->AddUserIssue(id, *issue);
    } else if (kind == kOcclusionIssue) {
      issuesData->AddUserIssue(id, issues::OcclusionIssue());
    }
  }
  data = std::move(issuesData);
  timestamp = ts;
}

std::vector<uint8_t> CompressSkeletonData(const SkeletonData& data,
                                          std::span<const uint8_t> header) {
  const auto& skeletons = data.Skeletons();
  CompressedWriter w(1 + header.size() + 9 +
                     skeletons.size() * (1 + kStreamJointCount * PackedJoint::kSize));
  w.WriteByte(CountByte(header.size(), "header bytes"));
  w.WriteBytes(header);
  w.WriteUInt64(data.Timestamp());
  w.WriteByte(CountByte(skeletons.size(), "skeletons"));
  for (const auto& skeleton : skeletons) {
    if (!skeleton) throw std::invalid_argument("Missing skeleton");
    w.WriteByte(UserIdByte(skeleton->ID()));
    for (JointType type : kStreamJoints) {
      const auto slot = static_cast<uint8_t>(type);
      w.WritePackedJoint(skeleton->Joints()[slot], slot);
    }
  }
  return w.Take();
}

std::vector<uint8_t> CompressDepthFrame(const DepthFrame& frame) {
  const int16_t rows = SizeField(frame.Rows());
  const int16_t cols = SizeField(frame.Cols());
  const size_t pixels = frame.PixelCount();
  if (pixels > 0 && frame.Data() == nullptr)
    throw std::invalid_argument("Depth frame has no pixels");
  CompressedWriter w(16 + pixels * 2);
  w.WriteUInt64(frame.Timestamp());
  w.WriteInt16(rows);
  w.WriteInt16(cols);
  w.WriteInt16(rows);
  w.WriteInt16(cols);
  for (size_t i = 0; i < pixels; ++i) w.WriteUInt16(frame.Data()[i]);
  return w.Take();
}

std::vector<uint8_t> CompressUserFrame(const UserFrame& frame) {
  const int16_t rows = SizeField(frame.Rows());
  const int16_t cols = SizeField(frame.Cols());
  const size_t pixels = frame.PixelCount();
  if (pixels > 0 && frame.Data() == nullptr)
    throw std::invalid_argument("User frame has no pixels");
  CompressedWriter w;
  w.WriteUInt64(frame.Timestamp());
  w.WritePackedFloor(frame.Floor(), frame.FloorNormal());
  w.WriteByte(CountByte(frame.Users().size(), "users"));
  for (const User& u : frame.Users()) w.WritePackedUser(u);
  w.WriteInt16(rows);
  w.WriteInt16(cols);
  w.WritePackedLabelMap(rows, cols, std::span<const uint16_t>(frame.Data(), pixels));
  return w.Take();
}

std::vector<uint8_t> CompressHandTrackerData(const HandTrackerData& data) {
  CompressedWriter w;
  w.WriteUInt64(data.Timestamp());
  w.WriteByte(CountByte(data.UsersHands().size(), "users"));
  for (const auto& hands : data.UsersHands()) {
    if (!hands) throw std::invalid_argument("Missing user hands");
    w.WriteByte(UserIdByte(hands->UserId()));
    ValHands which;
    which.left = hands->LeftHand() ? 1 : 0;
    which.right = hands->RightHand() ? 1 : 0;
    w.WriteValHands(which);
    if (hands->LeftHand()) w.WritePackedHand(*hands->LeftHand());
    if (hands->RightHand()) w.WritePackedHand(*hands->RightHand());
  }
  return w.Take();
}

std::vector<uint8_t> CompressGestureData(const GestureData& data) {
  CompressedWriter w;
  w.WriteUInt64(data.Timestamp());
  w.WriteByte(CountByte(data.Gestures().size(), "gestures"));
  for (const Gesture& g : data.Gestures()) {
    w.WriteByte(UserIdByte(g.userID));
    const auto type = static_cast<int32_t>(g.type);
    if (type < 0 || type > 255) throw std::invalid_argument("Gesture type does not fit a byte");
    w.WriteByte(static_cast<uint8_t>(type));
  }
  return w.Take();
}

std::vector<uint8_t> CompressIssuesData(const issues::IssuesData& data, uint64_t timestamp,
                                        std::span<const uint8_t> header) {
  CompressedWriter w;
  w.WriteUInt64(timestamp);
  w.WriteByte(CountByte(header.size(), "header bytes"));
  w.WriteBytes(header);
  size_t entries = 0;
  for (const auto& [id, list] : data.UserIssues()) entries += list.size();
  w.WriteByte(CountByte(entries, "issue entries"));
  for (const auto& [id, list] : data.UserIssues()) {
    for (const auto& issue : list) {
      w.WriteByte(UserIdByte(id));
      if (const auto* border = std::get_if<issues::FrameBorderIssue>(&issue)) {
        w.WriteByte(kFrameBorderIssue);
        w.WritePackedFrameBorderIssue(*border);
      } else {
        w.WriteByte(kOcclusionIssue);
      }
    }
  }
  return w.Take();
}

}  // namespace velkora
