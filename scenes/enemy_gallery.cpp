/*
 * Builds a small scene that shows the enemy models side by side, with their signs behind them, and
 * strikes them in turn so that the hit feedback can be seen. BuildEnemyGallery lays out the
 * camera, light, ground, models and signs; after that GalleryStrikes runs by itself, finding its
 * targets by node name. Those names tie the two together: a model renamed in one place and not in
 * the other is no longer struck.
 */
#include "scenes/enemy_gallery.h"

#include <memory>

#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/hit_feedback.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"
#include "scenes/enemy_models.h"
#include "scenes/level_dressing.h"
#include "scenes/level_parts.h"
#include "scenes/level_presentation.h"
#include "shell/caption_texture.h"
#include "shell/translate_manager.h"

namespace scenes {
namespace {

using cr::Color;
using cr::Node;
using cr::Vec3;

// A model on a "Shape" node below a node with hit points and the hit feedback, as the
// enemies have them; returns the shape.
Node& Show(cr::Scene& scene, const char* name, const EnemyModel& model, Vec3 at, float yaw,
           bool flies) {
  Node& node = scene.CreateNode(name);
  node.transform().SetPosition(at);
  node.transform().SetRotation(cr::Euler(0, yaw, 0));
  Node& shape = node.CreateChild("Shape");
  auto material = std::make_shared<cr::Material>(name, Color::white());
  material->SetMainTexture(model.palette);
  shape.AddComponent<cr::MeshRenderer>(model.mesh, material);
  // Flying enemies keep their hit points in a different component from those on the ground;
  // GalleryStrikes looks for both.
  if (flies) {
    node.AddComponent<cr::game::HeliHp>().heliHp = GalleryStrikes::kHealth;
  } else {
    node.AddComponent<cr::game::EnemyHP>().HP = GalleryStrikes::kHealth;
  }
  auto& feedback = node.AddComponent<cr::game::HitFeedback>();
  feedback.shape = &shape;
  // The top of the mesh's bounds, so the height follows each model's own size.
  feedback.numberHeight = model.mesh->bounds().max().y;
  return shape;
}

// Hangs a spinning part on the given parent; position and axis are in the parent's space, so they
// hold whatever the model's yaw.
void Rotor(Node& parent, const char* name, const EnemyModel& model, Vec3 at, Vec3 axis,
           float speed) {
  Node& node = parent.CreateChild(name);
  node.transform().SetLocalPosition(at);
  auto material = std::make_shared<cr::Material>(name, Color::white());
  material->SetMainTexture(model.palette);
  node.AddComponent<cr::MeshRenderer>(model.mesh, material);
  auto& spin = node.AddComponent<RotorSpin>();
  spin.axis = axis;
  spin.degreesPerSecond = speed;
}

}  // namespace

void GalleryStrikes::Update() {
  next -= cr::Time::deltaTime();
  if (next > 0) return;
  // The countdown restarts in full instead of carrying over the overshoot, so a long frame causes
  // one strike and not several.
  next = kEvery;
  const char* names[] = {"Monster", "Monkey", "Zombie", "Helicopter"};
  // The turn runs 0, 1, 2, 3 and back to 0. It advances even when the node is not found, so a
  // missing model costs its own turn and does not hold up the others.
  cr::Node* target = cr::Find(names[turn % 4]);
  ++turn;
  if (!target) return;
  if (auto* enemy = target->GetComponent<cr::game::EnemyHP>()) enemy->HP -= kStrike;
  if (auto* heli = target->GetComponent<cr::game::HeliHp>()) heli->heliHp -= kStrike;
}

void BuildEnemyGallery(cr::Scene& scene) {
  Node& eyes = scene.CreateNode("Main Camera");
  eyes.SetTag(cr::Camera::kMainCameraTag);
  eyes.transform().SetPosition({0.0f, 0.3f, -0.62f});
  eyes.transform().LookAt(Vec3(0.0f, 0.1f, 0.0f));
  auto& camera = eyes.AddComponent<cr::Camera>();
  camera.fieldOfView = 50;
  // The models stand only about 0.6 from the camera, so the near plane is kept very close.
  camera.nearClipPlane = 0.02f;
  camera.farClipPlane = 30;
  camera.clearFlags = cr::CameraClearFlags::Skybox;

  Node& sun = scene.CreateNode("Sun");
  sun.transform().SetRotation(cr::Euler(50, -30, 0));
  auto& light = sun.AddComponent<cr::Light>();
  light.shadows = true;

  Node& ground = scene.CreateNode("Ground");
  // The slab is 0.02 thick and centred at -0.01, which puts its top at height 0, where the ground
  // models stand.
  ground.transform().SetPosition({0, -0.01f, 0.1f});
  ground.transform().SetLocalScale({1.4f, 0.02f, 0.8f});
  auto& floor = ground.AddComponent<cr::MeshRenderer>(
      cr::PrimitiveType::Cube,
      std::make_shared<cr::Material>("Ground", Color(0.45f, 0.62f, 0.35f)));
  floor.castShadows = false;

  // Each turned a little towards the camera's left, so its face and one side show.
  Show(scene, "Monster", MonsterModel(), {-0.33f, 0, 0}, 200, false);
  Show(scene, "Monkey", MonkeyModel(), {-0.12f, 0, -0.02f}, 195, false);
  Show(scene, "Zombie", ZombieModel(), {0.07f, 0, 0}, 200, false);
  // The shape is kept because the rotors become its children and so take on the helicopter's place
  // and yaw.
  Node& heli = Show(scene, "Helicopter", HelicopterModel(), {0.3f, 0.16f, 0.12f}, 250, true);
  scene.CreateNode("GalleryStrikes").AddComponent<GalleryStrikes>();
  // 720 degrees a second is two turns a second about the upright axis; the tail rotor turns about
  // the sideways axis at a little over four.
  Rotor(heli, "Rotor", MainRotorModel(), {0, 0.08f, 0.02f}, {0, 1, 0}, 720);
  Rotor(heli, "TailRotor", TailRotorModel(), {0.014f, 0.045f, -0.265f}, {1, 0, 0}, 1500);

  // The enemies' signs behind them, as the level shows them in the loaded language.
  scene.CreateNode("TranslateManager").AddComponent<cr::TranslateManager>().initOnStart = true;
  cr::RegisterLanguageCaptionTextures();
  // The signs form a row from left to right, starting at -0.33 and moving on by 0.22: -0.33,
  // -0.11, 0.11 and so on.
  float x = -0.33f;
  for (const SignKind& kind : kEnemySigns) {
    Node& sign = scene.CreateNode(kind.node);
    sign.transform().SetPosition({x, 0.3f, 0.55f});
    sign.transform().SetRotation(cr::Euler(0, 180, 0));
    AddBoxMesh(sign, {0.2f, 0.2f, 0.02f}, Color(0.9f, 0.85f, 0.7f));
    AddBoxMesh(sign, {0.12f, 0.12f, 0.01f}, Color(0.5f, 0.5f, 0.5f), {0, 0, -0.015f});
    DressSign(sign, kind.key, &eyes);
    x += 0.22f;
  }

  cr::RenderEnvironment look;
  look.shadows = true;
  look.shadowCenter = {0, 0, 0.1f};
  // The shadow area is centred on the ground slab, whose half width is 0.7, so 0.8 reaches past
  // both sides while the shadow map's detail stays on this small space.
  look.shadowRadius = 0.8f;
  look.shadowResolution = 1024;
  scene.CreateNode("LevelEnvironment").AddComponent<LevelEnvironment>().environment = look;
}

}  // namespace scenes
