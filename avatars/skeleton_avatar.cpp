#include "avatars/skeleton_avatar.h"

#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "services/current_user_tracker.h"
#include "services/velkora_utils.h"

namespace cr {
namespace {

using velkora::JointType;

constexpr float kMinConfidence = 0.5f;
constexpr float kMillimetresToMetres = 0.001f;

void SetShown(Node& node, bool shown) {
  if (node.activeSelf() != shown) node.SetActive(shown);
}

}  // namespace

Vec3 SkeletonAvatar::leftHandPos{0, 0, 0};
Vec3 SkeletonAvatar::rightHandPos{0, 0, 0};

// The figure has one collar point, the LeftCollar joint (the right collar is not in the joint
// list): the neck, the torso and both shoulders hang from it, so both shoulder segments start
// at the same LeftCollar entry.
const std::array<SkeletonAvatar::Bone, 18> SkeletonAvatar::kBones = {{
    {JointType::Neck, JointType::Head},
    {JointType::LeftCollar, JointType::Neck},
    {JointType::LeftCollar, JointType::LeftShoulder},
    {JointType::LeftCollar, JointType::RightShoulder},
    {JointType::LeftCollar, JointType::Torso},
    {JointType::Waist, JointType::Torso},
    {JointType::Waist, JointType::LeftHip},
    {JointType::Waist, JointType::RightHip},
    {JointType::LeftShoulder, JointType::LeftElbow},
    {JointType::LeftElbow, JointType::LeftWrist},
    {JointType::LeftWrist, JointType::LeftHand},
    {JointType::RightShoulder, JointType::RightElbow},
    {JointType::RightElbow, JointType::RightWrist},
    {JointType::RightWrist, JointType::RightHand},
    {JointType::LeftHip, JointType::LeftKnee},
    {JointType::LeftKnee, JointType::LeftAnkle},
    {JointType::RightHip, JointType::RightKnee},
    {JointType::RightKnee, JointType::RightAnkle},
}};

// The surviving calibration: in a reloaded scene the scene's own copy is on its way out.
void SkeletonAvatar::Awake() { tPC_ = Ref<TPoseCalibration>(TPoseCalibration::Instance()); }

void SkeletonAvatar::OnEnable() {
  if (auto* calibration = tPC_.Get()) {
    calibration->onSuccess += Delegate<void(Quat)>::FromCallable(
        this, [this](Quat rotation) { OnSuccessCalib(rotation); });
  }
}

void SkeletonAvatar::OnDisable() {
  if (auto* calibration = tPC_.Get()) calibration->onSuccess.RemoveTarget(this);
}

void SkeletonAvatar::Start() { CreateSkeletonParts(); }

void SkeletonAvatar::OnDestroy() { DeleteSkeletonParts(); }

void SkeletonAvatar::Update() {
  if (auto skeleton = CurrentUserTracker::CurrentSkeleton()) ProcessSkeleton(skeleton.get());
}

Node* SkeletonAvatar::JointNode(JointType type) const {
  auto it = joints_.find(type);
  return it == joints_.end() ? nullptr : it->second.Get();
}

Node* SkeletonAvatar::ConnectionNode(size_t index) const {
  return index < connections_.size() ? connections_[index].Get() : nullptr;
}

void SkeletonAvatar::CreateSkeletonParts() {
  Node& root = CreateNode("SkeletonRoot");
  skeletonRoot_ = Ref<Node>(&root);
  joints_.clear();
  for (JointType type : kJoints) {
    if (!jointTemplate) continue;
    Node& clone = Instantiate(jointTemplate, Vec3(0), kIdentity);
    joints_[type] = Ref<Node>(&clone);
    clone.transform().SetParent(&root);
    clone.SetActive(false);
  }
  for (size_t i = 0; i < kBones.size(); ++i) {
    connections_[i] = {};
    if (!connectionTemplate) continue;
    Node& clone = Instantiate(connectionTemplate, Vec3(0), kIdentity);
    connections_[i] = Ref<Node>(&clone);
    clone.transform().SetParent(&root);
    clone.SetActive(false);
  }
}

void SkeletonAvatar::DeleteSkeletonParts() {
  if (Node* root = skeletonRoot_.Get()) Destroy(root);
  skeletonRoot_ = {};
  joints_.clear();
  connections_ = {};
}

Quat SkeletonAvatar::PlacementRotation() const {
  return rotate180 ? AngleAxis(180.0f, Vec3(0, 1, 0)) : kIdentity;
}

Vec3 SkeletonAvatar::PlaceJoint(const velkora::Joint& joint) const {
  const Vec3 up(0, 1, 0);
  return PlacementRotation() * (up * CalibrationInfo::FloorHeight() +
                                CalibrationInfo::SensorOrientation() *
                                    (kMillimetresToMetres * VelkoraUtils::ToVector3(joint))) +
         basePivotOffset;
}

// The offset that puts this skeleton's waist at the start point's height and depth, as the
// anchoring after a calibration computes it.
void SkeletonAvatar::FollowStartPoint(const velkora::Skeleton& skeleton) {
  const velkora::Joint waist = skeleton.GetJoint(JointType::Waist);
  if (waist.confidence <= kMinConfidence) return;
  const Vec3 unshifted = PlaceJoint(waist) - basePivotOffset;
  basePivotOffset = Vec3(0, startPoint.y - unshifted.y, startPoint.z - unshifted.z);
}

void SkeletonAvatar::ProcessSkeleton(const velkora::Skeleton* skeleton) {
  if (skeleton == nullptr) return;
  if (followStartPointUntilCalibrated && !anchored_ && headTransform) FollowStartPoint(*skeleton);
  if (Node* head = headTransform.Get()) {
    // Slot 0 (`None`) is not a body joint: it is the camera joint, where the tracking
    // software reports the headset. Where it is not reported the slot holds a default joint
    // at the sensor origin, and the head node goes there.
    head->transform().SetPosition(PlaceJoint(skeleton->GetJoint(JointType::None)));
    basePivot_ = PlaceJoint(skeleton->GetJoint(JointType::Waist));
  }
  Node* root = skeletonRoot_.Get();
  if (root != nullptr && !root->activeSelf()) root->SetActive(true);

  const Quat rotation = PlacementRotation() * CalibrationInfo::SensorOrientation();
  for (JointType type : kJoints) {
    const velkora::Joint joint = skeleton->GetJoint(type);
    Node* clone = JointNode(type);
    if (joint.confidence > kMinConfidence) {
      if (clone != nullptr) {
        SetShown(*clone, true);
        clone->transform().SetPosition(PlaceJoint(joint));
        clone->transform().SetRotation(rotation * VelkoraUtils::ToQuaternionMirrored(joint));
      }
      // Rewritten for every joint that passes, whatever the hands' own confidence: the hand
      // slots are refreshed in every frame in which any listed joint is tracked, and keep
      // their last value only when none is.
      leftHandPos = PlaceJoint(skeleton->GetJoint(JointType::LeftHand));
      rightHandPos = PlaceJoint(skeleton->GetJoint(JointType::RightHand));
    } else if (clone != nullptr) {
      SetShown(*clone, false);
    }
  }

  for (size_t i = 0; i < kBones.size(); ++i) {
    Node* segment = connections_[i].Get();
    if (segment == nullptr) continue;
    Node* a = JointNode(kBones[i].first);
    Node* b = JointNode(kBones[i].second);
    if (a != nullptr && b != nullptr && a->activeSelf() && b->activeSelf()) {
      SetShown(*segment, true);
      const Vec3 from = a->transform().position();
      const Vec3 d = b->transform().position() - from;
      segment->transform().SetPosition(from);
      segment->transform().SetRotation(LookRotation(d, Vec3(0, 1, 0)));
      segment->transform().SetLocalScale(Vec3(1, 1, Magnitude(d)));
    } else {
      SetShown(*segment, false);
    }
  }
}

void SkeletonAvatar::OnSuccessCalib(Quat) { StartRoutine(CalculateOffset()); }

Routine SkeletonAvatar::CalculateOffset() {
  co_await EndOfFrame();
  co_await EndOfFrame();
  const Vec3 v = startPoint - basePivot_ + basePivotOffset;
  basePivotOffset = Vec3(0, v.y, v.z);
  anchored_ = true;
}

}  // namespace cr
