/*
 * Poses character models from the current player's skeleton in two ways. RiggedAvatar places its
 * root by the torso, turns its bones, then corrects the root by the tracked neck and moves the
 * viewer's head, so its steps must run in that order. RiggedAvatarAdvanced turns the bones listed
 * in its records and measures a new offset after each successful calibration. Both combine tracked
 * rotations with rest rotations taken in Start, so the model must be in its rest pose then.
 */
#include "avatars/rigged_avatar.h"

#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "platform/core/log.h"
#include "services/current_user_tracker.h"
#include "services/velkora_utils.h"

namespace cr {
namespace {

using velkora::JointType;

constexpr float kMillimetresToMetres = 0.001f;
constexpr float kNeckConfidence = 0.3f;

Quat HalfTurn() { return Euler(0, 180, 0); }

}  // namespace

// ---- RiggedAvatar

Quat RiggedAvatar::PlacementTurn() const { return rotate180 ? HalfTurn() : kIdentity; }
// The opposite choice to PlacementTurn: for either value of rotate180, exactly one of the two is a
// half turn.
Quat RiggedAvatar::BoneTurn() const { return rotate180 ? kIdentity : HalfTurn(); }

void RiggedAvatar::Start() {
  // Only these seven joints are turned in JointsUpdate. Hips and knees are mapped and get rest
  // offsets, but are not driven.
  availableJoints_ = {JointType::Torso,        JointType::LeftCollar,    JointType::RightCollar,
                      JointType::LeftShoulder, JointType::RightShoulder, JointType::LeftElbow,
                      JointType::RightElbow};
  joints_ = {{JointType::Torso, torso},
             {JointType::LeftCollar, collarLeft},
             {JointType::RightCollar, collarRight},
             {JointType::LeftShoulder, shoulderLeft},
             {JointType::RightShoulder, shoulderRight},
             {JointType::LeftElbow, elbowLeft},
             {JointType::RightElbow, elbowRight},
             {JointType::LeftHip, hipLeft},
             {JointType::RightHip, hipRight},
             {JointType::LeftKnee, kneeLeft},
             {JointType::RightKnee, kneeRight}};
  const Node* root = basePivot.Get();
  if (root == nullptr) {
    LogError("RiggedAvatar: no basePivot");
    return;
  }
  // Rest rotations are stored relative to the root, so root rotation times offset gives back the
  // bone's rest rotation.
  const Quat b = Inverse(root->transform().rotation());
  for (const auto& [type, bone] : joints_) {
    if (const Node* n = bone.Get()) baseRotationOffsets_[type] = b * n->transform().rotation();
  }
  if (const Node* n = neck.Get()) neckRotationOffset_ = b * n->transform().rotation();
}

Node* RiggedAvatar::GetJointTransform(JointType joint) const {
  auto it = joints_.find(joint);
  return it == joints_.end() ? nullptr : it->second.Get();
}

Vec3 RiggedAvatar::GetJointPosition(JointType joint) const {
  // An unmapped joint or unset bone gives the zero vector, which looks the same as a bone at the
  // origin.
  const Node* bone = GetJointTransform(joint);
  return bone != nullptr ? bone->transform().position() : kZero;
}

Vec3 RiggedAvatar::PlaceJoint(const velkora::Joint& joint) const {
  const Vec3 sensor = CalibrationInfo::SensorOrientation() *
                      (kMillimetresToMetres * VelkoraUtils::ToVector3(joint));
  // Once calibrated, only the distance from the calibrated torso counts: a torso exactly there
  // lands on startOffset. With rotate180, a difference of (0.1, 0, 0.2) becomes (-0.1, 0, -0.2)
  // before the offset is added.
  if (CalibrationInfo::Calibrated()) {
    return PlacementTurn() * (sensor - CalibrationInfo::TorsoCalibrationPos()) + startOffset;
  }
  return PlacementTurn() * (kUp * CalibrationInfo::FloorHeight() + sensor);
}

void RiggedAvatar::Update() {
  JointsUpdate();
  if (neck && headDirectionTransform && headPivot) NeckUpdate();
}

void RiggedAvatar::JointsUpdate() {
  // Without a current user the model keeps its last pose.
  if (CurrentUserTracker::CurrentUser() == 0) return;
  const auto skeleton = CurrentUserTracker::CurrentSkeleton();
  Node* root = basePivot.Get();
  if (!skeleton || root == nullptr) return;
  root->transform().SetPosition(PlaceJoint(skeleton->GetJoint(JointType::Torso)));
  const Quat s = CalibrationInfo::SensorOrientation();
  const Quat rootRotation = root->transform().rotation();
  for (JointType type : availableJoints_) {
    Node* bone = GetJointTransform(type);
    if (bone == nullptr) continue;
    const Quat m = VelkoraUtils::ToQuaternionMirrored(skeleton->GetJoint(type));
    // Inverse(s) undoes s for unit quaternions, which leaves the turn, the mirrored joint
    // rotation, the root rotation and the rest offset. The factors do not commute, so their order
    // must stay.
    bone->transform().SetRotation((BoneTurn() * Inverse(s)) * (s * m) * rootRotation *
                                  baseRotationOffsets_[type]);
  }
}

void RiggedAvatar::NeckUpdate() {
  Node* neckBone = neck.Get();
  Node* root = basePivot.Get();
  Node* viewer = headTransform.Get();
  if (neckBone == nullptr || root == nullptr || viewer == nullptr) return;
  // When the viewer and the head direction have equal rotations, the two cancel and the neck keeps
  // its rest rotation relative to the root, apart from BoneTurn.
  neckBone->transform().SetRotation(BoneTurn() * Inverse(viewer->transform().rotation()) *
                                    headDirectionTransform->transform().rotation() *
                                    root->transform().rotation() * neckRotationOffset_);
  if (const auto skeleton = CurrentUserTracker::CurrentSkeleton()) {
    const velkora::Joint& n = skeleton->GetJoint(JointType::Neck);
    if (n.Confidence() > kNeckConfidence) {
      // Moves the whole model, not the neck bone alone: a tracked neck at height 1.5 and a bone at
      // 1.4 raise the root by 0.1. At or below the confidence limit, the torso placement stands.
      const Vec3 shift = PlaceJoint(n) - neckBone->transform().position();
      root->transform().SetPosition(root->transform().position() + shift);
    }
  }
  // Comes last because shifting the root can move the head pivot with it.
  viewer->transform().SetPosition(headPivot->transform().position());
}

// ---- RiggedAvatarAdvanced

void RiggedAvatarAdvanced::OnEnable() {
  tPC_ = Ref<TPoseCalibration>(FindObjectOfType<TPoseCalibration>());
  if (auto* calibration = tPC_.Get()) {
    // The delegate is registered under this object, which is what lets OnDisable remove it by
    // target.
    calibration->onSuccess += Delegate<void(Quat)>::FromCallable(
        this, [this](Quat rotation) { OnSuccessCalib(rotation); });
  }
}

void RiggedAvatarAdvanced::OnDisable() {
  if (auto* calibration = tPC_.Get()) calibration->onSuccess.RemoveTarget(this);
}

void RiggedAvatarAdvanced::Start() {
  for (ModelJoint& record : modelJoints) {
    // Taken in world space, not relative to a root as in RiggedAvatar.
    if (Node* bone = record.bone.Get()) record.baseRotOffset = bone->transform().rotation();
    // The map points into modelJoints, so that list must not be resized afterwards. A second
    // record for the same joint is refused and its bone is not driven.
    jointsRigged.Add(record.jointType, record);
  }
  if (const Node* waist = jointsRigged.Bone(JointType::Waist)) {
    startPoint = waist->transform().position();
  } else {
    LogError("RiggedAvatarAdvanced: no bone for the Waist joint");
  }
}

void RiggedAvatarAdvanced::Update() {
  if (const auto skeleton = CurrentUserTracker::CurrentSkeleton()) ProcessSkeleton(*skeleton);
}

void RiggedAvatarAdvanced::ProcessSkeleton(const velkora::Skeleton& skeleton) {
  // A torso at (100, 900, 2000) mm becomes (-0.1, 0.9, -2) m, and then the offset is added
  // unturned.
  node().transform().SetPosition(
      HalfTurn() *
          (kMillimetresToMetres * VelkoraUtils::ToVector3(skeleton.GetJoint(JointType::Torso))) +
      basePivotOffset);
  const Quat unTilt = Inverse(CalibrationInfo::SensorOrientation());
  for (const auto& [type, record] : jointsRigged) {
    if (Node* bone = record->bone.Get()) {
      bone->transform().SetRotation(unTilt *
                                    VelkoraUtils::ToQuaternionMirrored(skeleton.GetJoint(type)) *
                                    record->baseRotOffset);
    }
  }
}

void RiggedAvatarAdvanced::LateUpdate() {
  if (head && headTransform) head->transform().SetPosition(headTransform->transform().position());
}

void RiggedAvatarAdvanced::OnSuccessCalib(Quat) { StartRoutine(CalculateOffset()); }

Routine RiggedAvatarAdvanced::CalculateOffset() {
  // Lets two frame ends pass before the waist is measured.
  co_await EndOfFrame();
  co_await EndOfFrame();
  if (const Node* waist = jointsRigged.Bone(JointType::Waist)) {
    // The measured waist already includes the old offset, so that is added back and repeated
    // calibrations do not pile up. With a rest height of 1.0, a waist at 0.8 and an old offset of
    // 0.1, the new one is 0.3.
    const Vec3 v = startPoint - waist->transform().position() + basePivotOffset;
    // Sideways offset is dropped; only height and depth are anchored.
    basePivotOffset = Vec3(0, v.y, v.z);
  }
  LogDebug("Offset");
}

}  // namespace cr
