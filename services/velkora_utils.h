#pragma once
// Conversions from the tracking runtime's types to scene math: joint positions, joint
// orientations (plain and mirrored), left/right mirroring, the joint-to-bone table and the
// three frame-to-picture conversions.

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/engine/math.h"
#include "platform/render/color.h"
#include "platform/render/texture.h"
#include "services/humanoid_bone.h"
#include "tracking/model/model.h"

namespace cr {

class VelkoraUtils {
 public:
  // The joint's real position, unscaled (millimetres as the runtime delivers them).
  static Vec3 ToVector3(const velkora::Joint& joint);
  static Vec3 ToVector3(const velkora::Vector3& v);

  // The look rotation of the joint's Z column (forward) and Y column (up). A joint without
  // a matrix reads as the identity matrix.
  static Quat ToQuaternion(const velkora::Joint& joint);
  // The same for a mirrored view; a forward shorter than 0.01 gives the identity.
  static Quat ToQuaternionMirrored(const velkora::Joint& joint);

  // The mirror partner of the joint while the depth sensor mirrors, else the joint itself.
  // Without a depth sensor (before the tracking manager initialised it, or after a
  // release) the joint comes back unchanged.
  static velkora::JointType TryGetMirrored(velkora::JointType joint);
  // The partner from the mirror table whatever the sensor does (nullopt if none).
  static std::optional<velkora::JointType> MirrorPartner(velkora::JointType joint);

  // Throws std::out_of_range for a joint without a bone (None).
  static HumanoidBone ToHumanoidBone(velkora::JointType joint);

  // A 24-bit RGB picture of the colour frame (the frame's blue-green-red bytes swapped).
  // Reuses one byte buffer between calls while the frame size stays the same.
  static TexturePtr ToImage(const velkora::ColorFrame& frame);
  // A 32-bit alpha-first picture of the user labels: label 0 is transparent, label L takes
  // colours[L] (the default list when colours is empty). A label beyond the list is logged
  // and gives no picture.
  static TexturePtr ToImage(const velkora::UserFrame& frame, std::span<const Color32> colours);
  // A 24-bit grey picture of the depth: grey = low byte of d / (256 - trunc(contrast*255)).
  static TexturePtr ToImage(const velkora::DepthFrame& frame, float contrast);

  // The pixel bytes of the last conversions, in the order they were written (tests and
  // the sensor display read them without going through a texture).
  static std::vector<uint8_t> UserLabelBytes(const velkora::UserFrame& frame,
                                             std::span<const Color32> colours);
  static std::vector<uint8_t> DepthGreyBytes(const velkora::DepthFrame& frame, float contrast);

  static const std::vector<Color32>& DefaultColors();
  static constexpr Color32 kTransparentColor{0, 0, 0, 0};
};

}  // namespace cr
