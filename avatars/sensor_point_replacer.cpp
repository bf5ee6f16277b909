/*
 * Fades a warning grid in as the current player nears the side edges of the sensor's view or the
 * sensor itself, and places three grid nodes on request. Each skeleton update recomputes the level
 * and writes it to the shared material's alpha. Separately, ActivateGrids shows and positions each
 * grid, with a flag per grid so that one already shown is not placed again.
 */
#include "avatars/sensor_point_replacer.h"

#include <algorithm>
#include <array>

#include "services/current_user_tracker.h"
#include "services/velkora_manager.h"

namespace cr {
namespace {

using velkora::JointType;

constexpr std::array<JointType, 10> kCheckedJoints = {
    JointType::Head,       JointType::Torso,      JointType::LeftElbow, JointType::LeftWrist,
    JointType::RightElbow, JointType::RightWrist, JointType::LeftKnee,  JointType::RightKnee,
    JointType::LeftAnkle,  JointType::RightAnkle,
};
// The head and torso are smaller than the body around them: they count wider and nearer.
constexpr float kCoreMarginX = 0.15f;
constexpr float kCoreMarginZ = 250.0f;
constexpr float kGridInset = 0.2f;
constexpr float kForwardGridDistance = 1.7f;

using SkeletonHandler = Delegate<void(const std::shared_ptr<velkora::SkeletonData>&)>;

}  // namespace

void SensorPointReplacer::Start() {
  VelkoraManager::onSkeletonTrackerUpdate +=
      SkeletonHandler::Bind<&SensorPointReplacer::CheckSkeletonPositions>(this);
  subscribed_ = true;
  if (gridMaterial) {
    gridColor = gridMaterial->color();
    // Keeps the material's own colour and starts it fully transparent.
    gridColor.a = 0;
    gridMaterial->SetColor(gridColor);
  }
}

void SensorPointReplacer::OnDestroy() {
  if (subscribed_) {
    VelkoraManager::onSkeletonTrackerUpdate -=
        SkeletonHandler::Bind<&SensorPointReplacer::CheckSkeletonPositions>(this);
  }
  subscribed_ = false;
}

// Returns the stronger of two warnings, one for the side edges and one for depth. Horizontal
// positions are fractions of the view, from 0 to 1. Starting minZ at 4000 means joints farther
// away do not count.
float SensorPointReplacer::WarningLevel(const velkora::Skeleton& skeleton) const {
  float minX = 1, maxX = 0, minZ = 4000;
  for (JointType type : kCheckedJoints) {
    const velkora::Vector3 p = skeleton.GetJoint(type).Proj();
    const bool core = type == JointType::Head || type == JointType::Torso;
    const float mx = core ? kCoreMarginX : 0;
    const float mz = core ? kCoreMarginZ : 0;
    // The margin is applied when storing, not when comparing, so the joint order matters: a head
    // at 0.5 sets minX to 0.35, and a later elbow at 0.4 leaves it there.
    if (p.x < minX) minX = p.x - mx;
    if (p.x > maxX) maxX = p.x + mx;
    if (p.z < minZ) minZ = p.z - mz;
  }
  const float edge = std::min(minX, 1 - maxX);
  float level = 0;
  // Rises from 0 at XYTrigger to 1 at the edge; half of XYTrigger gives 0.5.
  if (edge < XYTrigger) level = 1 - edge / XYTrigger;
  if (minZ < kFullWarningDepth) {
    level = 1;
  } else {
    // Falls in a straight line from 1 at kFullWarningDepth to 0 at ZTrigger. Beyond that it is
    // negative and cannot win over level.
    const float r = 1 - (minZ - kFullWarningDepth) / (ZTrigger - kFullWarningDepth);
    if (r > level) level = r;
  }
  return level;
}

void SensorPointReplacer::CheckSkeletonPositions(
    const std::shared_ptr<velkora::SkeletonData>& /*skeletonData*/) {
  // The update only serves as a signal; the skeleton comes from the tracker. Without one, the last
  // alpha stays.
  const auto skeleton = CurrentUserTracker::CurrentSkeleton();
  if (!skeleton) return;
  gridColor.a = WarningLevel(*skeleton);
  if (gridMaterial) gridMaterial->SetColor(gridColor);
}

void SensorPointReplacer::ChangePlace(Vec3 pos) {
  node().transform().SetPosition({pos.x, node().transform().position().y, pos.z});
}

// Depth from this node to the camera; an unset camera counts as z 0.
float SensorPointReplacer::CameraDepthOffset() const {
  const Node* camera = CameraPosition.Get();
  const float cameraZ = camera ? camera->transform().position().z : 0;
  return cameraZ - node().transform().position().z;
}

void SensorPointReplacer::LeftGridChange() {
  Node* grid = leftGrid.Get();
  if (leftVis || grid == nullptr) return;
  grid->SetActive(true);
  leftVis = true;
  const float dz = CameraDepthOffset();
  // With angleFactor 0.5 and dz 2, the grid goes to x 0.8 and z 1.8. The right grid mirrors this
  // at x -0.8.
  grid->transform().SetLocalPosition({angleFactor * dz - kGridInset, 0, dz - kGridInset});
}

void SensorPointReplacer::RightGridChange() {
  Node* grid = rightGrid.Get();
  if (rightVis || grid == nullptr) return;
  grid->SetActive(true);
  rightVis = true;
  const float dz = CameraDepthOffset();
  grid->transform().SetLocalPosition({kGridInset - angleFactor * dz, 0, dz - kGridInset});
}

void SensorPointReplacer::ForwardGridChange() {
  const auto skeleton = CurrentUserTracker::CurrentSkeleton();
  Node* grid = forwardGrid.Get();
  // The forward grid is placed for a player standing near the sensor; it needs one.
  if (!skeleton || grid == nullptr || forwardVis) return;
  // Returns before forwardVis is set, so a later call can still place the grid once the player is
  // near enough.
  if (skeleton->GetJoint(JointType::Torso).Real().z > kForwardGridDepth) return;
  grid->SetActive(true);
  forwardVis = true;
  const Node* camera = CameraPosition.Get();
  const float x = camera ? camera->transform().position().x : 0;
  grid->transform().SetLocalPosition({x, 0, kForwardGridDistance});
}

void SensorPointReplacer::ActivateGrids() {
  LeftGridChange();
  RightGridChange();
  ForwardGridChange();
}

}  // namespace cr
