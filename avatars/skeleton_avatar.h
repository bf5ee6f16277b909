#pragma once
// The tracked player as a stick figure: one clone of `jointTemplate` per listed joint and
// one stretched clone of `connectionTemplate` per bone, placed every frame from the current
// user's skeleton with the calibration's sensor tilt and floor height. Publishes the hand
// positions, and re-anchors the figure after each calibration so that the waist lands at
// `startPoint`'s height and depth.
//
// The half turn puts a person who faces the sensor behind a camera at the origin that looks
// along +Z, until the first calibration anchors the figure. Where the player should see
// themselves from the start (the calibration room), `followStartPointUntilCalibrated` keeps
// the waist at `startPoint`'s height and depth in every frame until then; like the anchoring
// it follows the waist, which is tracked only while `headTransform` is set.

#include <array>
#include <map>
#include <utility>

#include "platform/engine/engine.h"
#include "tracking/model/model.h"

namespace cr {

class TPoseCalibration;

class SkeletonAvatar : public Behaviour {
 public:
  CR_TYPE_NAME(SkeletonAvatar)

  // Settings.
  Template jointTemplate;
  Template connectionTemplate;  // modelled along +Z with length 1 from its origin
  Ref<Node> headTransform;
  bool rotate180 = true;
  Vec3 startPoint{0, 0, 0};
  Vec3 basePivotOffset{0, 0, 0};
  bool followStartPointUntilCalibrated = false;

  // Scene positions of the hands, written only by ProcessSkeleton.
  static Vec3 leftHandPos;
  static Vec3 rightHandPos;

  static constexpr std::array<velkora::JointType, 19> kJoints = {
      velkora::JointType::Head,          velkora::JointType::Neck,
      velkora::JointType::LeftCollar,    velkora::JointType::Torso,
      velkora::JointType::Waist,         velkora::JointType::LeftShoulder,
      velkora::JointType::RightShoulder, velkora::JointType::LeftElbow,
      velkora::JointType::RightElbow,    velkora::JointType::LeftWrist,
      velkora::JointType::RightWrist,    velkora::JointType::LeftHand,
      velkora::JointType::RightHand,     velkora::JointType::LeftHip,
      velkora::JointType::RightHip,      velkora::JointType::LeftKnee,
      velkora::JointType::RightKnee,     velkora::JointType::LeftAnkle,
      velkora::JointType::RightAnkle,
  };
  using Bone = std::pair<velkora::JointType, velkora::JointType>;
  static const std::array<Bone, 18> kBones;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void CreateSkeletonParts();
  void DeleteSkeletonParts();
  void ProcessSkeleton(const velkora::Skeleton* skeleton);
  void OnSuccessCalib(Quat rotation);
  Routine CalculateOffset();

  // The scene position of one joint record with the current calibration.
  Vec3 PlaceJoint(const velkora::Joint& joint) const;

  Vec3 basePivot() const { return basePivot_; }
  // A calibration has anchored the figure (CalculateOffset ran to its end).
  bool anchored() const { return anchored_; }
  Node* skeletonRoot() const { return skeletonRoot_.Get(); }
  Node* JointNode(velkora::JointType type) const;
  Node* ConnectionNode(size_t index) const;

 private:
  Quat PlacementRotation() const;
  void FollowStartPoint(const velkora::Skeleton& skeleton);

  Ref<TPoseCalibration> tPC_;
  Ref<Node> skeletonRoot_;
  std::map<velkora::JointType, Ref<Node>> joints_;
  std::array<Ref<Node>, 18> connections_{};
  Vec3 basePivot_{0, 0, 0};
  bool anchored_ = false;
};

}  // namespace cr
