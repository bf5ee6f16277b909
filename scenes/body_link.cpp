/*
 * Converts scene points into the tracking engine's sensor space and keeps a simulated engine told
 * of that conversion. SceneToSensor undoes the figure's placement, SensorFromScene samples it into
 * a matrix, and SceneFrameValue turns the matrix into text. SceneLink::Update writes the frame
 * first and the named points after it, when the frame has changed or a second has passed. A
 * refusal by a running engine sets refused_, which ends the publishing.
 */
#include "scenes/body_link.h"

#include <fmt/format.h>

#include <exception>

#include "avatars/skeleton_avatar.h"
#include "calibration/calibration_info.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "tracking/runtime/velkora.h"

namespace scenes {

namespace {

using cr::Vec3;

constexpr float kMetresToMillimetres = 1000.0f;
// A tracking engine that started afresh (a pause and resume) has forgotten the scene: the
// link tells it again this often even when nothing changed.
constexpr float kRepublishSeconds = 1.0f;
const Vec3 kUp(0, 1, 0);

cr::Quat PlacementRotation(const cr::SkeletonAvatar& avatar) {
  return avatar.rotate180 ? cr::AngleAxis(180.0f, kUp) : cr::kIdentity;
}

}  // namespace

// The figure places a sensor point s at R (up h + S s / 1000) + offset; this is its inverse.
Vec3 SceneToSensor(const cr::SkeletonAvatar& avatar, Vec3 scenePoint) {
  // The inverse takes the placement apart from the outside in: first the offset, then the half
  // turn.
  const Vec3 inRoom =
      cr::Inverse(PlacementRotation(avatar)) * (scenePoint - avatar.basePivotOffset);
  // Floor height comes off before the tilt is undone, since it was added after it. With no turn,
  // tilt or offset and a floor height of 1 m, scene point (0, 1.5, 2) becomes (0, 500, 2000).
  return kMetresToMillimetres * (cr::Inverse(cr::CalibrationInfo::SensorOrientation()) *
                                 (inRoom - kUp * cr::CalibrationInfo::FloorHeight()));
}

cr::Mat4 SensorFromScene(const cr::SkeletonAvatar& avatar) {
  const Vec3 origin = SceneToSensor(avatar, Vec3(0));
  cr::Mat4 m(1.0f);
  // The mapping is affine, so four samples define it: the origin gives the translation, and each
  // unit point minus the origin gives one column. Without that subtraction the translation would
  // be counted again in every column.
  for (int axis = 0; axis < 3; ++axis) {
    Vec3 unit(0);
    unit[axis] = 1;
    m[axis] = glm::vec4(SceneToSensor(avatar, unit) - origin, 0);
  }
  m[3] = glm::vec4(origin, 1);
  return m;
}

std::string SceneFrameValue(const cr::Mat4& m) {
  std::string out;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      // The matrix is indexed column first, so the indices are swapped to write it out row by row.
      // The fourth row is left out because it is always 0, 0, 0, 1 for a matrix from
      // SensorFromScene.
      out += fmt::format("{}{:.4f}", out.empty() ? "" : ",", m[col][row]);
    }
  }
  return out;
}

const std::vector<std::string>& LevelTargetNames() {
  // PublishPoints looks nodes up by these exact strings and also uses them in the keys, so a
  // change in spelling or case here loses the target.
  static const std::vector<std::string> names = {"JustButton",
                                                 "JustButton 1 (1)",
                                                 "stackTowers",
                                                 "TowerSpawnPoint",
                                                 "TowerSpawnPointTriple",
                                                 "TowerSpawnPointBIg",
                                                 "GroundLeft",
                                                 "GroundRight",
                                                 "GroundFarLeft",
                                                 "GroundFarRight",
                                                 "BridgeDropp",
                                                 "Bridge",
                                                 "TreeCapsEv",
                                                 "Kraby1",
                                                 "rock",
                                                 "BridgeDroppLever",
                                                 "TreeCapsEvLever",
                                                 "BridgeLever",
                                                 "Kraby1Lever",
                                                 "rockLever",
                                                 "EndlessGameButton",
                                                 "ExitButton",
                                                 "LanguageButton"};
  return names;
}

bool SceneLink::Write(const std::string& key, const std::string& value) {
  try {
    velkora::Velkora::SetConfigValue(key, value);
    return true;
  } catch (const std::exception& e) {
    // Before the runtime starts there is nobody to tell; a tracking engine that knows the
    // runtime but not the key is no simulator.
    if (velkora::Velkora::Impl() != nullptr) {
      cr::LogDebug("Scene link: the tracking engine does not take {} ({}); not publishing", key,
                   e.what());
      // Nothing resets this, so Update returns at its first check from now on.
      refused_ = true;
    }
    return false;
  }
}

void SceneLink::PublishPoints() {
  for (const std::string& name : pointNames) {
    const cr::Node* node = engine().Find(name);
    // A name without a node in the current scene is passed over, which lets one list serve scenes
    // that hold only some of the targets.
    if (node == nullptr) continue;
    // Points go out in scene metres, unconverted; the frame written just before them is what
    // relates them to sensor space.
    const Vec3 p = node->transform().position();
    if (!Write("Simulator.ScenePoint." + name, fmt::format("{:.4f},{:.4f},{:.4f}", p.x, p.y, p.z)))
      return;
  }
}

void SceneLink::Update() {
  const cr::SkeletonAvatar* figure = avatar.Get();
  if (refused_ || figure == nullptr) return;
  const cr::Mat4 frame = SensorFromScene(*figure);
  // Unscaled time keeps the republish interval in real seconds even when game time is slowed or
  // stopped.
  sinceWritten_ += cr::Time::unscaledDeltaTime();
  // Only the frame is compared, so a target that moves on its own is sent with the next republish,
  // up to a second later.
  if (published_ && last_ && *last_ == frame && sinceWritten_ < kRepublishSeconds) return;
  // Leaving here keeps last_ and the timer as they were, so unless the engine refused the key, the
  // next Update tries again.
  if (!Write("Simulator.SceneFrame", SceneFrameValue(frame))) return;
  PublishPoints();
  // Read after the points, because a refusal of one of them also means the placement does not
  // count as published.
  published_ = !refused_;
  last_ = frame;
  sinceWritten_ = 0;
}

}  // namespace scenes
