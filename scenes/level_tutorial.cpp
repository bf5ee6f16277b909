#include "scenes/level_tutorial.h"

#include <iterator>
#include <string>

#include "game/bridge_drop.h"
#include "game/game_logic.h"
#include "game/spawners.h"
#include "game/tower_enabled.h"
#include "game/tutorial_spawner.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "scenes/level_parts.h"
#include "scenes/level_templates.h"
#include "scenes/level_traps.h"
#include "shell/menu_button.h"
#include "tutorial/tutorial.h"

namespace scenes {

namespace {

using cr::Node;

constexpr float kTable = 0.8f;  // the level's ground
const cr::Quat kFacingPlayer = cr::Euler(0, 180, 0);
const Color kPortalColor(0.45f, 0.2f, 0.6f);
const Color kFlashColor(1.0f, 0.8f, 1.0f);
const Color kTipColor(1.0f, 1.0f, 0.75f);

// The captions hang high over the castle, above the player's head and the wave's texts
// (a text reads from its -Z side, toward the player).
constexpr Vec3 kTipsAt{0.0f, 1.98f, 1.4f};
constexpr float kTipHeight = 0.1f;

Node& Child(Node& parent, const std::string& name, Vec3 position) {
  Node& node = parent.CreateChild(name);
  node.transform().SetPosition(position);
  return node;
}

// The portal: a frame standing across the road, solid so that a hand and the gaze meet it,
// with the flash inside shown for each release.
cr::game::TutorialSpawner& BuildPortal(cr::Scene& scene) {
  Node& portal = scene.CreateNode("TutorialPortal");
  portal.SetTag("Interactive");
  portal.transform().SetPosition(TutorialPortalPosition());
  portal.transform().SetRotation(kFacingPlayer);
  AddBoxMesh(portal, {0.36f, 0.42f, 0.04f}, kPortalColor, {0, 0.21f, 0});
  AddBoxCollider(portal, {0.36f, 0.42f, 0.08f}, false, {0, 0.21f, 0});
  Node& flash =
      Child(portal, "TutorialPortalFlash", TutorialPortalPosition() + Vec3(0, 0.21f, -0.03f));
  AddBoxMesh(flash, {0.3f, 0.36f, 0.01f}, kFlashColor);
  flash.SetActive(false);
  auto& spawner = portal.AddComponent<cr::game::TutorialSpawner>();
  spawner.portalFX = &flash;
  return spawner;
}

// With the sensor the portal is far down the road: a post on the traps' lever bar, within
// the touching right hand's reach, takes the touch for it.
void BuildPortalPost(Node& portal, cr::game::TutorialSpawner& spawner) {
  Node& post = Child(portal, "TutorialPortalPost", TutorialPortalPostPosition());
  AddBoxMesh(post, {0.05f, 0.08f, 0.05f}, kPortalColor);
  AddBoxMesh(post, {0.03f, 0.03f, 0.052f}, kFlashColor, {0, 0.02f, 0});
  AddBoxCollider(post, {0.05f, 0.08f, 0.05f}, true);
  post.AddComponent<cr::game::TutorialPortalPost>().portal = &spawner;
}

Node& Tip(Node& tips, int index, const std::string& key) {
  Node& tip = Child(tips, "Tip" + std::to_string(index), kTipsAt);
  Node& caption = Child(tip, "Caption", kTipsAt);
  AddLocalizedText(caption, key, kTipHeight, kTipColor);
  tip.SetActive(false);
  return tip;
}

// The finishing caption: its first text is the countdown's number, large over the words
// (below them it would cover the wave's texts).
Node& FinishTip(Node& tips) {
  Node& tip = Child(tips, "Tip8", kTipsAt);
  Node& number = Child(tip, "Number", kTipsAt + Vec3(0, 0.17f, 0));
  AddText(number, "", kTipHeight * 2, Color(1.0f, 0.85f, 0.3f));
  Node& caption = Child(tip, "Caption", kTipsAt);
  AddLocalizedText(caption, "TipFinish", kTipHeight, kTipColor);
  tip.SetActive(false);
  return tip;
}

// A working tower on the near right ground, hidden until the helicopter step shows it.
Node& BuildTestTower(cr::Scene& scene, const LevelTemplates& t) {
  Vec3 at{0.4f, kTable + 0.3f, 0.45f};
  if (Node* ground = scene.engine().Find("GroundRight")) at = ground->transform().position();
  Node& tower = scene.engine().Instantiate(t.tower, at, cr::Quat(1, 0, 0, 0));
  tower.SetName("TutorialTestTower");
  if (auto* working = tower.GetComponent<cr::game::TowerEnabled>()) working->enable = true;
  tower.SetActive(false);
  return tower;
}

// The zombies' exits of the tutorial: on the placeable ground right of the road's last
// stretch, off the walkable road, so that the zombies stand where they come out, within
// the touching hand's reach. Being in the loaded scene (the level's own zombie spawner is
// kept across scene loads with the game state), it is the first the tutorial finds.
Node& BuildZombieExits(cr::Scene& scene, const LevelTemplates& t) {
  Node& spawn = scene.CreateNode("TutorialZombieSpawn");
  spawn.transform().SetRotation(kFacingPlayer);
  auto& spawner = spawn.AddComponent<cr::game::ZombieSpawn>();
  spawner.EnemyTemplate = t.zombie;
  Vec3 ground{0.4f, kTable + 0.3f, 0.45f};
  if (Node* pad = scene.engine().Find("GroundRight")) ground = pad->transform().position();
  // In pairs, the later pairs the likelier: the nearest spots last.
  const float alongZ[] = {0.3f, 0.45f, 0.15f, 0.3f, 0.0f, 0.15f};
  for (size_t i = 0; i < std::size(alongZ); ++i) {
    Node& exit = Child(spawn, "TutorialZombieExit" + std::to_string(i),
                       ground + Vec3(0.1f, 0.005f, alongZ[i] - 0.1f));
    AddBoxMesh(exit, {0.1f, 0.01f, 0.1f}, Color(0.35f, 0.25f, 0.18f));
    spawner.SpawnPoints.push_back(&exit);
  }
  spawn.SetActive(false);
  return spawn;
}

}  // namespace

// On the road's middle stretch (from the bend past the drop bridge toward the shaking
// bridge), 7.3 m of road before the castle.
cr::Vec3 TutorialPortalPosition() { return {-1.40f, kTable + 0.01f, 5.37f}; }

// At the right end of the traps' lever bar, for the touching (right) hand.
cr::Vec3 TutorialPortalPostPosition() {
  return {3 * kLeverSpacing, kTable + kLeverLift, kLeverDepth};
}

void AddLevelTutorial(cr::Scene& scene, LevelMode mode) {
  const LevelTemplates& t = GetLevelTemplates();
  cr::game::TutorialSpawner& spawner = BuildPortal(scene);
  Node& portal = spawner.node();
  if (mode == LevelMode::Sensor) BuildPortalPost(portal, spawner);
  portal.SetActive(false);

  Node& tips = scene.CreateNode("TutorialTips");
  Node& tower = BuildTestTower(scene, t);
  Node& zombies = BuildZombieExits(scene, t);

  Node& node = scene.CreateNode("Tutorial");
  node.SetActive(false);
  auto& tutorial = node.AddComponent<cr::tutorial::Tutorial>();
  tutorial.cyclopTemplate = t.monster;
  tutorial.zombieTemplate = t.zombie;
  tutorial.monkeyTemplate = t.monkey;
  tutorial.helicopterTemplate = t.helicopter;
  tutorial.tips.resize(9);
  tutorial.tips[cr::tutorial::Tutorial::kTipStrike] = &Tip(tips, 0, "TipStrike");
  tutorial.tips[cr::tutorial::Tutorial::kTipBridge] = &Tip(tips, 1, "TipBridge");
  tutorial.tips[cr::tutorial::Tutorial::kTipBuy] = &Tip(tips, 2, "TipBuyTower");
  tutorial.tips[cr::tutorial::Tutorial::kTipHelicopter] = &Tip(tips, 5, "TipHelicopter");
  tutorial.tips[cr::tutorial::Tutorial::kTipZombies] = &Tip(tips, 6, "TipZombies");
  tutorial.tips[cr::tutorial::Tutorial::kTipPortal] =
      &Tip(tips, 7, mode == LevelMode::Sensor ? "TipPortal" : "TipPortalGaze");
  tutorial.tips[cr::tutorial::Tutorial::kTipFinish] = &FinishTip(tips);
  tips.SetActive(false);
  if (Node* logic = scene.FindRoot("GameLogic")) {
    tutorial.gameLogic = logic->GetComponent<cr::game::GameLogic>();
  }
  if (Node* bridge = scene.engine().Find("BridgeDropp")) {
    tutorial.bridges.emplace_back(bridge->GetComponent<cr::game::BridgeDrop>());
  }
  tutorial.testTower = &tower;

  // The menu's button shows the game, the portal, the captions and the tutorial, in that
  // order: the tutorial wakes with the game state it closes the shop of.
  if (auto* button = cr::FindObjectOfType<cr::TutorialButton>(true)) {
    button->enableOnStart.push_back(&portal);
    button->enableOnStart.push_back(&zombies);
    button->enableOnStart.push_back(&tips);
    button->enableOnStart.push_back(&node);
  }
}

}  // namespace scenes
