// The level holds every node and tag the game's behaviours look up, within the reach of a
// player who stands at the castle.

#include <gtest/gtest.h>

#include "game/auto_picker.h"
#include "game/bridge_drop.h"
#include "game/bridge_shake.h"
#include "game/castle.h"
#include "game/crab.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/portal.h"
#include "game/rock.h"
#include "game/spawners.h"
#include "game/tower_up.h"
#include "game/tree.h"
#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"
#include "scenes/dev_driver.h"
#include "scenes/level_templates.h"
#include "scenes/register.h"
#include "scenes/trap_key_driver.h"
#include "shell/audio_manager.h"
#include "shell/menu_button.h"

namespace scenes {
namespace {

// Loads the sensor-mode level, starts the endless game through its menu button when there is one,
// and runs a frame, so the tests see a game under way. From there they check that nodes, tags and
// components are wired, that things stand within reach, and how the dev keys, a dying enemy and
// the system language play out over timed frames. Some tests then load the no-sensor level into
// the same engine to compare the two. Class-wide game state is reset before loading and after each
// test.
class Level : public ::testing::Test {
 protected:
  // The argument becomes the engine's system language. English is loaded first whatever it is, so
  // Russian captions can only come from what the level does afterwards.
  explicit Level(cr::SystemLanguage language = cr::SystemLanguage::English)
      : engine_(cr::EngineOptions{.language = language}) {
    cr::game::GameLogic::ResetClassWide();
    cr::LanguageManager::Instance().LoadLanguage("en");
    RegisterAll(engine_.scenes());
    engine_.LoadScene("level");
    // The player starts the endless game from the level's menu.
    if (auto* start = engine_.FindObjectOfType<cr::EndlessGameButton>()) start->StartGame();
    engine_.RunFrame(0.02);
  }
  ~Level() override { cr::game::GameLogic::ResetClassWide(); }

  // A missing node throws with its name, so the reference returned is always to a real node.
  cr::Node& Named(const std::string& name) {
    cr::Node* node = engine_.Find(name);
    if (!node) throw std::runtime_error("no node " + name);
    return *node;
  }
  // Horizontal distance from where the player stands.
  static float Reach(const cr::Node& node) {
    const cr::Vec3 p = node.transform().position();
    // Height is left out and the player is taken to stand at the origin: a node at (0.6, 0.81,
    // 0.8) has a reach of 1.0.
    return std::hypot(p.x, p.z);
  }

  cr::Engine engine_;
};

TEST_F(Level, EveryLookedUpNodeExists) {
  for (const char* name : {"GameLogic", "PointToGo", "PortalMob", "GoldTextObjMoney", "stackTowers",
                           "JustButton", "JustButton 1 (1)", "BoxLookAtThis", "TreeCapsEv",
                           "Kraby1", "rock", "BridgeDropp", "Bridge"}) {
    EXPECT_NE(engine_.Find(name), nullptr) << name;
  }
  EXPECT_NE(Named("GameLogic").GetComponent<cr::game::GameLogic>(), nullptr);
  EXPECT_NE(Named("PointToGo").GetComponent<cr::game::PointToGo>(), nullptr);
  EXPECT_NE(Named("PortalMob").GetComponent<cr::game::PortalActive>(), nullptr);
  EXPECT_TRUE(cr::AudioManager::instance);  // the shared sound player
  EXPECT_TRUE(Named("JustButton").CompareTag("Interactive"));
  EXPECT_EQ(Named("NextWaveText").GetComponent<cr::TextMesh>()->text,
            "Press the button for the next wave");
  for (const char* tag : {"Ground", "Road", "trashOnMap", "ObjForTouch"}) {
    EXPECT_FALSE(cr::FindNodesWithTag(tag).empty()) << tag;
  }
  auto* zombies = engine_.FindObjectOfType<cr::game::ZombieSpawn>();
  ASSERT_NE(zombies, nullptr);
  EXPECT_EQ(zombies->SpawnPoints.size(), 6u);
  for (const auto& exit : zombies->SpawnPoints) EXPECT_TRUE(exit);
}

// The sensor-mode level holds what the tracked scenes show: the sensor's pictures with their
// connection monitor, the play area's grids and the controller; the no-sensor level none.
TEST_F(Level, OnlyTheSensorModeLevelHasTheCalibrationScreenTheGridsAndThePointer) {
  const char* parts[] = {"SensorPictures", "CalibrationScreen", "PlayArea", "PointerController"};
  for (const char* name : parts) EXPECT_NE(engine_.Find(name), nullptr) << name;
  // The second level replaces the first in the same engine, so the names just found must now be
  // gone.
  engine_.LoadScene("level-cardboard");
  engine_.RunFrame(0.02);
  for (const char* name : parts) EXPECT_EQ(engine_.Find(name), nullptr) << name;
}

// Only the no-sensor level is played by gaze: the controller on the eyes with its cursor
// (the fill "Take 001"), its striking hand (the integer "Hit" picks one of five swings)
// and its tower carrier; the sensor-mode level keeps to the hands.
TEST_F(Level, OnlyTheNoSensorLevelHasTheGazeOnTheEyes) {
  // Passing true includes inactive objects, so even a hidden picker in the sensor-mode level would
  // fail this.
  EXPECT_EQ(engine_.FindObjectOfType<cr::game::AutoPicker>(true), nullptr);
  engine_.LoadScene("level-cardboard");
  engine_.RunFrame(0.02);
  auto* gaze = engine_.FindObjectOfType<cr::game::AutoPicker>();
  ASSERT_NE(gaze, nullptr);
  EXPECT_EQ(gaze->node().name(), "Main Camera");
  ASSERT_TRUE(gaze->cursor);
  auto* fill = gaze->cursor->GetComponent<cr::AnimationPlayer>();
  ASSERT_NE(fill, nullptr);
  EXPECT_NE(fill->GetState(cr::game::AutoPicker::kFillState), nullptr);
  ASSERT_TRUE(gaze->handAnim);
  EXPECT_TRUE(gaze->handAnim->HasParameter(cr::game::AutoPicker::kSwingParameter));
  for (int swing = 1; swing <= 5; ++swing) {
    // The state names are the swing number joined to "Hit", from Hit1 to Hit5; each number needs
    // its own state.
    EXPECT_TRUE(gaze->handAnim->HasState("Hit" + std::to_string(swing))) << swing;
  }
  ASSERT_TRUE(gaze->towerUP);
  // The tower carrier has to sit on the very node that the picker uses as its hand.
  EXPECT_EQ(&gaze->towerUP->node(), gaze->cardboardHand.Get());
  EXPECT_TRUE(gaze->pressSound);
  EXPECT_FALSE(gaze->cursor->activeSelf());
  EXPECT_FALSE(gaze->hand->activeSelf());
}

TEST_F(Level, TheShopTheButtonAndThePlaceableGroundAreWithinReach) {
  constexpr float kArm = 1.0f;
  for (const char* name : {"TowerSpawnPoint", "TowerSpawnPointTriple", "TowerSpawnPointBIg",
                           "stackTowers", "JustButton"}) {
    EXPECT_LT(Reach(Named(name)), kArm) << name;
  }
  // Placeable ground: within an arm and a lean.
  for (cr::Node* ground : cr::FindNodesWithTag("Ground"))
    EXPECT_LT(Reach(*ground), 1.2f) << ground->name();
  // The first frame filled the three pedestals.
  EXPECT_NE(engine_.Find("Tower(Clone)"), nullptr);
  EXPECT_NE(engine_.Find("TowerTriple(Clone)"), nullptr);
  EXPECT_NE(engine_.Find("TowerBig(Clone)"), nullptr);
}

TEST_F(Level, TheRocksFallZoneCoversAStretchOfTheRoad) {
  // The rock's fixed fall zone in world coordinates.
  const cr::Vec3 centre{0.01827812f, 0.2540003f, 2.04139f};
  // Half extents around the centre: the zone spans about -1.91 to 1.94 in x, -1.25 to 1.76 in y
  // and -2.17 to 6.25 in z.
  const cr::Vec3 half{1.924801f, 1.508f, 4.212306f};
  int inside = 0;
  for (cr::Node* piece : cr::FindNodesWithTag("Road")) {
    const cr::Vec3 d = piece->transform().position() - centre;
    // A piece counts by its position alone, so one that merely overlaps the zone's edge is not
    // counted.
    if (std::abs(d.x) <= half.x && std::abs(d.y) <= half.y && std::abs(d.z) <= half.z) ++inside;
  }
  EXPECT_GE(inside, 2);
}

TEST_F(Level, TheRockStandsInItsOwnFallZoneAndEveryTrapHasItsBehaviour) {
  auto* rock = Named("rock").GetComponent<cr::game::rock>();
  ASSERT_NE(rock, nullptr);
  const cr::Vec3 d = Named("rock").transform().position() - rock->zoneCentre;
  const cr::Vec3 half = rock->zoneHalfExtents;
  EXPECT_TRUE(std::abs(d.x) <= half.x && std::abs(d.y) <= half.y && std::abs(d.z) <= half.z);
  EXPECT_EQ(rock->zoneCentre, cr::game::rock::kZoneCentre);  // the level keeps the default
  EXPECT_NE(Named("BridgeDropp").GetComponent<cr::game::BridgeDrop>(), nullptr);
  EXPECT_NE(Named("Bridge").GetComponent<cr::game::BridgeE>(), nullptr);
  EXPECT_NE(Named("Kraby1").GetComponent<cr::game::Kraby>(), nullptr);
  EXPECT_NE(Named("TreeCapsEv").GetComponent<cr::game::DerevoActivate>(), nullptr);
  for (const char* name : {"BridgeDropp", "Bridge", "Kraby1", "rock", "TreeCapsEv"}) {
    EXPECT_TRUE(Named(name).CompareTag("ObjForTouch")) << name;
    auto* trigger = Named(name).GetComponent<cr::ColliderBox>();
    ASSERT_NE(trigger, nullptr) << name;
    // All five traps share the touch tag and a trigger box, which reports contact without blocking
    // whatever enters it.
    EXPECT_TRUE(trigger->isTrigger) << name;
  }
}

TEST_F(Level, TheDevelopmentDriverComesOnlyWithDev) {
  EXPECT_EQ(engine_.FindObjectOfType<WaveButtonDriver>(), nullptr);
  EXPECT_EQ(engine_.FindObjectOfType<TrapKeyDriver>(), nullptr);
  // The options are shared state outside the engine. The level already loaded has no drivers, so
  // it is loaded again with dev on.
  CurrentDevOptions() = {.dev = true, .autoWave = false};
  engine_.LoadScene("level");
  engine_.RunFrame(0.02);
  auto* driver = engine_.FindObjectOfType<WaveButtonDriver>();
  ASSERT_NE(driver, nullptr);
  EXPECT_NE(engine_.FindObjectOfType<TrapKeyDriver>(), nullptr);
  auto* game = cr::game::GameLogic::instance.Get();
  ASSERT_NE(game, nullptr);
  // Read before the idle frame, to serve as the baseline for both the idle check and the push.
  const float level = game->level;
  engine_.RunFrame(0.02);
  EXPECT_EQ(game->level, level);  // nothing pushes without W or --auto-wave
  engine_.input().QueueKey(cr::Key::W, true);
  for (int i = 0; i < 3; ++i) engine_.RunFrame(0.02);  // driver, button, game
  EXPECT_EQ(game->level, level + 1);
  // W is pressed and never released, yet three frames bring a single push: holding the key does
  // not repeat it.
  EXPECT_EQ(driver->pushes, 1);
  // Back to the defaults, or the next test's level would load with dev on.
  CurrentDevOptions() = {};
}

}  // namespace
}  // namespace scenes

namespace scenes {
namespace {

TEST_F(Level, AMonkeyAt15IsTintedAndItsDeathAnimationCountsItOut) {
  const auto& t = GetLevelTemplates();
  cr::Node& monkey = engine_.Instantiate(t.monkey, {0, 0.81f, 1.8f}, cr::kIdentity);
  auto* hp = monkey.GetComponent<cr::game::EnemyHP>();
  hp->HP = 15;
  // The monkey is instantiated directly, so the test sets the living count that its death is to
  // bring down.
  cr::game::GameLogic::enemysAlive = 1;
  engine_.RunFrame(0.02);
  auto* skin = monkey.GetComponentInChildren<cr::SkinnedMeshRenderer>();
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->material().color(), cr::Color(1, 0.5f, 0.5f, 0));
  EXPECT_EQ(hp->EnemyHpText->GetComponent<cr::TextMesh>()->text, "HP= 15");

  // Taken while the monkey lives; the reference turns false once the node is destroyed, which the
  // last checks rely on.
  cr::Ref<cr::Node> ref = &monkey;
  hp->HP = 0;
  // One frame is enough for zero health to start the death state and drop the coin, while the
  // living count falls only later.
  engine_.RunFrame(0.02);
  EXPECT_EQ(hp->anim->GetComponent<cr::AnimationController>()->GetCurrentStateInfo().name, "dead1");
  EXPECT_NE(engine_.Find("Coin(Clone)"), nullptr);
  int frames = 0;
  // The cap of 100 frames, or 2 seconds, keeps the test from hanging if the count never falls.
  for (; frames < 100 && cr::game::GameLogic::enemysAlive > 0; ++frames) engine_.RunFrame(0.02);
  EXPECT_EQ(cr::game::GameLogic::enemysAlive, 0);
  // At 0.02 s a frame, 0.8 s is 40 frames, and the tolerance admits 38 to 42.
  EXPECT_NEAR(frames * 0.02, 0.8, 0.05);  // at the end of the 0.8-s death animation
  // The node has to outlast its own counting out.
  EXPECT_TRUE(ref);
  // Twelve frames make 0.24 s, just past the 0.2 s the body remains.
  for (int i = 0; i < 12; ++i) engine_.RunFrame(0.02);
  EXPECT_FALSE(ref);  // 0.2 s later
}

}  // namespace
}  // namespace scenes

namespace scenes {
namespace {

// Runs the same setup as the other level tests with only the system language changed.
class RussianLevel : public Level {
 protected:
  RussianLevel() : Level(cr::SystemLanguage::Russian) {}
};

TEST_F(RussianLevel, OnARussianSystemTheCaptionsAreRussian) {
  engine_.RunFrame(0.02);
  EXPECT_EQ(cr::LanguageManager::Instance().CurrentLanguageCode(), "ru");
  EXPECT_EQ(Named("WaveText").GetComponent<cr::TextMesh>()->text, "Волна: ");
  EXPECT_EQ(Named("NextWaveText").GetComponent<cr::TextMesh>()->text,
            "Нажмите кнопку, чтобы начать следующую волну");
  // The language manager outlives the engine, so English is put back for whatever runs next.
  cr::LanguageManager::Instance().LoadLanguage("en");
}

}  // namespace
}  // namespace scenes
