#pragma once
// The player's humanoid: the rigged character model that ships with the model library's
// test models (a human body in three meshes over one skeleton with three-segment fingers),
// skinned on the GPU and driven bone by bone from the current player's skeleton. Any scene
// can stand one; a model file that is missing or unreadable leaves the scene without it, and
// the log says why (the stick figure stays).

#include <string>

#include "platform/engine/math.h"

namespace cr {
class Node;
class Scene;
class VelkoraAvatarAdvanced;
}  // namespace cr

namespace scenes {

struct HumanoidSettings {
  // The model file; $CASTLE_REACH_HUMANOID replaces the default when set.
  std::string file;
  // Where the model's waist stands before the first skeleton (its re-anchoring target).
  cr::Vec3 waist{0, 1.0f, 2.5f};
  // Added to every placement: where the model stands relative to the player.
  cr::Vec3 sceneOffset{0, 0, 0};
  // The model is the player's mirror image facing them (its left hand on the player's right
  // one); otherwise it is the player's own body.
  bool mirrorImage = false;
  // The model is scaled to this height in metres.
  float height = 1.75f;
};

// The default model file of this machine.
std::string DefaultHumanoidFile();

// Builds the humanoid as a new top-level node "Humanoid"; null when the model cannot be
// loaded (logged as a warning naming the file and the reason).
cr::VelkoraAvatarAdvanced* BuildHumanoid(cr::Scene& scene, const HumanoidSettings& settings);

}  // namespace scenes
