/*
 * Builds the first scene from nodes: the services that outlive it, a camera and a light, the logo,
 * the wearing hints and the timed step to the next scene. The tracking manager is created first,
 * set up for the chosen source and kept across scene loads. Its node is also handed to the timed
 * loader, which can then remove it in no-sensor mode.
 */
#include "scenes/start_scene.h"

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "scenes/level_parts.h"
#include "scenes/scene_order.h"
#include "scenes/tracking_source.h"
#include "services/velkora_manager.h"
#include "shell/back_exit_button.h"
#include "shell/enviroment_switcher.h"
#include "shell/load_next_scene_timed.h"
#include "shell/translate_manager.h"

namespace scenes {

namespace {

using cr::Node;

constexpr float kLogoDistance = 3.0f;
const Color kBackground(0.08f, 0.1f, 0.16f);
const Color kStone(0.62f, 0.62f, 0.66f);
const Color kRoof(0.7f, 0.25f, 0.2f);
const Color kGate(0.3f, 0.2f, 0.15f);

// A small castle above the game's name.
void BuildLogo(Node& logo) {
  // Parts are placed in world coordinates from the logo's position, so the logo must be in place
  // before this call. At (0, 1.45, 3) the keep's centre lands at (0, 1.85, 3).
  const Vec3 at = logo.transform().position();
  Node& keep = logo.CreateChild("Keep");
  keep.transform().SetPosition(at + Vec3(0, 0.4f, 0));
  AddBoxMesh(keep, {0.5f, 0.6f, 0.2f}, kStone);
  Node& gate = logo.CreateChild("Gate");
  // The keep is 0.2 deep, so its front face is at -0.1; the gate, 0.01 thick, fills -0.11 to -0.1
  // and lies on that face, toward the camera.
  gate.transform().SetPosition(at + Vec3(0, 0.22f, -0.105f));
  AddBoxMesh(gate, {0.14f, 0.24f, 0.01f}, kGate);
  // A turret 0.7 high centred at 0.4 ends at 0.75, which is where the roof cube begins (0.83 less
  // half of 0.16).
  for (float x : {-0.35f, 0.35f}) {
    Node& turret = logo.CreateChild("Turret");
    turret.transform().SetPosition(at + Vec3(x, 0.4f, 0));
    AddBoxMesh(turret, {0.18f, 0.7f, 0.18f}, kStone);
    Node& roof = logo.CreateChild("Roof");
    roof.transform().SetPosition(at + Vec3(x, 0.83f, 0));
    roof.transform().SetRotation(cr::Euler(0, 45, 0));
    AddBoxMesh(roof, {0.16f, 0.16f, 0.16f}, kRoof);
  }
  Node& name = logo.CreateChild("LogoText");
  name.transform().SetPosition(at + Vec3(0, -0.15f, 0));
  AddLocalizedText(name, "Logo", 0.28f, Color::white());
}

}  // namespace

void BuildStartScene(cr::Scene& scene) {
  // The tracking manager wakes first: the start behaviour reads the answer it leaves.
  Node& tracking = scene.CreateNode("VelkoraManager");
  UseTrackingSource(tracking.AddComponent<cr::VelkoraManager>());
  scene.engine().DontDestroyOnLoad(tracking);

  scene.CreateNode("TranslateManager").AddComponent<cr::TranslateManager>().initOnStart = true;

  // The Back key works in every scene and hands over to the launcher on the way out.
  if (cr::FindObjectOfType<cr::BackExitButton>() == nullptr) {
    // Created only when none exists: the node outlives its scene, so building the start scene
    // again would otherwise add a second one.
    Node& back = scene.CreateNode("BackExitButton");
    back.AddComponent<cr::BackExitButton>();
    scene.engine().DontDestroyOnLoad(back);
  }

  Node& eyes = scene.CreateNode("Main Camera");
  eyes.SetTag(cr::Camera::kMainCameraTag);
  eyes.transform().SetPosition({0, 1.6f, 0});
  auto& camera = eyes.AddComponent<cr::Camera>();
  camera.backgroundColor = kBackground;
  Node& sun = scene.CreateNode("Sun");
  sun.transform().SetRotation(cr::Euler(40, -20, 0));
  sun.AddComponent<cr::Light>();

  Node& logo = scene.CreateNode("Logo");
  logo.transform().SetPosition({0, 1.45f, kLogoDistance});
  BuildLogo(logo);
  // The sensor maker's mark, shown only by builds that carry it.
  Node& otherLogo = scene.CreateNode("OtherLogo");
  otherLogo.transform().SetPosition({0, 0.9f, kLogoDistance});
  AddText(otherLogo, "Sensaro", 0.12f, Color(0.7f, 0.8f, 1.0f));

  // How to wear the phone: the hint of this platform build only.
  const std::pair<cr::Platform, const char*> hints[] = {{cr::Platform::Default, "HintViewer"},
                                                        {cr::Platform::GearVR, "HintHeadset"}};
  // Every hint starts hidden and stays so unless its switcher shows it. The switcher sits on a
  // node of its own, which stays active while the hint is not.
  for (const auto& [platform, key] : hints) {
    Node& hint = scene.CreateNode(key);
    hint.transform().SetPosition({0, 0.7f, kLogoDistance});
    AddLocalizedText(hint, key, 0.09f, Color(0.85f, 0.85f, 0.9f));
    hint.SetActive(false);
    auto& switcher = scene.CreateNode("EnviromentSwitcher").AddComponent<cr::EnviromentSwitcher>();
    switcher.targetPlatform = platform;
    switcher.showGO.push_back(&hint);
  }

  auto& next = scene.CreateNode("LoadNextScene").AddComponent<cr::LoadNextSceneTimed>();
  // Looked up by name, so reordering SceneOrder() cannot break it; with the present order this is
  // 4. An unknown name throws while the scene is built.
  next.cardBoardSceneId = SceneIndex(kCardboardPrivacySceneName);
  next.otherLogo = &otherLogo;
  // No tracking in no-sensor mode.
  next.cardboardDestroy.push_back(&tracking);
}

}  // namespace scenes
