#include "scenes/level_dressing.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/castle_shake.h"
#include "game/gold_pulse.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/image_file.h"
#include "platform/render/light.h"
#include "platform/render/renderers.h"
#include "platform/render/ui.h"
#include "scenes/dev_driver.h"
#include "scenes/level_presentation.h"
#include "shell/fps_meter.h"
#include "shell/gear_vr_settings.h"
#include "shell/look_helpers.h"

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
  e.shadowResolution = 1024;
  e.skyZenith = Color(0.28f, 0.50f, 0.86f);
  e.skyHorizon = Color(0.80f, 0.88f, 0.96f);
  e.skyGround = Color(0.42f, 0.48f, 0.44f);
  e.fog = true;
  e.fogColor = e.skyHorizon;
  e.fogStart = 9.0f;
  e.fogEnd = 45.0f;
  return e;
}

// Metres one repeat of each texture spans.
constexpr float kGrassTile = 0.6f;
constexpr float kRoadTile = 0.3f;
constexpr float kWaterTile = 0.5f;
constexpr float kWoodTile = 0.3f;
constexpr float kStoneTile = 0.16f;

const Color kStone(0.55f, 0.55f, 0.58f);
const Color kFlagCloth(0.8f, 0.12f, 0.1f);
const Color kPole(0.35f, 0.25f, 0.15f);

// A texture made by the build's texture tool, looked for in the run's assets, the found
// assets folder and the build tree; nullptr (logged) when it is in none of them.
std::shared_ptr<cr::Texture2D> LevelTexture(const std::string& name) {
  static std::map<std::string, std::shared_ptr<cr::Texture2D>, std::less<>> loaded;
  if (auto it = loaded.find(name); it != loaded.end()) return it->second;
  std::vector<std::filesystem::path> dirs;
  if (cr::Engine* e = cr::Engine::TryCurrent(); e && !e->options().assetsDir.empty()) {
    dirs.push_back(e->options().assetsDir / "textures");
  }
  if (auto assets = cr::FindAssetsDir(); !assets.empty()) dirs.push_back(assets / "textures");
#ifdef CR_GENERATED_TEXTURES_DIR
  dirs.emplace_back(CR_GENERATED_TEXTURES_DIR);
#endif
  std::shared_ptr<cr::Texture2D> texture;
  for (const auto& dir : dirs) {
    cr::RgbaImage image;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dir / (name + ".png"), ec)) continue;
    if (!cr::ReadPng((dir / (name + ".png")).string(), image)) continue;
    texture = std::make_shared<cr::Texture2D>(image.width, image.height, cr::TextureFormat::RGBA32,
                                              /*mipmap=*/true);
    if (!texture->LoadRawTextureData(image.pixels)) {
      texture.reset();
      continue;
    }
    texture->wrapMode = cr::WrapMode::Repeat;
    texture->filterMode = cr::FilterMode::Bilinear;
    break;
  }
  if (!texture) cr::LogDebug("level texture \"" + name + "\" not found: the surface stays plain");
  loaded.emplace(name, texture);
  return texture;
}

// Lays `texture` on the boxes of the node `name` (its "Shape" children), repeating every
// `tile` metres over the box's two longest sides, under a white tint (the texture holds
// the colour).
// `castsShadow` off: the boxes only receive shadows.
void Surface(cr::Engine& engine, const std::string& name, const std::string& texture, float tile,
             bool castsShadow = true) {
  cr::Node* node = engine.Find(name);
  auto picture = LevelTexture(texture);
  if (!node) return;
  for (cr::MeshRenderer* r : node->GetComponentsInChildren<cr::MeshRenderer>()) {
    r->castShadows = castsShadow;
    if (!picture) continue;
    cr::Vec3 size = r->transform().lossyScale();
    float sides[3] = {size.x, size.y, size.z};
    std::sort(sides, sides + 3);
    cr::Material& m = r->material();
    m.SetColor(Color::white());
    m.SetMainTexture(picture);
    m.SetMainTextureScale({std::max(sides[2] / tile, 1.0f), std::max(sides[1] / tile, 1.0f)});
  }
}

cr::Node& Box(cr::Node& parent, const std::string& name, cr::Vec3 local, cr::Vec3 size,
              Color color) {
  cr::Node& node = parent.CreateChild(name);
  node.transform().SetLocalPosition(local);
  node.transform().SetLocalScale(size);
  node.AddComponent<cr::MeshRenderer>(cr::PrimitiveType::Cube,
                                      std::make_shared<cr::Material>(name, color));
  return node;
}

// Battlements on the castle's turrets and a flag over its walls, as children of the built
// nodes (nothing built moves).
std::vector<cr::Node*> Turrets(cr::Node* walls) {
  std::vector<cr::Node*> out;
  if (!walls) return out;
  for (const auto& child : walls->children()) {
    if (child->name() == "CastleTurret") out.push_back(child.get());
  }
  return out;
}

// A hit shakes what is seen of the castle: the parts below its walls that hold no
// collider (the walls' own collider and the castle's trigger stay where they are).
void ShakeWithTheCastle(cr::Engine& engine, cr::Node* walls) {
  cr::Node* castle = FindEvenHidden(engine, "PointToGo");
  if (!castle || !walls) return;
  auto& shake = castle->AddComponent<cr::game::CastleShake>();
  shake.castle = cr::Ref<cr::Node>(castle);
  for (const auto& child : walls->children()) {
    if (child->GetComponentInChildren<cr::ColliderBase>(true)) continue;
    shake.parts.emplace_back(child.get());
  }
}

void DressCastle(cr::Engine& engine) {
  cr::Node* walls = engine.Find("CastleWalls");
  for (cr::Node* turret : Turrets(walls)) {
    // The turret's box stands 0.26 m tall on its node: a wider crown and four merlons.
    Box(*turret, "TurretCrown", {0, 0.27f, 0}, {0.1f, 0.025f, 0.1f}, kStone);
    for (int i = 0; i < 4; ++i) {
      const float x = (i % 2 ? 0.035f : -0.035f), z = (i / 2 ? 0.035f : -0.035f);
      Box(*turret, "Merlon", {x, 0.297f, z}, {0.025f, 0.03f, 0.025f}, kStone);
    }
  }
  // The walls, turrets and battlements in stone; then the pole and its cloth.
  Surface(engine, "CastleWalls", "stone", kStoneTile);
  if (walls) {
    Box(*walls, "FlagPole", {0, 0.25f, 0}, {0.008f, 0.18f, 0.008f}, kPole);
    cr::Node& flag = Box(*walls, "Flag", {0.045f, 0.31f, 0}, {0.08f, 0.05f, 0.004f}, kFlagCloth);
    flag.GetComponent<cr::MeshRenderer>()->material().SetColor(cr::Material::kEmission,
                                                               Color(0.15f, 0.02f, 0.0f));
  }
  ShakeWithTheCastle(engine, walls);
}

// The gold display swells as coins arrive.
void DressGold(cr::Engine& engine) {
  if (cr::Node* gold = FindEvenHidden(engine, "GoldTextObjMoney")) {
    gold->AddComponent<cr::game::GoldPulse>();
  }
}

void DressSurfaces(cr::Engine& engine) {
  for (const char* table : {"TableFront", "TableLeft", "TableRight"}) {
    Surface(engine, table, "ground", kGrassTile, /*castsShadow=*/false);
  }
  // The table's own flat parts only receive shadows: nothing lies below them.
  Surface(engine, "TableSkirt", "wood", kWoodTile * 3, false);
  for (int i = 0; i < 8; ++i) {
    Surface(engine, "RoadPiece" + std::to_string(i), "road", kRoadTile, false);
  }
  for (const char* water : {"Water1", "Water2"}) Surface(engine, water, "water", kWaterTile, false);
  for (const char* bridge : {"BridgeDropp", "Bridge"}) Surface(engine, bridge, "wood", kWoodTile);
}

// The headset's performance levels; the castle's caption turned to the player; under --dev
// the frame rate in the lower left corner of the screen.
void AddPresentationHelpers(cr::Scene& scene) {
  scene.CreateNode("GearVRSettings").AddComponent<cr::GearVRCpuGpuSettings>();
  cr::Node* eyes = scene.FindRoot("Main Camera");
  if (cr::Node* caption = scene.engine().Find("CastleHpText"); caption && eyes) {
    caption->AddComponent<cr::LookAtCAmera>().Camera = cr::Ref<cr::Node>(eyes);
  }
  if (CurrentDevOptions().dev) {
    cr::Node& canvas = scene.CreateNode("FPSCanvas");
    canvas.AddComponent<cr::Canvas>();
    cr::Node& label = canvas.CreateChild("FPSText");
    auto& text = label.AddComponent<cr::UIText>();
    text.rect = {10, 10, 120, 36};
    text.fontSize = 28;
    text.alignment = cr::TextAnchor::LowerLeft;
    text.color = Color(1.0f, 1.0f, 0.6f);
    canvas.AddComponent<cr::FPSMeter>().fpsText = cr::Ref<cr::UIText>(&text);
  }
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
  DressSurfaces(scene.engine());
  DressCastle(scene.engine());
  DressGold(scene.engine());
  AddPresentationHelpers(scene);
  AddLevelPresentation(scene);
  scene.CreateNode("LevelEnvironment").AddComponent<LevelEnvironment>().environment = LevelLook();
}

}  // namespace scenes
