#pragma once
// Hand-made skeletons for the body tests: a standing person in sensor space (millimetres)
// whose joints can be moved one by one.

#include <memory>

#include "tracking/model/model.h"

namespace cr::testing {

// A person 2 m in front of the sensor, arms stretched sideways (a T-pose), every joint at
// confidence 1 and with an identity orientation.
inline velkora::Skeleton TPoseSkeleton(int id = 1) {
  using velkora::JointType;
  velkora::Skeleton::JointArray joints{};
  auto set = [&](JointType type, float x, float y, float z) {
    auto& j = joints[static_cast<size_t>(type)];
    j.type = type;
    j.confidence = 1;
    j.real = {x, y, z};
    j.orient = velkora::Orientation({1, 0, 0, 0, 1, 0, 0, 0, 1});
  };
  set(JointType::None, 0, 0, 0);
  set(JointType::Head, 0, 600, 2000);
  set(JointType::Neck, 0, 450, 2000);
  set(JointType::Torso, 0, 200, 2000);
  set(JointType::Waist, 0, 0, 2000);
  set(JointType::LeftCollar, -80, 420, 2000);
  set(JointType::RightCollar, 80, 420, 2000);
  set(JointType::LeftShoulder, -180, 420, 2000);
  set(JointType::LeftElbow, -450, 420, 2000);
  set(JointType::LeftWrist, -700, 420, 2000);
  set(JointType::LeftHand, -780, 420, 2000);
  set(JointType::LeftFingertip, -850, 420, 2000);
  set(JointType::RightShoulder, 180, 420, 2000);
  set(JointType::RightElbow, 450, 420, 2000);
  set(JointType::RightWrist, 700, 420, 2000);
  set(JointType::RightHand, 780, 420, 2000);
  set(JointType::RightFingertip, 850, 420, 2000);
  set(JointType::LeftHip, -100, -50, 2000);
  set(JointType::LeftKnee, -100, -450, 2000);
  set(JointType::LeftAnkle, -100, -850, 2000);
  set(JointType::LeftFoot, -100, -900, 1900);
  set(JointType::RightHip, 100, -50, 2000);
  set(JointType::RightKnee, 100, -450, 2000);
  set(JointType::RightAnkle, 100, -850, 2000);
  set(JointType::RightFoot, 100, -900, 1900);
  return velkora::Skeleton(id, joints);
}

inline velkora::Joint& JointOf(velkora::Skeleton& s, velkora::JointType type) {
  return s.Joints()[static_cast<size_t>(type)];
}

inline std::shared_ptr<velkora::SkeletonData> DataOf(
    std::initializer_list<velkora::Skeleton> skeletons) {
  velkora::SkeletonData::SkeletonList list;
  for (const auto& s : skeletons) list.push_back(std::make_shared<velkora::Skeleton>(s));
  return std::make_shared<velkora::SkeletonData>(std::move(list), 0);
}

}  // namespace cr::testing
