#pragma once
// The bones of a humanoid character rig that the tracked joints map onto.

namespace cr {

enum class HumanoidBone {
  Hips,
  LeftUpperLeg,
  RightUpperLeg,
  LeftLowerLeg,
  RightLowerLeg,
  LeftFoot,
  RightFoot,
  Neck,
  Head,
  LeftShoulder,
  RightShoulder,
  LeftUpperArm,
  RightUpperArm,
  LeftLowerArm,
  RightLowerArm,
  LeftHand,
  RightHand,
  LeftToes,
  RightToes,
  LeftMiddleProximal,
  LeftMiddleDistal,
  RightMiddleProximal,
  RightMiddleDistal,
};

}  // namespace cr
