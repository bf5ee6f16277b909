// The no-sensor level, headless with the program's defaults (frame time, no development
// editor), played by gaze alone: a player who only turns the head (the input script's
// look-at) starts the endless game by dwelling on its button, starts each wave at the wave
// button, strikes the enemies, takes the coins, buys towers from the shop, sets one down
// on the ground, sells another in the sell zone and drops the bridge; the castle holds waves
// 1 to 3. The log tells the story.

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

#include "app/castle-reach/modules.h"
#include "game/bridge_drop.h"
#include "game/castle.h"
#include "game/coin.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/tower_enabled.h"
#include "game/tower_up.h"
#include "platform/core/log.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/headset/headset.h"
#include "platform/localisation/language_manager.h"
#include "platform/physics/physics.h"
#include "scenes/dev_driver.h"
#include "shell/game_version.h"

namespace scenes {
namespace {

using namespace cr;

constexpr double kFrame = 1.0 / 60.0;  // the program's default frame time
constexpr int kWaves = 3;
constexpr double kLimit = 900;  // simulated seconds

// The level as the program loads it, with a head script the player fills as they go.
struct GazeRun {
  GazeRun() {
    game::GameLogic::ResetClassWide();
    GameVersion::ResetForTests();
    Headset::Instance().SetTrueHeadRotation(kIdentity);
    LanguageManager::Instance().LoadLanguage("en");
    app::InstallModules(hooks);
    options.headless = true;
    options.seed = 5;
    options.scene = "level-cardboard";
    engine =
        std::make_unique<Engine>(EngineOptions{.seed = 5, .language = SystemLanguage::English});
    for (auto& created : hooks.engineCreated) created(*engine, options);
    for (auto& add : hooks.registerScenes) add(engine->scenes());
    engine->input().AddSource(head);
    engine->LoadScene("level-cardboard");
  }
  ~GazeRun() {
    for (auto& shutdown : hooks.shutdown) shutdown(*engine);
    engine.reset();
    game::GameLogic::ResetClassWide();
    GameVersion::ResetForTests();
    Headset::Instance().SetTrueHeadRotation(kIdentity);
  }

  int64_t frame() const { return engine->clock().frameCount; }
  // Turns the head to the node in a quarter of a second, from the next frame on; once
  // there, the head stays on it.
  void Look(const std::string& name) {
    if (name == looking && !lookingAt) return;
    looking = name;
    lookingAt = nullptr;
    head->HeadLookAt(name, frame() + 1, 15);
  }
  // The same for one of several nodes of a name (enemies, coins).
  void Look(Node& node) {
    if (lookingAt.Get() == &node) return;
    looking = node.name();
    lookingAt = &node;
    // At the middle of what the gaze meets, not at the feet.
    Vec3 centre(0);
    if (const auto* box = node.GetComponent<ColliderBox>()) centre = box->center;
    if (const auto* ball = node.GetComponent<ColliderSphere>()) centre = ball->center;
    head->HeadLookAt(Ref<Node>(&node), frame() + 1, 10, centre);
  }
  void Step() { engine->RunFrame(kFrame); }
  double seconds() const { return engine->clock().time; }

  AppHooks hooks;
  AppOptions options;
  std::unique_ptr<Engine> engine;
  std::shared_ptr<ScriptedInput> head = std::make_shared<ScriptedInput>();
  std::string looking;
  Ref<Node> lookingAt;
};

// The live enemy nearest the castle, and a coin still to take.
Node* NextEnemy(Engine& engine, Vec3 castle) {
  Node* best = nullptr;
  float bestDistance = 1e9f;
  for (auto* enemy : engine.FindObjectsOfType<game::EnemyHP>()) {
    if (enemy->dead || enemy->HP <= 0 || !enemy->node().CompareTag("Enemy")) continue;
    const float d = glm::length(enemy->transform().position() - castle);
    if (d < bestDistance) best = &enemy->node(), bestDistance = d;
  }
  if (best == nullptr) {
    for (auto* helicopter : engine.FindObjectsOfType<game::HeliHp>()) {
      if (!helicopter->dieing && helicopter->heliHp > 0) return &helicopter->node();
    }
  }
  return best;
}
Node* NextCoin(Engine& engine) {
  for (auto* coin : engine.FindObjectsOfType<game::CoinScript>()) {
    if (!coin->coinTaked) return &coin->node();
  }
  return nullptr;
}

size_t LinesStarting(const LogCapture& log, std::string_view start) {
  size_t n = 0;
  for (const std::string& line : log.Texts()) n += line.rfind(start, 0) == 0;
  return n;
}

TEST(GazeScenario, TheGazeAlonePlaysTheFirstThreeWaves) {
  LogCapture log;
  GazeRun run;
  Engine& engine = *run.engine;

  // The menu: the endless game's button, by dwell.
  run.Look("EndlessGameButton");
  while (game::GameLogic::instance.Get() == nullptr && run.seconds() < 10) run.Step();
  ASSERT_NE(game::GameLogic::instance.Get(), nullptr) << "the gaze did not start the game";
  const float firstLevel = game::GameLogic::instance->level;

  // The towers: one bought and set down on the ground, then one bought and sold.
  enum class Plan { Buy, SetDown, BuySecond, Sell, Done } plan = Plan::Buy;
  bool wasCarrying = false;
  auto* bridge = engine.Find("BridgeDropp")->GetComponent<game::BridgeDrop>();
  ASSERT_NE(bridge, nullptr);
  bool bridgeDropped = false;
  while (run.seconds() < kLimit) {
    game::GameLogic* game = game::GameLogic::instance.Get();
    ASSERT_NE(game, nullptr);
    auto* castle = engine.FindObjectOfType<game::PointToGo>();
    ASSERT_NE(castle, nullptr);
    ASSERT_GT(castle->CastleHP, 0) << "the castle fell in wave " << game->level;
    if (game->level - firstLevel >= kWaves && game->WaitForButton) break;
    auto* carrier = engine.FindObjectOfType<game::TowerUp>(true);
    const bool carrying = carrier != nullptr && carrier->Tower && !carrier->AllowedToPickUp;
    if (carrying && plan == Plan::Buy) plan = Plan::SetDown;
    if (carrying && plan == Plan::BuySecond) plan = Plan::Sell;
    if (wasCarrying && !carrying && plan == Plan::SetDown) plan = Plan::BuySecond;
    if (wasCarrying && !carrying && plan == Plan::Sell) plan = Plan::Done;
    wasCarrying = carrying;
    bridgeDropped = bridgeDropped || bridge->Drop;
    const Node* shopTower = engine.Find("TowerBig(Clone)");
    const auto* shop = shopTower ? shopTower->GetComponent<game::TowerEnabled>() : nullptr;
    const bool canBuy = shop != nullptr && game->Gold >= shop->TowerCost &&
                        (plan == Plan::Buy || plan == Plan::BuySecond);

    // What the player looks at next, most urgent first.
    const bool bridgeReady = bridge->cooldown <= 0 && !bridge->Drop;
    if (carrying) {
      run.Look(plan == Plan::SetDown ? "GroundLeft" : "stackTowers");
    } else if (Node* coin = NextCoin(engine)) {
      run.Look(*coin);
    } else if (Node* enemy = NextEnemy(engine, castle->transform().position())) {
      if (!bridgeDropped && bridgeReady && game->level - firstLevel >= 2) {
        run.Look("BridgeDropp");
      } else {
        run.Look(*enemy);
      }
    } else if (game->WaitForButton && canBuy) {
      run.Look("TowerSpawnPointBIg");
    } else {
      run.Look("JustButton");
    }
    run.Step();
  }

  for (const std::string& line : log.Texts()) {
    if (line.rfind("gaze", 0) == 0 || line.rfind("tower", 0) == 0 || line.rfind("wave", 0) == 0 ||
        line.rfind("trap", 0) == 0 || line.rfind("coin", 0) == 0) {
      std::cout << line << "\n";
    }
  }
  game::GameLogic* game = game::GameLogic::instance.Get();
  ASSERT_NE(game, nullptr);
  EXPECT_GE(game->level - firstLevel, kWaves) << "stopped at " << run.seconds() << " s";
  EXPECT_TRUE(game->WaitForButton);
  EXPECT_EQ(LinesStarting(log, "gaze dwell menu: EndlessGameButton"), 1u);
  EXPECT_GE(LinesStarting(log, "gaze dwell wave button"), static_cast<size_t>(kWaves));
  EXPECT_GT(LinesStarting(log, "gaze strike"), 0u);
  EXPECT_GT(LinesStarting(log, "gaze dwell coin"), 0u);
  EXPECT_GE(LinesStarting(log, "tower bought"), 2u);
  EXPECT_EQ(LinesStarting(log, "tower set down"), 1u);
  EXPECT_EQ(LinesStarting(log, "tower sold"), 1u);
  // Enemies on the bridge stand in its volume: a gaze on them may drop it again.
  EXPECT_GE(LinesStarting(log, "gaze dwell bridge: BridgeDropp"), 1u);
  EXPECT_GE(LinesStarting(log, "trap drop-bridge fired"), 1u);
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 0u);
}

}  // namespace
}  // namespace scenes
