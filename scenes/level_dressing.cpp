#include "scenes/level_dressing.h"

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"

namespace scenes {
namespace {

using cr::Color;

// The table spans x -4..4 and z -0.75..9.65 at a height of 0.8 m: one square of 10.6 m
// covers it and the player's notch.
constexpr cr::Vec3 kTableCentre{0.0f, 0.8f, 4.45f};
constexpr float kTableHalf = 5.3f;

cr::RenderEnvironment LevelLook() {
  cr::RenderEnvironment e;
  e.shadows = true;
  e.shadowCenter = kTableCentre;
  e.shadowRadius = kTableHalf;
  e.shadowResolution = 2048;
  e.skyZenith = Color(0.28f, 0.50f, 0.86f);
  e.skyHorizon = Color(0.80f, 0.88f, 0.96f);
  e.skyGround = Color(0.42f, 0.48f, 0.44f);
  e.fog = true;
  e.fogColor = e.skyHorizon;
  e.fogStart = 9.0f;
  e.fogEnd = 45.0f;
  return e;
}

}  // namespace

void LevelEnvironment::Awake() { cr::RenderSettings::SetEnvironment(environment); }

void LevelEnvironment::OnDestroy() { cr::RenderSettings::RestoreEnvironment(); }

void DressLevel(cr::Scene& scene) {
  if (cr::Node* sun = scene.FindRoot("Sun")) {
    if (auto* light = sun->GetComponent<cr::Light>()) light->shadows = true;
  }
  if (cr::Node* eyes = scene.FindRoot("Main Camera")) {
    if (auto* camera = eyes->GetComponent<cr::Camera>()) {
      camera->clearFlags = cr::CameraClearFlags::Skybox;
    }
  }
  scene.CreateNode("LevelEnvironment").AddComponent<LevelEnvironment>().environment = LevelLook();
}

}  // namespace scenes
