// The game level: a diorama on a table around the player, who stands at the castle facing
// +Z. The road winds from the portal and the cave past the drop bridge, the tree, the
// shaking bridge, the crab and the rock to the castle right in front of the player; the
// shop's pedestals stand on the left wing of the table, the sell zone and the wave button
// on the right wing, and placeable ground lies on both sides of the road's last stretch.
// What a hand touches stands raised at waist height within the arms' reach, the traps'
// levers on a bar between the player and the castle.

#include <array>
#include <string>

#include "game/castle.h"
#include "game/game_logic.h"
#include "game/next_wave_caption.h"
#include "game/portal.h"
#include "game/spawners.h"
#include "game/wave_button.h"
#include "game/wave_composer.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "scenes/auto_tower_driver.h"
#include "scenes/dev_driver.h"
#include "scenes/enemy_marker.h"
#include "scenes/level_dressing.h"
#include "scenes/level_parts.h"
#include "scenes/level_templates.h"
#include "scenes/level_traps.h"
#include "scenes/level_view.h"
#include "scenes/scene_order.h"
#include "scenes/trap_key_driver.h"
#include "shell/audio_manager.h"
#include "shell/translate_manager.h"

namespace scenes {

namespace {

using cr::Node;
using cr::Quat;
using cr::Ref;

constexpr float kTable = 0.8f;  // height of the diorama's ground
constexpr float kRoadWidth = 0.3f;
constexpr float kRoadLift = 0.005f;  // the road lies on the ground
constexpr float kStartGold = 100;
// What a hand touches stands this far above the ground, at the height of a standing
// player's waist, so that the arms reach it from the play spot or after a short step.
constexpr float kReachLift = 0.3f;
// The road's last stretch climbs this far to the castle: the enemies' last steps come within
// the arms' reach, while the towers on the mounds still look down on them.
constexpr float kRampLift = 0.15f;
const Quat kFacingPlayer = cr::Euler(0, 180, 0);  // toward -Z

const Color kGrass(0.35f, 0.6f, 0.3f);
const Color kSoil(0.55f, 0.45f, 0.3f);
const Color kRoad(0.75f, 0.65f, 0.45f);
const Color kStone(0.55f, 0.55f, 0.58f);

Vec3 OnTable(float x, float z, float lift = 0) { return {x, kTable + lift, z}; }

Node& Child(Node& parent, const std::string& name, Vec3 position, const std::string& tag = "") {
  Node& node = parent.CreateChild(name);
  node.transform().SetPosition(position);
  if (!tag.empty()) node.SetTag(tag);
  return node;
}

// A flat box whose top lies at `top`.
Node& Slab(Node& parent, const std::string& name, Vec3 centreTop, Vec3 size, Color color,
           const std::string& tag = "") {
  Node& node = Child(parent, name, centreTop, tag);
  AddBoxMesh(node, size, color, {0, -size.y / 2, 0});
  AddBoxCollider(node, size, false, {0, -size.y / 2, 0});
  return node;
}

// The road's corners, from the portal to the castle. The last stretch climbs to the castle
// on its hill, so that the enemies' last steps and the coins of those that fall there lie
// within the arms' reach from the table's edge.
const std::array<Vec3, 7> kRoadPoints = {
    OnTable(0.0f, 8.6f), OnTable(-1.5f, 7.6f), OnTable(-1.5f, 5.4f),           OnTable(1.2f, 4.6f),
    OnTable(1.2f, 2.7f), OnTable(0.0f, 1.8f),  OnTable(0.0f, 0.45f, kRampLift)};

// A column from the table up to `top`, under a raised target.
void Stand(Node& parent, Vec3 top, float width, Color color) {
  const float height = top.y - kTable;
  Node& node = Child(parent, "Stand", {top.x, kTable, top.z});
  AddBoxMesh(node, {width, height, width}, color, {0, height / 2, 0});
}

void BuildTable(Node& world) {
  // Three pieces leave a notch where the player stands.
  Slab(world, "TableFront", OnTable(0, 5.0f), {8, 0.1f, 9.3f}, kGrass);
  Slab(world, "TableLeft", OnTable(-2.25f, -0.2f), {3.5f, 0.1f, 1.1f}, kGrass);
  Slab(world, "TableRight", OnTable(2.25f, -0.2f), {3.5f, 0.1f, 1.1f}, kGrass);
  Node& legs = Child(world, "TableSkirt", {0, kTable / 2, 5.0f});
  AddBoxMesh(legs, {7.9f, kTable - 0.1f, 9.2f}, kSoil);
  // Placeable ground beside the road's last stretch, raised on mounds at the height of the
  // player's waist: the near pads lie within reach from the play spot, the far ones after a
  // short step forward.
  const struct {
    const char* name;
    float x, z;
  } pads[] = {{"GroundLeft", -0.4f, 0.45f},
              {"GroundRight", 0.4f, 0.45f},
              {"GroundFarLeft", -0.4f, 0.8f},
              {"GroundFarRight", 0.4f, 0.8f}};
  for (const auto& pad : pads) {
    Slab(world, pad.name, OnTable(pad.x, pad.z, kReachLift), {0.35f, 0.01f, 0.35f}, kSoil,
         "Ground");
    Stand(world, OnTable(pad.x, pad.z, kReachLift - 0.01f), 0.2f, kSoil);
  }
  // Rubbish that a placed tower clears.
  Node& trash = Child(world, "Trash", OnTable(0.45f, 0.8f, kReachLift + 0.02f), "trashOnMap");
  AddBoxMesh(trash, {0.06f, 0.04f, 0.05f}, Color(0.4f, 0.35f, 0.3f));
  AddBoxCollider(trash, {0.06f, 0.04f, 0.05f}, false);
}

void BuildRoad(Node& world) {
  Node& road = Child(world, "Road", OnTable(0, 0), "Road");
  for (size_t i = 0; i + 1 < kRoadPoints.size(); ++i) {
    const Vec3 a = kRoadPoints[i];
    const Vec3 b = kRoadPoints[i + 1];
    const Vec3 mid = (a + b) * 0.5f + Vec3(0, kRoadLift, 0);
    const float length = cr::Distance(a, b) + kRoadWidth;  // overlapping corners
    Node& piece = Child(road, "RoadPiece" + std::to_string(i), mid, "Road");
    piece.transform().SetRotation(cr::LookRotation(b - a));
    const Vec3 size{kRoadWidth, 0.01f, length};
    AddBoxMesh(piece, size, kRoad, {0, -0.005f, 0});
    AddBoxCollider(piece, size, false, {0, -0.005f, 0});
    AddWalkable(piece, size);
    if (b.y > a.y) {  // the climb to the castle stands on a bank of earth
      Node& bank = piece.CreateChild("Bank");
      const float depth = b.y - a.y + 0.05f;
      AddBoxMesh(bank, {kRoadWidth + 0.1f, depth, length}, kSoil, {0, -0.01f - depth / 2, 0});
    }
  }
}

void BuildCastle(Node& world) {
  Node& castle = Child(world, "PointToGo", kRoadPoints.back() + Vec3(0, 0.05f, 0));
  AddBoxCollider(castle, {0.3f, 0.1f, 0.16f}, true);
  AddRigidBody(castle, 1, false, true);
  AddSoundSource(castle);
  auto& point = castle.AddComponent<cr::game::PointToGo>();
  point.audioSource = &castle;
  point.damageSound = Effect("castle_damage");
  Node& walls =
      Child(castle, "CastleWalls", castle.transform().position() + Vec3(0, -0.05f, -0.12f));
  AddBoxMesh(walls, {0.5f, 0.16f, 0.1f}, kStone, {0, 0.08f, 0});
  AddBoxCollider(walls, {0.5f, 0.16f, 0.1f}, false, {0, 0.08f, 0});
  for (float x : {-0.22f, 0.22f}) {
    Node& towerNode = Child(walls, "CastleTurret", walls.transform().position() + Vec3(x, 0, 0));
    AddBoxMesh(towerNode, {0.08f, 0.26f, 0.08f}, kStone, {0, 0.13f, 0});
  }
  Node& text = Child(castle, "CastleHpText", castle.transform().position() + Vec3(0, 0.3f, -0.1f));
  AddText(text, "HP: 100", 0.05f, Color::white());
  point.textt = &text;
}

// The portal with the cave behind it, the zombies' six exits and the helicopters' exit.
struct Spawners {
  Node* cave = nullptr;
  Node* zombies = nullptr;
  Node* helicopters = nullptr;
};

Spawners BuildSpawners(Node& game, Node& world, const LevelTemplates& t) {
  Spawners s;
  Node& portal = Child(world, "PortalMob", kRoadPoints.front() + Vec3(0, 0, 0.25f));
  portal.transform().SetRotation(kFacingPlayer);
  AddBoxMesh(portal, {0.5f, 0.6f, 0.05f}, Color(0.3f, 0.2f, 0.4f), {0, 0.3f, 0});
  Node& fire = Child(portal, "PortalFire", portal.transform().position() + Vec3(0, 0.28f, -0.03f));
  AddBoxMesh(fire, {0.38f, 0.46f, 0.01f}, Color(0.7f, 0.3f, 1.0f));
  auto& portalActive = portal.AddComponent<cr::game::PortalActive>();
  portalActive.portalFire = &fire;
  portalActive.On = FlatTexture(Color(1.0f, 0.85f, 1.0f));
  portalActive.Off = FlatTexture(Color(0.55f, 0.55f, 0.6f));

  Node& cave = Child(game, "Peshera", kRoadPoints.front());
  cave.transform().SetRotation(kFacingPlayer);
  Node& second = Child(game, "PesheraSecond", (kRoadPoints[0] + kRoadPoints[1]) * 0.5f);
  second.transform().SetRotation(kFacingPlayer);
  auto& caveSpawner = cave.AddComponent<cr::game::SpawnEnemyy>();
  caveSpawner.EnemyTemplate = t.monster;
  caveSpawner.MonkeyTemplate = t.monkey;
  caveSpawner.SecondSpawn = &second;
  s.cave = &cave;

  Node& zombies = Child(game, "ZombieSpawn", OnTable(0, 5));
  zombies.transform().SetRotation(kFacingPlayer);
  auto& zombieSpawner = zombies.AddComponent<cr::game::ZombieSpawn>();
  zombieSpawner.EnemyTemplate = t.zombie;
  const std::array<Vec3, 6> exits = {
      OnTable(-1.5f, 7.0f), OnTable(-1.5f, 6.0f),  // 20 %: near the portal
      OnTable(-0.4f, 5.1f), OnTable(0.6f, 4.8f),   // 30 %: past the drop bridge
      OnTable(1.2f, 3.0f),  OnTable(0.6f, 2.2f)};  // 50 %: near the castle
  for (size_t i = 0; i < exits.size(); ++i) {
    Node& exit = Child(zombies, "ZombieExit" + std::to_string(i), exits[i]);
    AddBoxMesh(exit, {0.12f, 0.005f, 0.12f}, Color(0.3f, 0.25f, 0.2f));
    zombieSpawner.SpawnPoints.push_back(&exit);
  }
  s.zombies = &zombies;

  Node& helicopters = Child(game, "HelicopterSpawn", {3.0f, 1.75f, 8.5f});
  helicopters.transform().SetRotation(kFacingPlayer);
  auto& heliSpawner = helicopters.AddComponent<cr::game::HelicopterSpawn>();
  heliSpawner.EnemyTemplate = t.helicopter;
  heliSpawner.SpawnPoints = &Child(helicopters, "HelicopterExit", {3.0f, 1.75f, 8.5f});
  s.helicopters = &helicopters;
  return s;
}

Node& Text(Node& parent, const std::string& name, Vec3 at, const std::string& text, float height,
           Color color = Color::white()) {
  Node& node = Child(parent, name, at);
  AddText(node, text, height, color);
  return node;
}

Node& Sign(Node& parent, const std::string& name, Vec3 at, Color color) {
  Node& node = Child(parent, name, at);
  node.transform().SetRotation(kFacingPlayer);
  AddBoxMesh(node, {0.2f, 0.2f, 0.02f}, Color(0.9f, 0.85f, 0.7f));
  AddBoxMesh(node, {0.12f, 0.12f, 0.01f}, color, {0, 0, -0.015f});
  return node;
}

void BuildShopAndButtons(cr::game::GameLogic& logic, Node& game, Node& world,
                         const LevelTemplates& t) {
  const Vec3 pedestals[] = {OnTable(-0.58f, 0.22f, kReachLift), OnTable(-0.58f, -0.02f, kReachLift),
                            OnTable(-0.58f, -0.26f, kReachLift)};
  Ref<Node>* points[] = {&logic.TowerSpawnPoint, &logic.TowerSpawnPointTriple,
                         &logic.TowerSpawnPointBIg};
  const char* names[] = {"TowerSpawnPoint", "TowerSpawnPointTriple", "TowerSpawnPointBIg"};
  for (int i = 0; i < 3; ++i) {
    Node& pedestal = Child(game, names[i], pedestals[i] + Vec3(0, 0.06f, 0));
    AddBoxMesh(pedestal, {0.14f, 0.06f, 0.14f}, kStone, {0, -0.03f, 0});
    Stand(game, pedestals[i], 0.06f, kStone);
    *points[i] = &pedestal;
  }
  logic.tower = t.tower;
  logic.towerTriple = t.towerTriple;
  logic.towerBig = t.towerBig;

  AddLocalizedText(Child(game, "ShopCaption", OnTable(-0.58f, 0.4f, kReachLift + 0.25f)), "Shop",
                   0.05f, Color::white());
  Node& sell = Child(world, "stackTowers", OnTable(0.58f, -0.22f, kReachLift + 0.09f));
  Stand(world, OnTable(0.58f, -0.22f, kReachLift), 0.08f, Color(0.5f, 0.25f, 0.25f));
  AddLocalizedText(Child(sell, "SellCaption", OnTable(0.58f, -0.02f, kReachLift + 0.25f)),
                   "SellZone", 0.04f, Color::white());
  AddBoxMesh(sell, {0.25f, 0.01f, 0.25f}, Color(0.8f, 0.3f, 0.3f), {0, -0.09f, 0});
  AddBoxCollider(sell, {0.25f, 0.2f, 0.25f}, true);

  const Vec3 buttonAt = OnTable(0.5f, 0.15f, kReachLift - 0.05f);
  Node& button = Child(world, "JustButton", buttonAt + Vec3(0, 0.04f, 0), "Interactive");
  AddBoxMesh(button, {0.1f, 0.04f, 0.1f}, Color(0.9f, 0.2f, 0.2f));
  AddBoxCollider(button, {0.1f, 0.05f, 0.1f}, true);
  AddController(
      button, "Idle",
      {{"Idle", 1, true},
       {.name = "Push", .length = 0.3f, .next = "Idle", .poses = {{.offset = {0, -0.02f, 0}}}}});
  button.AddComponent<cr::game::ButtonPush>().anim = &button;
  Node& slamPad =
      Child(button, "JustButton 1 (1)", button.transform().position() + Vec3(0, 0.03f, 0));
  AddBoxCollider(slamPad, {0.12f, 0.03f, 0.12f}, true);
  slamPad.AddComponent<cr::game::ButtonPush>().anim = &button;
  Node& base = Child(world, "JustButtonBase", buttonAt);
  Stand(world, buttonAt, 0.05f, Color(0.2f, 0.2f, 0.2f));
  AddBoxMesh(base, {0.14f, 0.03f, 0.14f}, Color(0.2f, 0.2f, 0.2f), {0, 0.015f, 0});

  // The castle's gold display, where collected coins fly.
  Node& gold = Child(game, "GoldTextObjMoney", {-0.75f, 1.35f, 0.45f});
  AddSphereMesh(gold, 0.05f, Color(1, 0.85f, 0.1f));
  logic.goldText =
      &Text(gold, "GoldText", {-0.68f, 1.35f, 0.45f}, "0", 0.05f, Color(1, 0.9f, 0.3f));

  // Captions over the road, facing the player.
  logic.Wave = &Text(game, "WaveText", {-0.5f, 1.75f, 2.5f}, "Wave: ", 0.12f);
  logic.WaveCount = &Text(game, "WaveCount", {0.1f, 1.75f, 2.5f}, "1", 0.12f);
  logic.Enemys = &Text(game, "EnemysText", {-0.5f, 1.58f, 2.5f}, "Enemies", 0.08f);
  logic.EnemysCount = &Text(game, "EnemysCount", {0.25f, 1.58f, 2.5f}, "0", 0.08f);
  Node& next = Child(game, "NextWaveText", {0, 1.35f, 1.6f});
  AddLocalizedText(next, "NextWave", 0.06f, Color(1, 1, 0.6f, 0));
  AddController(next, "Idle",
                {{"Idle", 1, true},
                 {.name = "NextWaveTextAnimation",
                  .length = 1,
                  .next = "Idle",
                  .poses = {{.scale = {1.15f, 1.15f, 1}}}},
                 {.name = "ExitAnimation",
                  .length = 1,
                  .next = "Idle",
                  .poses = {{.offset = {0, 0.05f, 0}}}}});
  next.AddComponent<cr::game::NextWaveText>();
  logic.nextLevelTextObject = &next;

  // Says that the castle fell, while the game waits for its reset.
  Node& over = Text(game, "GameOverText", {-0.6f, 1.42f, 1.6f}, "", 0.1f, Color(1, 0.3f, 0.25f));
  over.SetActive(false);
  logic.gameOverText = &over;
}

// The player's eyes at the castle, looking over the diorama (the tracked head moves them
// once the avatar drives the view), the light, and the interface language.
void BuildViewAndLanguage(cr::Scene& scene) {
  Node& eyes = scene.CreateNode("Main Camera");
  eyes.SetTag(cr::Camera::kMainCameraTag);
  // Far enough behind the castle that the shop and the wave button stand whole in view.
  eyes.transform().SetPosition({0, 2.0f, -1.4f});
  eyes.transform().LookAt(Vec3(0, kTable, 1.6f));
  auto& camera = eyes.AddComponent<cr::Camera>();
  camera.fieldOfView = 70;
  camera.nearClipPlane = 0.05f;
  camera.farClipPlane = 50;
  camera.backgroundColor = Color(0.55f, 0.75f, 0.95f);
  eyes.AddComponent<cr::AudioListener>();
  FollowTheFusedHead(scene, eyes);

  Node& sun = scene.CreateNode("Sun");
  sun.transform().SetRotation(cr::Euler(50, -30, 0));
  sun.AddComponent<cr::Light>().intensity = 1.0f;

  // The shared sound player (kept across scenes once it exists).
  scene.CreateNode("AudioManager").AddComponent<cr::AudioManager>();

  // Decides the language on the first run and loads it.
  scene.CreateNode("TranslateManager").AddComponent<cr::TranslateManager>().initOnStart = true;
}

}  // namespace

void BuildLevel(cr::Scene& scene) {
  const LevelTemplates& t = GetLevelTemplates();
  ConfigureNavigation(scene.engine());
  Node& world = scene.CreateNode("Level");

  // The game state and everything it keeps across a reload are children of its node.
  Node& game = scene.CreateNode("GameLogic");
  auto& logic = game.AddComponent<cr::game::GameLogic>();
  logic.Gold = kStartGold;
  logic.level = 0;  // the first wave uses the table's first row
  logic.gameOverSound = Effect("game_over");
  auto& composer = game.AddComponent<cr::game::AllMobsSpawn>();

  BuildTable(world);
  BuildRoad(world);
  BuildTraps(world, kRoadPoints, kTable);
  BuildCastle(world);
  const Spawners spawners = BuildSpawners(game, world, t);
  composer.peshera = spawners.cave;
  composer.Zombie = spawners.zombies;
  composer.Helicopter = spawners.helicopters;
  const Vec3 signs = kRoadPoints.front() + Vec3(0, 0.75f, 0);
  composer.ImpTablet =
      &Sign(game, "ImpTablet", signs + Vec3(-0.45f, 0, 0), Color(0.3f, 0.75f, 0.3f));
  composer.monkeyTablet =
      &Sign(game, "monkeyTablet", signs + Vec3(-0.15f, 0, 0), Color(0.6f, 0.4f, 0.2f));
  composer.ZOmbieTablet =
      &Sign(game, "ZOmbieTablet", signs + Vec3(0.15f, 0, 0), Color(0.5f, 0.55f, 0.6f));
  composer.helicopterTablet =
      &Sign(game, "helicopterTablet", signs + Vec3(0.45f, 0, 0), Color(0.25f, 0.3f, 0.25f));
  BuildShopAndButtons(logic, game, world, t);

  // Towers turn their ammunition box toward the player.
  Child(world, "BoxLookAtThis", {0, 1.5f, 0});

  BuildViewAndLanguage(scene);
  BuildEnemyMarker(scene);
  DressLevel(scene);

  const DevOptions& dev = CurrentDevOptions();
  if (dev.dev) {
    Node& driver = scene.CreateNode("WaveButtonDriver");
    driver.AddComponent<WaveButtonDriver>().autoWave = dev.autoWave;
    scene.CreateNode("TrapKeyDriver").AddComponent<TrapKeyDriver>();
    if (dev.autoTowers) scene.CreateNode("AutoTowerDriver").AddComponent<AutoTowerDriver>();
  }
}

}  // namespace scenes
