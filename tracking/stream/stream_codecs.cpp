#include "tracking/stream/stream_codecs.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "tracking/stream/compressed_reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A default joint in every slot of joints whose bit in present is clear.
void DefaultJoints(Skeleton::JointArray& joints, uint32_t present) {
  constexpr uint32_t kAll = (uint32_t{1} << kJointTypeCount) - 1;
  for (uint32_t absent = ~present & kAll; absent != 0; absent &= absent - 1)
    ::new (static_cast<void*>(&joints[static_cast<size_t>(std::countr_zero(absent))])) Joint();
}

// The decoded joint's fields as they lie in memory, for the vector path below, which
// writes them by offset.
static_assert(offsetof(Joint, type) == 0 && offsetof(Joint, confidence) == 4 &&
                  offsetof(Joint, real) == 8 && offsetof(Joint, proj) == 20 &&
                  offsetof(Joint, orient) == 32 && sizeof(Vector3) == 12 && sizeof(JointType) == 4,
              "the joint layout the record decode writes");

// One record into its slot, with the arithmetic of UnpackJointInto: every field the joint
// is read by is set here (the quaternion form reads only the first four of the matrix
// storage), so the slot needs no construction before.
[[gnu::always_inline]] inline void DecodeJointRecord(const uint8_t* r, uint8_t slot, Joint& j) {
#if defined(__SSE2__)
  // The record's fields sign-extended four at a time and converted together, and the joint
  // written in three vector stores, since stores are what the decode spends its time on.
  // A vector division rounds each lane as the scalar division does, so the units keep the
  // bits of the scalar path: the projective ones (v / 8191, which ProjectiveUnit's product
  // equals) and the quaternion ones (v / 127); positions convert exactly.
  const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
  // Bytes 0-15: type, confidence, real x, real y (words rx ry of the record).
  const __m128 realXY = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16));
  const __m128 typeAndConfidence = _mm_unpacklo_ps(_mm_castsi128_ps(_mm_cvtsi32_si128(slot)),
                                                   _mm_load_ss(&detail::kConfidences[r[10]]));
  const __m128 head = _mm_movelh_ps(typeAndConfidence, realXY);
  // Bytes 16-31: real z, projective x, y, z (words rz px py rz), the depths divided by 1.
  const __m128i tailWords =
      _mm_shufflelo_epi16(_mm_shuffle_epi32(raw, _MM_SHUFFLE(3, 2, 2, 1)), _MM_SHUFFLE(0, 2, 1, 0));
  const __m128 tail =
      _mm_div_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(tailWords, tailWords), 16)),
                 _mm_setr_ps(1.0f, 8191.0f, 8191.0f, 1.0f));
  // Bytes 32-47: the quaternion qx qy qz qw (record bytes 12-15, each doubled into a word,
  // then the words into dwords).
  const __m128i qBytes = _mm_unpackhi_epi8(raw, raw);
  const __m128i q = _mm_srai_epi32(_mm_unpackhi_epi16(qBytes, qBytes), 24);
  alignas(16) float xyzw[4];
  _mm_store_ps(xyzw, _mm_div_ps(_mm_cvtepi32_ps(q), _mm_set1_ps(127.0f)));
  auto* out = reinterpret_cast<unsigned char*>(&j);
  _mm_storeu_ps(reinterpret_cast<float*>(out), head);
  _mm_storeu_ps(reinterpret_cast<float*>(out + offsetof(Joint, real.z)), tail);
  j.orient.matrix.SetQuaternion(xyzw);
#else
  const auto read16 = [r](int at) { return static_cast<int16_t>(r[at] | (r[at + 1] << 8)); };
  const int16_t rz = read16(4);
  j.type = static_cast<JointType>(slot);
  j.confidence = ConfidenceUnit(r[10]);
  j.real = Vector3(read16(0), read16(2), rz);
  j.proj = Vector3(ProjectiveUnit(read16(6)), ProjectiveUnit(read16(8)), rz);
  j.orient.matrix.SetQuaternion(
      QuaternionUnit(static_cast<int8_t>(r[12])), QuaternionUnit(static_cast<int8_t>(r[13])),
      QuaternionUnit(static_cast<int8_t>(r[14])), QuaternionUnit(static_cast<int8_t>(r[15])));
#endif
}

// The slots of the stream's joints in the order they are sent, and those it never sends.
constexpr std::array<JointType, kStreamJointCount> kStreamOrder = {
    JointType::Head,          JointType::Neck,       JointType::Torso,      JointType::Waist,
    JointType::LeftShoulder,  JointType::LeftElbow,  JointType::LeftWrist,  JointType::LeftHand,
    JointType::RightShoulder, JointType::RightElbow, JointType::RightWrist, JointType::RightHand,
    JointType::LeftHip,       JointType::LeftKnee,   JointType::LeftAnkle,  JointType::LeftFoot,
    JointType::RightHip,      JointType::RightKnee,  JointType::RightAnkle, JointType::RightFoot};
constexpr uint32_t kStreamOrderSlots = [] {
  uint32_t mask = 0;
  for (JointType t : kStreamOrder) mask |= uint32_t{1} << static_cast<int>(t);
  return mask;
}();

// Decodes count joint records from p into the slots of an Unfilled skeleton, in record order
// (a later record of a slot wins); the slots no record names get a default joint. Each slot
// is written once, whole, with no zero-fill before it. The orientation stays in its compact
// quaternion form; its matrix is built where it is read.
void DecodeJointRecords(const uint8_t* p, size_t count, Skeleton::JointArray& joints) {
  uint32_t present = 0;
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* r = p + k * PackedJoint::kSize;
    const uint8_t slot = r[11];
    if (slot >= joints.size()) [[unlikely]] {
      DefaultJoints(joints, present);
      ThrowJointSlot(slot);
    }
    DecodeJointRecord(r, slot, joints[slot]);
    present |= uint32_t{1} << slot;
  }
  DefaultJoints(joints, present);
}

// The same for the records of one user as every sender writes them (the slots of
// kStreamOrder, in that order), with each slot known at compile time; false, with some
// slots written, at the first record that names another slot.
template <size_t... K>
bool DecodeStreamOrderRecords(const uint8_t* p, Skeleton::JointArray& joints,
                              std::index_sequence<K...>) {
  const auto one = [&](const uint8_t* r, auto slot) {
    if (r[11] != slot()) return false;
    DecodeJointRecord(r, slot(), joints[slot()]);
    return true;
  };
  const bool all =
      (one(p + K * PackedJoint::kSize, [] { return static_cast<uint8_t>(kStreamOrder[K]); }) &&
       ...);
  if (all) DefaultJoints(joints, kStreamOrderSlots);
  return all;
}

// One user's records: the stream's own order by the fast path, any other by the general one
// (which rewrites whatever the fast path wrote before it stopped).
void DecodeUserRecords(const uint8_t* p, size_t count, Skeleton::JointArray& joints) {
  if (count == kStreamOrder.size() &&
      DecodeStreamOrderRecords(p, joints, std::make_index_sequence<kStreamJointCount>()))
    return;
  DecodeJointRecords(p, count, joints);
}

// Issue kinds on the wire.
constexpr uint8_t kFrameBorderIssue = 0;
constexpr uint8_t kOcclusionIssue = 1;

}  // namespace

const std::array<JointType, kStreamJointCount> kStreamJoints = kStreamOrder;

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
  // The users' skeletons share one block, each handed out as a pointer into it that keeps
  // the block alive; decoded in place, since a skeleton is large enough that copying shows.
  // Their slots start unfilled: the decode writes each one once.
  struct UnfilledSkeleton {
    UnfilledSkeleton() : skeleton(Skeleton::Unfilled{}) {}
    Skeleton skeleton;
  };
  const auto block = users > 0 ? std::make_shared<UnfilledSkeleton[]>(static_cast<size_t>(users))
                               : std::shared_ptr<UnfilledSkeleton[]>();
  // The handles first: taking a reference is a locked instruction, which waits for every
  // store before it, so none is taken behind the decode's many stores.
  for (int i = 0; i < users; ++i)
    skeletons.emplace_back(block, &block[static_cast<size_t>(i)].skeleton);
  for (const std::shared_ptr<Skeleton>& skeleton : skeletons) {
    skeleton->SetID(r.ReadByte());
    // The user's records are length-checked once; the loop reads them straight from the
    // bytes. A truncated last record fails after the whole ones before it, as a record by
    // record read does.
    const std::span<const uint8_t> records = r.ReadBytes(kStreamJointCount * PackedJoint::kSize);
    const size_t whole = records.size() / PackedJoint::kSize;
    DecodeUserRecords(records.data(), whole, skeleton->Joints());
    if (whole < static_cast<size_t>(kStreamJointCount)) throw EndOfStreamError();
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
