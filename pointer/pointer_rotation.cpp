/*
 * Blends the node's world rotation towards the tracked hand joint, and leaves it untouched while
 * there is no skeleton.
 */
#include "pointer/pointer_rotation.h"

#include <algorithm>

#include "pointer/pointer_passing.h"
#include "services/current_user_tracker.h"
#include "services/velkora_utils.h"

namespace cr {

void PointerRotation::LateUpdate() {
  const auto skeleton = CurrentUserTracker::CurrentSkeleton();
  if (!skeleton) return;
  hand = PointerPassing::hand;
  const auto joint = skeleton->GetJoint(
      PointerPassing::IsLeft(hand) ? velkora::JointType::LeftHand : velkora::JointType::RightHand);
  const Quat q = VelkoraUtils::ToQuaternion(joint);
  const Quat target{q.w, -q.x, q.y, -q.z};
  // With speed 0.1 and a 0.02 s frame, t is 0.002; the clamp keeps a long frame from overshooting.
  const float t = std::clamp(speed * Time::deltaTime(), 0.0f, 1.0f);
  node().transform().SetRotation(Lerp(node().transform().rotation(), target, t));
}

}  // namespace cr
