/*
 * Drives the bones of a rigged model from tracked joints, in a plain and a calibrated variant. In
 * both, Start records each bone's rest rotation and its rest distance to its parent, and
 * ProcessSkeleton later combines these with the live joints to turn bones and stretch parents. The
 * calibrated variant also keeps a scale and a pivot offset that PlaceJoint applies to every
 * position. CalculateOffset corrects that offset from the waist bone as last placed, so it has to
 * run after a pose has been applied with the current scale.
 */
#include "avatars/velkora_avatar.h"

#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "platform/core/log.h"
#include "services/current_user_tracker.h"
#include "services/velkora_utils.h"

namespace cr {
namespace {

using velkora::JointType;

constexpr float kMinConfidence = 0.5f;
constexpr float kMillimetresToMetres = 0.001f;

Quat HalfTurn() { return Euler(0, 180, 0); }

// The same turn seen in a mirror whose plane is the player's sagittal one (x reflected):
// the axis keeps its x and loses its y and z, so a roll to the right becomes one to the left.
Quat ReflectedLeftToRight(Quat q) { return Quat(q.w, q.x, -q.y, -q.z); }

// Measures between the bones as they stand now, so the result follows the player's limbs. A
// missing bone gives 0, which drops that segment from the leg sum.
float BoneDistance(const ModelJointMap& map, JointType a, JointType b) {
  const Node* first = map.Bone(a);
  const Node* second = map.Bone(b);
  if (first == nullptr || second == nullptr) return 0;
  return Distance(first->transform().position(), second->transform().position());
}

float RestDistance(const ModelJointMap& map, JointType type) {
  const ModelJoint* record = map.Find(type);
  return record != nullptr ? record->baseDistanceToParent : 0;
}

}  // namespace

// ---- VelkoraAvatar

void VelkoraAvatar::Start() {
  for (ModelJoint& record : modelJoints) {
    // Must be read before the first pose is applied: ProcessSkeleton multiplies it in as the rest
    // rotation, and a posed value would add a constant error to the bone.
    if (Node* bone = record.bone.Get()) record.baseRotOffset = bone->transform().rotation();
    // The parent type below goes through the same mapping, otherwise AddBoneScale would look for
    // the parent under a key it was not stored with.
    const JointType key = VelkoraUtils::TryGetMirrored(record.jointType);
    if (!jointsRigged.Add(key, record)) continue;
    if (record.parentJointType != JointType::None) {
      AddBoneScale(key, VelkoraUtils::TryGetMirrored(record.parentJointType));
    }
  }
}

void VelkoraAvatar::AddBoneScale(JointType targetJoint, JointType parentJoint) {
  ModelJoint* target = jointsRigged.Find(targetJoint);
  ModelJoint* parent = jointsRigged.Find(parentJoint);
  // Only records already added by Start's loop can be found here. On failure parentBone stays
  // unset, so the joint is still moved and turned but stretches nothing.
  if (target == nullptr || parent == nullptr || !target->bone || !parent->bone) {
    LogError(fmt::format("VelkoraAvatar: the parent {} of joint {} is not listed before it",
                         static_cast<int>(parentJoint), static_cast<int>(targetJoint)));
    return;
  }
  target->baseDistanceToParent =
      Distance(parent->bone->transform().position(), target->bone->transform().position());
  target->parentBone = parent->bone;
  HangFromTop(*parent->bone);
}

void VelkoraAvatar::Update() {
  if (const auto skeleton = CurrentUserTracker::CurrentSkeleton()) ProcessSkeleton(*skeleton);
}

void VelkoraAvatar::ProcessSkeleton(const velkora::Skeleton& skeleton) {
  const Quat unTilt = Inverse(CalibrationInfo::SensorOrientation());
  for (const auto& [type, record] : jointsRigged) {
    Node* bone = record->bone.Get();
    if (bone == nullptr) continue;
    const velkora::Joint& j = skeleton.GetJoint(type);
    // Millimetres become metres and the half turn negates x and z: a converted vector of (500,
    // 1000, 2000) ends at (-0.5, 1, -2).
    const Vec3 p = HalfTurn() * (kMillimetresToMetres * VelkoraUtils::ToVector3(j));
    bone->transform().SetPosition(p);
    bone->transform().SetRotation(unTilt * VelkoraUtils::ToQuaternionMirrored(j) *
                                  record->baseRotOffset);
    if (Node* parent = record->parentBone.Get()) {
      StretchParent(*parent, record->baseDistanceToParent,
                    Distance(p, parent->transform().position()));
    }
  }
}

// ---- VelkoraAvatarAdvanced

void VelkoraAvatarAdvanced::OnEnable() {
  tPC_ = Ref<TPoseCalibration>(FindObjectOfType<TPoseCalibration>());
  if (auto* calibration = tPC_.Get()) {
    // The delegate is registered under this object, which is what lets OnDisable remove it with
    // RemoveTarget.
    calibration->onSuccess += Delegate<void(Quat)>::FromCallable(
        this, [this](Quat rotation) { OnSuccessCalib(rotation); });
  }
}

void VelkoraAvatarAdvanced::OnDisable() {
  if (auto* calibration = tPC_.Get()) calibration->onSuccess.RemoveTarget(this);
}

void VelkoraAvatarAdvanced::Start() {
  for (ModelJoint& record : modelJoints) {
    if (!jointsRigged.Add(record.jointType, record)) continue;
    if (Node* bone = record.bone.Get()) record.baseRotOffset = bone->transform().rotation();
    if (record.parentJointType != JointType::None) {
      AddBoneScale(record.jointType, record.parentJointType);
    }
  }
  if (Node* waist = jointsRigged.Bone(JointType::Waist)) {
    // Replaces whatever startPoint was set to with the waist's rest position, the target
    // CalculateOffset steers back to. It has to be taken before a skeleton moves the bone.
    startPoint = waist->transform().position();
  } else {
    LogError("VelkoraAvatarAdvanced: no bone for the Waist joint");
  }
}

void VelkoraAvatarAdvanced::AddBoneScale(JointType targetJoint, JointType parentJoint) {
  ModelJoint* target = jointsRigged.Find(targetJoint);
  ModelJoint* parent = jointsRigged.Find(parentJoint);
  if (target == nullptr || parent == nullptr || !target->bone || !parent->bone) {
    LogError(fmt::format("VelkoraAvatarAdvanced: the parent {} of joint {} is not listed before it",
                         static_cast<int>(parentJoint), static_cast<int>(targetJoint)));
    return;
  }
  target->parentBone = parent->bone;
  target->baseDistanceToParent =
      Distance(parent->bone->transform().position(), target->bone->transform().position());
}

void VelkoraAvatarAdvanced::Update() {
  // The returned handle is a temporary that lives until the end of the statement, so the raw
  // pointer holds for the call; ProcessSkeleton ignores null.
  ProcessSkeleton(CurrentUserTracker::CurrentSkeleton().get());
  if (Application::isEditor() && Input::GetKeyDown(Key::Q)) StartRoutine(CalculateOffset());
}

Quat VelkoraAvatarAdvanced::BoneTurn() const { return rotate180 ? HalfTurn() : kIdentity; }

Vec3 VelkoraAvatarAdvanced::PlaceJoint(const velkora::Joint& joint) const {
  const Vec3 calibrated = kUp * CalibrationInfo::FloorHeight() +
                          CalibrationInfo::SensorOrientation() *
                              (kMillimetresToMetres * VelkoraUtils::ToVector3(joint));
  // The offsets are added after scaling, so they stay in scene metres whatever the scale. With
  // scale 1.1, a calibrated (0.5, 1, 2) becomes (-0.55, 1.1, -2.2) before they are added.
  return (HalfTurn() * calibrated) * scale + basePivotOffset + sceneOffset;
}

void VelkoraAvatarAdvanced::ProcessSkeleton(const velkora::Skeleton* skeleton) {
  if (skeleton == nullptr) return;
  if (!firstOffset) {
    // Set before the routine starts, so later skeletons do not start it again. The routine waits
    // for two frame ends, by which time the rest of this call has placed the waist.
    firstOffset = true;
    StartRoutine(CalculateOffset());
  }
  const Quat tilt = CalibrationInfo::SensorOrientation();
  for (const auto& [type, record] : jointsRigged) {
    Node* bone = record->bone.Get();
    const velkora::Joint& j = skeleton->GetJoint(type);
    // A skipped joint leaves its bone where the last good pose put it.
    if (bone == nullptr || j.Confidence() <= kMinConfidence) continue;
    const Vec3 p = PlaceJoint(j);
    if (Node* parent = record->parentBone.Get()) {
      HangFromTop(*parent);
      // Uses the target p because the bone itself has not moved yet. The bone's position is
      // written after the stretch, so scaling the parent cannot displace it afterwards.
      StretchParent(*parent, record->baseDistanceToParent,
                    Distance(p, parent->transform().position()));
    }
    bone->transform().SetPosition(p);
    // The camera joint supplies a position only; its bone keeps its rotation.
    if (j.Type() != JointType::None) {
      Quat m = VelkoraUtils::ToQuaternionMirrored(j);
      if (mirrorImage) m = ReflectedLeftToRight(m);
      // The two tilt factors cancel, leaving the half turn (if set), the tracked turn and the rest
      // rotation, applied from right to left. The sensor's tilt therefore affects where bones
      // stand but not how they are turned.
      bone->transform().SetRotation(BoneTurn() * Inverse(tilt) * (tilt * m) *
                                    record->baseRotOffset);
    }
  }
}

void VelkoraAvatarAdvanced::LateUpdate() {
  Node* head = headTransform.Get();
  Node* cameraBone = jointsRigged.Bone(JointType::None);
  if (head != nullptr && cameraBone != nullptr) {
    head->transform().SetPosition(cameraBone->transform().position());
  }
}

void VelkoraAvatarAdvanced::OnSuccessCalib(Quat) {
  Node* collar = playerSized ? nullptr : jointsRigged.Bone(JointType::LeftCollar);
  if (collar != nullptr) {
    const float stretch = collar->transform().lossyScale().x;
    // A collar stretched to 1.25 multiplies scale by 0.8. The factor builds on the current scale,
    // so repeated calibrations refine it; a zero or negative stretch leaves it alone.
    if (stretch > 0) scale *= 1.0f / stretch;
  }
  StartRoutine(CalculateOffset());
}

float VelkoraAvatarAdvanced::LeftLegLength() const {
  return BoneDistance(jointsRigged, JointType::LeftHip, JointType::LeftKnee) +
         BoneDistance(jointsRigged, JointType::LeftKnee, JointType::LeftAnkle);
}

float VelkoraAvatarAdvanced::LeftLegRestLength() const {
  // Each term is a joint's distance to its own parent, so the sum matches LeftLegLength's segments
  // only if the ankle's parent is the knee and the knee's is the hip.
  return RestDistance(jointsRigged, JointType::LeftAnkle) +
         RestDistance(jointsRigged, JointType::LeftKnee);
}

Routine VelkoraAvatarAdvanced::CalculateOffset() {
  // The wait lets ProcessSkeleton place the bones with a newly changed scale before they are
  // measured.
  co_await EndOfFrame();
  co_await EndOfFrame();
  const Node* waist = jointsRigged.Bone(JointType::Waist);
  if (waist == nullptr) co_return;
  // The waist already contains both offsets: sceneOffset is taken out so the model keeps its
  // displacement, and the old pivot offset is added back. With startPoint.y 1.0, waist 1.3, old
  // offset 0.2 and no scene offset, v.y is -0.1, which moves the unshifted height of 1.1 to 1.0.
  const Vec3 v = startPoint - (waist->transform().position() - sceneOffset) + basePivotOffset;
  const float legStretch = playerSized ? 0.0f : LeftLegLength() - LeftLegRestLength();
  // X stays zero so the model follows the player sideways. A leg of 0.9 against a rest length of
  // 0.8 lowers the model by a further 0.1.
  basePivotOffset = Vec3(0, v.y - legStretch, v.z);
  if (Application::isEditor()) {
    if (Node* w = jointsRigged.Bone(JointType::Waist)) w->transform().SetPosition(basePivotOffset);
  }
}

}  // namespace cr
