#include "game/auto_picker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "game/bridge_drop.h"
#include "game/coin.h"
#include "game/crab.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/tower_up.h"
#include "game/tree.h"
#include "game_fixture.h"
#include "platform/animation/animation.h"
#include "platform/physics/physics.h"
#include "shell/game_version.h"
#include "shell/menu_button.h"

namespace cr::game::testing {
namespace {

// The gaze controller on a view high above the wave scene, looking along +Z at targets
// three metres ahead; turning the view is aiming its node.
class Gaze : public GameFixture {
 protected:
  static constexpr float kHeight = 10;

  Gaze() {
    GameVersion::currentPlatform = Platform::Default;
    MakePicker();
  }
  ~Gaze() override { GameVersion::ResetForTests(); }

  // A fresh controller with its cursor, hand and carrier (a former one goes).
  void MakePicker() {
    if (picker_ != nullptr) {
      for (Node* old : {&picker_->node(), picker_->cursor.Get(), picker_->hand.Get(),
                        picker_->cardboardHand.Get()}) {
        Destroy(old);
      }
    }
    Node& view = engine_.CreateNode("View");
    view.transform().SetPosition(kEye);
    Node& cursor = engine_.CreateNode("Cursor");
    auto fill = std::make_shared<AnimationClip>();
    fill->name = AutoPicker::kFillState;
    cursor.AddComponent<AnimationPlayer>().AddClip(fill);
    cursor.SetActive(false);
    Node& hand = engine_.CreateNode("GazeHand");
    hand.AddComponent<AnimationController>().AddParameter(AutoPicker::kSwingParameter,
                                                          ParameterType::Int);
    hand.SetActive(false);
    Node& carrierNode = engine_.CreateNode("CardboardHand");
    carrier_ = &carrierNode.AddComponent<TowerUp>();
    carrierNode.SetActive(false);
    picker_ = &view.AddComponent<AutoPicker>();
    picker_->cursor = &cursor;
    picker_->hand = &hand;
    picker_->cardboardHand = &carrierNode;
    picker_->towerUP = carrier_;
    picker_->pressSound = Clip("press");
    LookAway();
    Frame();
  }

  // A solid box 40 cm wide at `x` on the line of sight.
  Node& Target(const std::string& name, const std::string& tag, float x = 0) {
    Node& node = engine_.CreateNode(name);
    node.SetTag(tag);
    node.transform().SetPosition(kEye + Vec3(x, 0, 3));
    auto& box = node.AddComponent<ColliderBox>();
    box.size = Vec3(0.4f);
    return node;
  }
  void LookAt(const Node& target) { picker_->transform().LookAt(target.transform().position()); }
  void LookAway() { picker_->transform().LookAt(kEye + Vec3(0, 50, 0)); }
  void Tap() { engine_.input().QueueButton(0, true); }
  void Untap() { engine_.input().QueueButton(0, false); }
  bool CursorShown() const { return picker_->cursor->activeSelf(); }
  size_t Routines() { return engine_.routines().Count(); }

  static constexpr Vec3 kEye{0, kHeight, 0};
  AutoPicker* picker_ = nullptr;
  TowerUp* carrier_ = nullptr;
};

TEST_F(Gaze, MovingTheGazeToASecondTargetKeepsTheFirstDwell) {
  auto& first = Target("First", "Interactive", -1).AddComponent<BridgeDrop>();
  auto& second = Target("Second", "Interactive", 1).AddComponent<BridgeDrop>();
  LookAt(first.node());
  Frame();
  LookAt(second.node());
  Run(picker_->PickTimer - 0.1);
  EXPECT_TRUE(picker_->picking);
  EXPECT_FALSE(first.Drop);
  Run(0.2);
  EXPECT_TRUE(first.Drop);
  EXPECT_FALSE(second.Drop);
}

// The fill plays at the speed that makes it full when the dwell is over.
TEST_F(Gaze, TheCursorShowsAndFillsOverTheDwell) {
  LookAt(Target("Bridge", "Interactive").AddComponent<BridgeDrop>().node());
  Frame();
  EXPECT_TRUE(CursorShown());
  auto* player = picker_->cursor->GetComponent<AnimationPlayer>();
  EXPECT_TRUE(player->IsPlaying(AutoPicker::kFillState));
  EXPECT_FLOAT_EQ(player->GetState(AutoPicker::kFillState)->speed, 1 / picker_->PickTimer);
}

// Looking at a trap shows the cursor only when the trap can act.
TEST_F(Gaze, ATrapThatCoolsDownTakesNoDwell) {
  struct Case {
    const char* name;
    std::function<void(Node&)> make;  // the trap once it has started
    bool dwells;
  };
  const Case cases[] = {
      {"ready bridge", [](Node& n) { n.AddComponent<BridgeDrop>(); }, true},
      {"cooling bridge", [](Node& n) { n.AddComponent<BridgeDrop>(); }, false},
      {"dropping bridge", [](Node& n) { n.AddComponent<BridgeDrop>(); }, false},
      {"ready tree", [](Node& n) { n.AddComponent<DerevoActivate>(); }, true},
      {"cooling tree", [](Node& n) { n.AddComponent<DerevoActivate>(); }, false},
      {"ready crab", [](Node& n) { n.AddComponent<Kraby>(); }, true},
      {"cooling crab", [](Node& n) { n.AddComponent<Kraby>(); }, false},
  };
  float x = -1.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node& trap = Target(c.name, "Interactive", x);
    x += 0.5f;
    c.make(trap);
    LookAway();
    Frame();
    const std::string name = c.name;
    if (auto* bridge = trap.GetComponent<BridgeDrop>()) {
      bridge->cooldown = name == "cooling bridge" ? 5 : 0;
      bridge->Drop = name == "dropping bridge";
    }
    if (auto* tree = trap.GetComponent<DerevoActivate>()) {
      tree->TimerCooldown = name == "cooling tree" ? 5 : 0;
    }
    if (auto* crab = trap.GetComponent<Kraby>()) crab->cooldown = name == "cooling crab" ? 5 : 0;
    LookAt(trap);
    Frame();
    EXPECT_EQ(picker_->picking, c.dwells);
    EXPECT_EQ(CursorShown(), c.dwells);
  }
}

// A taken coin leaves the cursor shown; a glance at a cooling bridge hides it at once.
TEST_F(Gaze, ACoolingBridgeHidesAShownCursorAtOnce) {
  auto& coin = Target("Coin", "Coin", -1).AddComponent<CoinScript>();
  coin.Timerr = 100;
  auto& bridge = Target("Bridge", "Interactive", 1).AddComponent<BridgeDrop>();
  LookAt(coin.node());
  Frame();
  bridge.cooldown = 5;
  LookAt(Target("Wall", "Interactive", 3));  // neither ground nor untagged: nothing hides
  for (int i = 0; i < 500 && !coin.coinTaked; ++i) Frame();
  ASSERT_TRUE(coin.coinTaked);
  ASSERT_TRUE(CursorShown());
  ASSERT_FALSE(picker_->picking);
  LookAt(bridge.node());
  Frame();
  EXPECT_FALSE(CursorShown());
}

// The coin's dwell is not cancelled by looking away; on GearVR only a tap takes it.
TEST_F(Gaze, ACoinLookedAtForOneStepIsTakenUnlessATapIsMissing) {
  struct Case {
    Platform platform;
    bool tap;
    bool taken;
  };
  for (const Case c : {Case{Platform::Default, false, true}, Case{Platform::GearVR, false, false},
                       Case{Platform::GearVR, true, true}}) {
    SCOPED_TRACE(std::string(PlatformName(c.platform)) + (c.tap ? " with a tap" : ""));
    GameVersion::currentPlatform = c.platform;
    auto& coin = Target("Coin", "Coin").AddComponent<CoinScript>();
    coin.Timerr = 100;  // it stays resting where it is
    LookAt(coin.node());
    Frame();
    LookAway();
    Run(picker_->PickTimer + 3);
    if (c.tap) {
      Tap();
      Frame();
      Untap();
      Frame();
    }
    EXPECT_EQ(coin.coinTaked, c.taken);
    Destroy(coin.node());
    Run(0.1);
  }
}

TEST_F(Gaze, OnGearVRADwellNeverCompletesWithoutATap) {
  GameVersion::currentPlatform = Platform::GearVR;
  auto& bridge = Target("Bridge", "Interactive").AddComponent<BridgeDrop>();
  LookAt(bridge.node());
  Run(30);
  EXPECT_FALSE(bridge.Drop);
  EXPECT_TRUE(picker_->picking);
  EXPECT_TRUE(CursorShown());
  Tap();
  Frame();
  EXPECT_TRUE(bridge.Drop);
  EXPECT_FALSE(CursorShown());
}

TEST_F(Gaze, TheWaveButtonTakesADwellOnlyWhileTheGameWaitsAndNoWaveIsPending) {
  Node& button = button_->node();
  button.SetTag("Interactive");
  button.transform().SetPosition(kEye + Vec3(0, 0, 3));
  button.AddComponent<ColliderBox>().size = Vec3(0.4f);
  struct Case {
    const char* name;
    bool waits;
    bool pending;
    bool dwells;
  };
  for (const Case c : {Case{"waiting", true, false, true}, Case{"playing", false, false, false},
                       Case{"pending", true, true, false}}) {
    SCOPED_TRACE(c.name);
    LookAway();
    Frame();
    GameLogic::enemysAlive = c.waits ? 0 : 3;  // the game waits while no enemy is alive
    game_->WaitForButton = c.waits;
    composer_->LevelRun = c.pending;
    LookAt(button);
    Frame();
    EXPECT_EQ(picker_->picking, c.dwells);
    composer_->LevelRun = false;
  }
  GameLogic::enemysAlive = 0;
  const int level = game_->level;
  Run(picker_->PickTimer + 0.1);
  EXPECT_EQ(game_->level, level + 1);
}

// With the phone-only viewer the gaze strikes by itself, every kSwingTime while it rests;
// on GearVR each strike needs a tap; elsewhere nothing strikes.
TEST_F(Gaze, AnEnemyIsStruckWhereThePlatformAllows) {
  struct Case {
    std::optional<Platform> platform;
    bool tap;
    float lost;  // in 1.25 s of gaze
  };
  const Case cases[] = {{Platform::Default, false, 3 * AutoPicker::kEnemyDamage},
                        {Platform::GearVR, false, 0},
                        {Platform::GearVR, true, AutoPicker::kEnemyDamage},
                        {Platform::IOS, true, 0},
                        {std::nullopt, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform ? std::string(PlatformName(*c.platform)) : "no platform");
    GameVersion::currentPlatform = c.platform;
    auto& enemy = Target("Zombie", "Enemy").AddComponent<EnemyHP>();
    enemy.HP = 1000;
    LookAt(enemy.node());
    if (c.tap) Tap();
    Frame();
    Untap();
    Run(1.25);
    EXPECT_FLOAT_EQ(1000 - enemy.HP, c.lost);
    Destroy(enemy.node());
    LookAway();
    Run(1);
  }
}

// A monster that lies knocked down and crawls is left alone; a standing one counts the hit
// toward its knock-down.
TEST_F(Gaze, AKnockedDownMonsterIsNotStruck) {
  struct Case {
    const char* name;
    float timerToGetUp;
    float lost;
    float tickle;
  };
  for (const Case c :
       {Case{"standing", 0, AutoPicker::kEnemyDamage, 1}, Case{"crawling", 3, 0, 0}}) {
    SCOPED_TRACE(c.name);
    Node& node = Target("Monster", "Enemy");
    auto& enemy = node.AddComponent<EnemyHP>();
    enemy.HP = 1000;
    auto& walker = node.AddComponent<MonsterMobDest>();
    walker.SetEnabled(false);  // the knock-down state stays as set
    walker.TimerToGetUp = c.timerToGetUp;
    LookAt(node);
    Frame();
    EXPECT_FLOAT_EQ(1000 - enemy.HP, c.lost);
    EXPECT_FLOAT_EQ(walker.tickle, c.tickle);
    EXPECT_EQ(picker_->hitting, c.lost > 0);
    Destroy(node);
    LookAway();
    Run(1);
  }
}

// A strike knocks a helicopter along a unit vector of {-1, 0} draws, or stops it when all
// three draws are 0 (never a vector of NaNs).
TEST_F(Gaze, AStruckHelicopterFliesOnAlongAUnitVectorOrStops) {
  Node& node = Target("Helicopter", "Helicopter");
  auto& helicopter = node.AddComponent<HeliHp>();
  helicopter.heliHp = 100000;
  auto& body = node.AddComponent<RigidBody>();
  body.useGravity = false;
  body.drag = 0;
  LookAt(node);
  int strikes = 0, stopped = 0;
  float hp = helicopter.heliHp;
  for (int i = 0; i < 3000 && (strikes < 40 || stopped == 0); ++i) {
    picker_->transform().LookAt(node.transform().position());
    Frame();
    if (helicopter.heliHp == hp) continue;
    EXPECT_FLOAT_EQ(hp - helicopter.heliHp, AutoPicker::kHelicopterDamage);
    hp = helicopter.heliHp;
    ++strikes;
    const float speed = glm::length(body.velocity());
    ASSERT_FALSE(std::isnan(speed));
    if (speed < 1e-4f) {
      ++stopped;
    } else {
      EXPECT_NEAR(speed, 1, 1e-3f);
    }
    // The knock moves it; put it back in the line of sight.
    body.SetVelocity(Vec3(0));
    node.transform().SetPosition(kEye + Vec3(0, 0, 3));
  }
  EXPECT_GE(strikes, 40);
  EXPECT_GT(stopped, 0);
}

// A target that goes away during its dwell or its strike leaves a defined state: no cursor,
// no hand, and no routine of the controller left behind, on either platform.
TEST_F(Gaze, ATargetDestroyedMidwayLeavesNoRoutineBehind) {
  struct Case {
    const char* name;
    Platform platform;
    const char* tag;
    std::function<void(Node&)> make;
  };
  const Case cases[] = {
      {"bridge", Platform::Default, "Interactive", [](Node& n) { n.AddComponent<BridgeDrop>(); }},
      {"bridge on GearVR", Platform::GearVR, "Interactive",
       [](Node& n) { n.AddComponent<BridgeDrop>(); }},
      {"coin", Platform::Default, "Coin",
       [](Node& n) { n.AddComponent<CoinScript>().Timerr = 100; }},
      {"coin on GearVR", Platform::GearVR, "Coin",
       [](Node& n) { n.AddComponent<CoinScript>().Timerr = 100; }},
      {"enemy", Platform::Default, "Enemy", [](Node& n) { n.AddComponent<EnemyHP>().HP = 1000; }},
      {"helicopter", Platform::Default, "Helicopter",
       [](Node& n) { n.AddComponent<HeliHp>().heliHp = 1000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameVersion::currentPlatform = c.platform;
    const size_t before = Routines();
    Node& target = Target(c.name, c.tag);
    c.make(target);
    LookAt(target);
    Frame();
    EXPECT_GT(Routines(), before);
    Run(0.2);
    // The coin's dwell goes on with the gaze elsewhere: it must end by itself.
    LookAt(Target("Empty", "Untagged", 5));
    Destroy(target);
    Run(picker_->PickTimer + 1);
    EXPECT_FALSE(picker_->picking);
    EXPECT_FALSE(picker_->hitting);
    EXPECT_FALSE(CursorShown());
    EXPECT_FALSE(picker_->hand->activeSelf());
    EXPECT_EQ(Routines(), before);
  }
}

// The tower for sale: the carrier shows, and after the dwell its purchase delay is over
// while the cursor stays; with a tower in the carrier, the sell zone takes the carrier's
// sale time.
TEST_F(Gaze, ATowerDwellEndsThePurchaseDelayAndTheSellZoneTakesTheSaleTime) {
  Node& tower = Target("Tower", "Tower", -1);
  LookAt(tower);
  Frame();
  EXPECT_TRUE(picker_->cardboardHand->activeSelf());
  EXPECT_EQ(picker_->currentTag, "Tower");
  int frames = 1;
  for (; frames < 500 && carrier_->timerr > 0; ++frames) Frame();
  EXPECT_NEAR(frames * kFrame, picker_->PickTimer, 2 * kFrame);
  EXPECT_FALSE(picker_->picking);
  EXPECT_TRUE(CursorShown());

  Node& zone = Target("stackTowers", "Interactive", 1);
  carrier_->Tower = &tower;  // carried: bought and not set down
  carrier_->AllowedToPickUp = false;
  LookAway();
  Frame();
  LookAt(zone);
  Frame();
  auto* player = picker_->cursor->GetComponent<AnimationPlayer>();
  EXPECT_FLOAT_EQ(player->GetState(AutoPicker::kFillState)->speed, 1 / carrier_->dissapearTime);
  frames = 1;
  for (; frames < 500 && picker_->picking; ++frames) Frame();
  EXPECT_NEAR(frames * kFrame, carrier_->dissapearTime, 2 * kFrame);
  EXPECT_FALSE(CursorShown());
}

TEST_F(Gaze, AMenuButtonIsPressedByTheGazeAndActsAfterTheDwell) {
  Node& menu = engine_.CreateNode("Menu");
  Node& buttonNode = Target("EndlessGameButton", "MenuButton");
  buttonNode.transform().SetParent(&menu);
  auto& button = buttonNode.AddComponent<EndlessGameButton>();
  Node& game = engine_.CreateNode("Game");
  game.SetActive(false);
  button.enableOnStart.push_back(&game);
  // The controller runs after the button in each physics step, so that its press is not
  // cleared by the button's own reset of the step.
  MakePicker();
  LookAt(buttonNode);
  Frame();
  Frame();
  EXPECT_GT(button.pressedTime, 0);
  EXPECT_EQ(picker_->currentTag, "MenuButton");
  Run(picker_->PickTimer + 0.05);
  EXPECT_TRUE(game.activeSelf());
  EXPECT_FALSE(menu.activeSelf());
}

}  // namespace
}  // namespace cr::game::testing
