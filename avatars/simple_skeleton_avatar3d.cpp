/*
 * Moves a pool of cloned nodes to the tracked joints and stretches further clones between them.
 * Start makes the clones once, hidden; each Update then hands the current skeleton to
 * ProcessSkeleton unless autoProcessing is off, in which case another caller may supply one.
 * Joints are settled before bones, because a bone reads its end nodes' positions and active flags.
 */
#include "avatars/simple_skeleton_avatar3d.h"

#include "avatars/skeleton_avatar.h"
#include "services/current_user_tracker.h"
#include "services/velkora_utils.h"

namespace cr {
namespace {

constexpr float kMinConfidence = 0.5f;
constexpr float kMillimetresToMetres = 0.001f;

}  // namespace

void SimpleSkeletonAvatar3d::Start() { CreateSkeletonParts(); }

void SimpleSkeletonAvatar3d::Update() {
  if (!autoProcessing) return;
  if (auto skeleton = CurrentUserTracker::CurrentSkeleton()) ProcessSkeleton(skeleton.get());
}

Node* SimpleSkeletonAvatar3d::JointNode(velkora::JointType type) const {
  auto it = joints.find(type);
  return it == joints.end() ? nullptr : it->second.Get();
}

Node* SimpleSkeletonAvatar3d::ConnectionNode(size_t index) const {
  return index < connections.size() ? connections[index].Get() : nullptr;
}

void SimpleSkeletonAvatar3d::CreateSkeletonParts() {
  joints.clear();
  for (velkora::JointType type : SkeletonAvatar::kJoints) {
    // Without a template the map stays empty, JointNode returns null, and ProcessSkeleton passes
    // over both the joint and its bones.
    if (!jointTemplate) continue;
    Node& clone = Instantiate(jointTemplate, Vec3(0), kIdentity);
    clone.transform().SetParent(&node());
    clone.SetActive(false);
    joints[type] = &clone;
  }
  for (size_t i = 0; i < connections.size(); ++i) {
    connections[i] = {};
    if (!connectionTemplate) continue;
    Node& clone = Instantiate(connectionTemplate, Vec3(0), kIdentity);
    clone.transform().SetParent(&node());
    clone.SetActive(false);
    connections[i] = &clone;
  }
}

void SimpleSkeletonAvatar3d::ProcessSkeleton(const velkora::Skeleton* skeleton) {
  if (skeleton == nullptr) return;
  if (!node().activeSelf()) node().SetActive(true);
  for (velkora::JointType type : SkeletonAvatar::kJoints) {
    Node* clone = JointNode(type);
    if (clone == nullptr) continue;
    const velkora::Joint joint = skeleton->GetJoint(type);
    // The comparison is strict, so a confidence of exactly 0.5 hides the joint, and with it each
    // bone that ends there.
    if (joint.confidence > kMinConfidence) {
      clone->SetActive(true);
      clone->transform().SetPosition(kMillimetresToMetres * VelkoraUtils::ToVector3(joint));
      clone->transform().SetRotation(VelkoraUtils::ToQuaternionMirrored(joint));
    } else {
      clone->SetActive(false);
    }
  }
  for (size_t i = 0; i < SkeletonAvatar::kBones.size(); ++i) {
    Node* segment = ConnectionNode(i);
    if (segment == nullptr) continue;
    Node* a = JointNode(SkeletonAvatar::kBones[i].first);
    Node* b = JointNode(SkeletonAvatar::kBones[i].second);
    if (a != nullptr && b != nullptr && a->activeSelf() && b->activeSelf()) {
      segment->SetActive(true);
      const Vec3 from = a->transform().position();
      const Vec3 d = b->transform().position() - from;
      segment->transform().SetPosition(from);
      segment->transform().SetRotation(LookRotation(d, Vec3(0, 1, 0)));
      // The template is one unit long along Z, so the length serves directly as the scale: ends at
      // (0, 1, 2) and (0.3, 1, 2) give d = (0.3, 0, 0) and a Z scale of 0.3.
      segment->transform().SetLocalScale(Vec3(1, 1, Magnitude(d)));
    } else {
      segment->SetActive(false);
    }
  }
}

}  // namespace cr
