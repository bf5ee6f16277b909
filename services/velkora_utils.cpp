/*
 * Turns the tracking runtime's joints and frames into engine vectors, rotations, bones and
 * textures. Orientations are built from columns of the joint's matrix, while the joint tables are
 * filled on first use and only read afterwards. Each picture takes the same path: a byte array is
 * filled in the order its texture format expects and handed to MakeImage. The colour path keeps
 * its array between calls, so two colour conversions must not overlap. TryGetMirrored depends on
 * VelkoraManager's current depth sensor; the other conversions work from their arguments.
 */
#include "services/velkora_utils.h"

#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "platform/core/log.h"
#include "services/velkora_manager.h"

namespace cr {
namespace {

using velkora::JointType;

// Many-to-one: Torso and Waist both give Hips, so a bone can't be turned back into a single joint.
// The names are also offset between the two sides: the joint LeftShoulder drives LeftUpperArm,
// while LeftCollar drives the bone LeftShoulder.
const std::unordered_map<JointType, HumanoidBone>& BoneTable() {
  static const std::unordered_map<JointType, HumanoidBone> table = {
      {JointType::Head, HumanoidBone::Head},
      {JointType::Neck, HumanoidBone::Neck},
      {JointType::Torso, HumanoidBone::Hips},
      {JointType::Waist, HumanoidBone::Hips},
      {JointType::LeftCollar, HumanoidBone::LeftShoulder},
      {JointType::RightCollar, HumanoidBone::RightShoulder},
      {JointType::LeftShoulder, HumanoidBone::LeftUpperArm},
      {JointType::RightShoulder, HumanoidBone::RightUpperArm},
      {JointType::LeftElbow, HumanoidBone::LeftLowerArm},
      {JointType::RightElbow, HumanoidBone::RightLowerArm},
      {JointType::LeftWrist, HumanoidBone::LeftHand},
      {JointType::RightWrist, HumanoidBone::RightHand},
      {JointType::LeftHand, HumanoidBone::LeftMiddleProximal},
      {JointType::RightHand, HumanoidBone::RightMiddleProximal},
      {JointType::LeftFingertip, HumanoidBone::LeftMiddleDistal},
      {JointType::RightFingertip, HumanoidBone::RightMiddleDistal},
      {JointType::LeftHip, HumanoidBone::LeftUpperLeg},
      {JointType::RightHip, HumanoidBone::RightUpperLeg},
      {JointType::LeftKnee, HumanoidBone::LeftLowerLeg},
      {JointType::RightKnee, HumanoidBone::RightLowerLeg},
      {JointType::LeftAnkle, HumanoidBone::LeftFoot},
      {JointType::RightAnkle, HumanoidBone::RightFoot},
      {JointType::LeftFoot, HumanoidBone::LeftToes},
      {JointType::RightFoot, HumanoidBone::RightToes},
  };
  return table;
}

const std::unordered_map<JointType, JointType>& MirrorTable() {
  // Each pair is written once and entered in both directions, so a lookup works from either side
  // and mirroring twice gives the first joint back.
  static const std::unordered_map<JointType, JointType> table = [] {
    const std::pair<JointType, JointType> pairs[] = {
        {JointType::LeftShoulder, JointType::RightShoulder},
        {JointType::LeftElbow, JointType::RightElbow},
        {JointType::LeftWrist, JointType::RightWrist},
        {JointType::LeftFingertip, JointType::RightFingertip},
        {JointType::LeftHip, JointType::RightHip},
        {JointType::LeftKnee, JointType::RightKnee},
        {JointType::LeftAnkle, JointType::RightAnkle},
    };
    std::unordered_map<JointType, JointType> t;
    for (auto [a, b] : pairs) {
      t[a] = b;
      t[b] = a;
    }
    return t;
  }();
  return table;
}

// The nine matrix elements of a joint; a joint without a matrix reads as the identity.
std::array<float, 9> MatrixOf(const velkora::Joint& joint) {
  if (joint.orient.matrix) return *joint.orient.matrix;
  return {1, 0, 0, 0, 1, 0, 0, 0, 1};
}

// Made once and reused by the colour conversion while the frame size stays the same.
std::vector<uint8_t>& ColorDataArray() {
  static std::vector<uint8_t> buffer;
  return buffer;
}

// The format has to match the layout the caller wrote: three bytes per pixel for RGB24, four with
// alpha first for ARGB32.
TexturePtr MakeImage(int cols, int rows, TextureFormat format, std::span<const uint8_t> bytes) {
  auto texture = std::make_shared<Texture2D>(cols, rows, format, false);
  texture->LoadRawTextureData(bytes);
  texture->Apply();
  return texture;
}

}  // namespace

Vec3 VelkoraUtils::ToVector3(const velkora::Joint& joint) { return ToVector3(joint.real); }

Vec3 VelkoraUtils::ToVector3(const velkora::Vector3& v) { return Vec3(v.x, v.y, v.z); }

Quat VelkoraUtils::ToQuaternion(const velkora::Joint& joint) {
  const auto m = MatrixOf(joint);
  // The nine elements are read row by row, so column k sits at k, k+3 and k+6. The identity gives
  // forward (0,0,1) and up (0,1,0).
  return LookRotation(Vec3(m[2], m[5], m[8]), Vec3(m[1], m[4], m[7]));
}

Quat VelkoraUtils::ToQuaternionMirrored(const velkora::Joint& joint) {
  const auto m = MatrixOf(joint);
  const Vec3 up(-m[1], m[4], -m[7]);
  // These signs are the Z and Y columns of S*M*S with S = diag(1,-1,1). Flipping the axis on both
  // sides keeps a rotation a rotation, so forward and up stay perpendicular; changing one sign
  // alone would break that.
  const Vec3 forward(m[2], -m[5], m[8]);
  if (Magnitude(forward) < 0.01f) return Quat(1, 0, 0, 0);
  return LookRotation(forward, up);
}

std::optional<velkora::JointType> VelkoraUtils::MirrorPartner(velkora::JointType joint) {
  const auto& table = MirrorTable();
  auto it = table.find(joint);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

velkora::JointType VelkoraUtils::TryGetMirrored(velkora::JointType joint) {
  // Without a depth sensor the joint comes back unchanged.
  auto sensor = VelkoraManager::DepthSensor();
  if (sensor == nullptr || !sensor->IsMirror()) return joint;
  // A joint without a partner, such as Head, stays itself even while the sensor mirrors.
  return MirrorPartner(joint).value_or(joint);
}

HumanoidBone VelkoraUtils::ToHumanoidBone(velkora::JointType joint) {
  const auto& table = BoneTable();
  auto it = table.find(joint);
  if (it == table.end()) {
    throw std::out_of_range("No humanoid bone for joint " +
                            std::to_string(static_cast<int>(joint)));
  }
  return it->second;
}

// Indexed directly by user label. Label 0 never reaches the list, so the red entry goes unused
// there: label 1 is green, label 6 is grey, and label 7 is already out of range.
const std::vector<Color32>& VelkoraUtils::DefaultColors() {
  static const std::vector<Color32> colours = {
      {255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},     {255, 0, 255, 255},
      {255, 235, 4, 255}, {0, 255, 255, 255}, {127, 127, 127, 255},
  };
  return colours;
}

TexturePtr VelkoraUtils::ToImage(const velkora::ColorFrame& frame) {
  const size_t n = frame.DataSize();
  auto& buffer = ColorDataArray();
  if (buffer.empty() || buffer.size() != n) buffer.assign(n, 0);
  if (frame.Data() != nullptr) {
    std::memcpy(buffer.data(), frame.Data(), n);
  } else {
    // Written blue first, like the raw data, because the swap below runs for both branches.
    for (size_t i = 0; i < n / 3; ++i) {
      const velkora::Color3 c = frame.GetValue(static_cast<int>(i));
      buffer[3 * i] = c.blue;
      buffer[3 * i + 1] = c.green;
      buffer[3 * i + 2] = c.red;
    }
  }
  // The bound i + 2 < n keeps the swap inside the buffer when n is not a multiple of three: with n
  // = 7 it handles i = 0 and 3 and leaves the last byte alone.
  for (size_t i = 0; i + 2 < n; i += 3) std::swap(buffer[i], buffer[i + 2]);
  return MakeImage(frame.Cols(), frame.Rows(), TextureFormat::RGB24, buffer);
}

std::vector<uint8_t> VelkoraUtils::UserLabelBytes(const velkora::UserFrame& frame,
                                                  std::span<const Color32> colours) {
  if (colours.empty()) colours = DefaultColors();
  const size_t count = frame.PixelCount();
  std::vector<uint8_t> bytes(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const uint16_t label = frame.GetValue(static_cast<int>(i));
    Color32 c = kTransparentColor;
    if (label != 0) {
      // Checked by hand because indexing a span is not required to check its range.
      if (label >= colours.size()) {
        throw std::out_of_range("User label " + std::to_string(label) +
                                " has no colour in a list of " + std::to_string(colours.size()));
      }
      c = colours[label];
    }
    bytes[4 * i] = c.a;
    bytes[4 * i + 1] = c.r;
    bytes[4 * i + 2] = c.g;
    bytes[4 * i + 3] = c.b;
  }
  return bytes;
}

TexturePtr VelkoraUtils::ToImage(const velkora::UserFrame& frame,
                                 std::span<const Color32> colours) {
  std::vector<uint8_t> bytes;
  // One label without a colour costs the whole picture, so callers must be ready for null.
  try {
    bytes = UserLabelBytes(frame, colours);
  } catch (const std::out_of_range& e) {
    LogError(e.what());
    return nullptr;
  }
  return MakeImage(frame.Cols(), frame.Rows(), TextureFormat::ARGB32, bytes);
}

std::vector<uint8_t> VelkoraUtils::DepthGreyBytes(const velkora::DepthFrame& frame,
                                                  float contrast) {
  // DataSize counts bytes, and a depth value takes two.
  const size_t count = frame.DataSize() / 2;
  const int divisor = 256 - static_cast<int>(contrast * 255.0f);
  std::vector<uint8_t> bytes(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const int d = frame.GetValue(static_cast<int>(i));
    // Contrast 0 divides by 256 and contrast 0.5 by 256 - 127 = 129, so a depth of 1000 gives 3 or
    // 7. The low byte wraps instead of saturating: at contrast 1 the divisor is 1 and 1000 becomes
    // 232, so greys repeat in bands as depth grows. A contrast slightly above 1 can bring the
    // divisor to 0, which is drawn black instead of dividing by zero.
    const uint8_t grey = divisor == 0 ? 0 : static_cast<uint8_t>((d / divisor) & 0xFF);
    bytes[3 * i] = bytes[3 * i + 1] = bytes[3 * i + 2] = grey;
  }
  return bytes;
}

TexturePtr VelkoraUtils::ToImage(const velkora::DepthFrame& frame, float contrast) {
  return MakeImage(frame.Cols(), frame.Rows(), TextureFormat::RGB24,
                   DepthGreyBytes(frame, contrast));
}

}  // namespace cr
