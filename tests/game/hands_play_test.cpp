// The hands in the game: what a touch or a slam does to what it meets, and the tower
// carrier's purchase, carrying pose, setting down and sale. Contacts are handed to the
// behaviours as the physics step would; the placing probe casts against real physics.

#include <gtest/gtest.h>

#include "game/bridge_drop.h"
#include "game/bridge_shake.h"
#include "game/crab.h"
#include "game/hand_position_raycast.h"
#include "game/hand_speed.h"
#include "game/hand_touch_relay.h"
#include "game/hand_touch_trigger.h"
#include "game/hand_trigger_hit.h"
#include "game/rock.h"
#include "game/tower_marks.h"
#include "game/tower_up.h"
#include "game/tree.h"
#include "shell/game_version.h"
#include "tower_fixture.h"

namespace cr::game::testing {
namespace {

class HandsPlay : public TowerFixture {
 protected:
  HandsPlay() {
    GameVersion::usedSensaro = true;
    Node& hand = engine_.CreateNode("RightHand");
    hand.SetLayer(2);
    probe_ = &hand.AddComponent<HandSpeed>();
    slamProbe_ = &hand.AddComponent<SpeedOfHand>();
    touch_ = &hand.AddComponent<HandTouchTrigger>();
    touch_->press = Clip("press");
    touch_->missAttack = Clip("miss");
    Node& left = engine_.CreateNode("LeftHand");
    left.SetLayer(2);
    leftProbe_ = &left.AddComponent<SpeedOfHand>();
    slam_ = &left.AddComponent<HandTriggerHit>();
    Frame();
  }
  ~HandsPlay() override { GameVersion::usedSensaro = false; }

  // The touch hand as it enters a collider, having moved `step` in the last frame.
  void Touch(Node& target, Vec3 step = {0, 0, 0.05f}) {
    probe_->SpeedVector = step;
    probe_->speed = Magnitude(step);
    touch_->speedAllowed = probe_->speed > touch_->speedToReact;
    touch_->OnTriggerEnter(*target.GetComponent<ColliderBase>());
  }
  void Slam(Node& target, float speed) {
    leftProbe_->speedOfHand = speed;
    slam_->OnTriggerStay(*target.GetComponent<ColliderBase>());
  }
  Node& Trap(const char* name) {
    Node& node = engine_.CreateNode(name);
    node.SetTag("ObjForTouch");
    node.AddComponent<ColliderBox>();
    return node;
  }

  HandSpeed* probe_ = nullptr;
  SpeedOfHand* slamProbe_ = nullptr;
  SpeedOfHand* leftProbe_ = nullptr;
  HandTouchTrigger* touch_ = nullptr;
  HandTriggerHit* slam_ = nullptr;
};

TEST_F(HandsPlay, SwingThresholdsByDistancePerFrame) {
  struct Case {
    float moved;
    bool swings;  // provokes the crab
  };
  const Case cases[] = {
      {0.0f, false}, {0.01f, false}, {0.04f, false}, {0.0401f, true}, {0.2f, true}};
  for (const Case& c : cases) {
    Node& crabNode = Trap("Kraby1");
    auto& crab = crabNode.AddComponent<Kraby>();
    Node& zombie = MakeFoe(Foe::Zombie, {0, 0, 0}, 100);
    Touch(crabNode, {0, 0, c.moved});
    Touch(zombie, {0, 0, c.moved});
    EXPECT_EQ(crab.Hitted, c.swings) << c.moved;
    EXPECT_EQ(HP(zombie), 97.5f) << "a slow hand still hurts: " << c.moved;
    Destroy(crabNode);
    Destroy(zombie);
    Frame();
  }
}

// A lever relays the hand's touch to its trap as the trap's own, solid for the tree: a
// strike through it provokes the trap, a slow touch only what a slow touch of the trap would.
TEST_F(HandsPlay, ALeverPassesTheHandsTouchToItsTrap) {
  struct Case {
    const char* trap;
    float moved;
    bool fires;
  };
  const Case cases[] = {{"Kraby1", 0.05f, true},      {"Kraby1", 0.02f, false},
                        {"rock", 0.05f, true},        {"rock", 0.02f, false},
                        {"Bridge", 0.05f, true},      {"Bridge", 0.02f, false},
                        {"BridgeDropp", 0.05f, true}, {"BridgeDropp", 0.02f, false},
                        {"TreeCapsEv", 0.02f, true},  {"TreeCapsEv", 0.005f, false}};
  for (const Case& c : cases) {
    Node& trap = Trap(c.trap);
    const std::string name = c.trap;
    auto fired = [&]() -> bool {
      if (name == "Kraby1") return trap.GetComponent<Kraby>()->Hitted;
      if (name == "rock") return trap.GetComponent<rock>()->Hitted;
      if (name == "Bridge") return trap.GetComponent<BridgeE>()->Hitted;
      if (name == "BridgeDropp") return trap.GetComponent<BridgeDrop>()->Drop;
      return trap.GetComponent<DerevoActivate>()->TriggerCheck;
    };
    if (name == "Kraby1") trap.AddComponent<Kraby>();
    if (name == "rock") trap.AddComponent<rock>();
    if (name == "Bridge") trap.AddComponent<BridgeE>();
    if (name == "BridgeDropp") trap.AddComponent<BridgeDrop>();
    if (name == "TreeCapsEv") trap.AddComponent<DerevoActivate>();
    Node& lever = engine_.CreateNode(name + "Lever");
    lever.AddComponent<ColliderBox>().isTrigger = true;
    lever.AddComponent<HandTouchRelay>().target = &trap;
    Touch(lever, {0, 0, c.moved});
    EXPECT_EQ(fired(), c.fires) << c.trap << " " << c.moved;
    Destroy(lever);
    Destroy(trap);
    Frame();
  }
}

// The slam hand's strike through a lever provokes its trap too.
TEST_F(HandsPlay, ASlamThroughALeverProvokesItsTrap) {
  Node& crabNode = Trap("Kraby1");
  auto& crab = crabNode.AddComponent<Kraby>();
  Node& lever = engine_.CreateNode("Kraby1Lever");
  lever.AddComponent<ColliderBox>().isTrigger = true;
  lever.AddComponent<HandTouchRelay>().target = &crabNode;
  leftProbe_->speedOfHand = 0.6f;
  slam_->OnTriggerEnter(*lever.GetComponent<ColliderBase>());
  EXPECT_TRUE(crab.Hitted);
}

TEST_F(HandsPlay, ATouchHurtsAZombieAStandingMonsterButNotACrawlingOne) {
  Node& zombie = MakeFoe(Foe::Zombie, {0, 0, 0}, 100);
  Node& monster = MakeFoe(Foe::Monster, {1, 0, 0}, 100);
  Node& crawler = MakeFoe(Foe::Monster, {2, 0, 0}, 100);
  crawler.GetComponent<MonsterMobDest>()->TimerToGetUp = 3;
  Touch(zombie);
  Touch(monster);
  EXPECT_EQ(HP(zombie), 97.5f);
  EXPECT_EQ(HP(monster), 95.0f);
  EXPECT_EQ(monster.GetComponent<MonsterMobDest>()->tickle, 1.0f);
  EXPECT_EQ(SharedSounds().lastOneShot(), touch_->press);
  EXPECT_EQ(touch_->enemyHitCooldown, HandTouchTrigger::kCrawlPoseTime);
  const int sounds = SharedSounds().oneShotCount();
  Touch(crawler);
  EXPECT_EQ(HP(crawler), 100.0f);
  EXPECT_EQ(crawler.GetComponent<MonsterMobDest>()->tickle, 0.0f);
  EXPECT_EQ(SharedSounds().oneShotCount(), sounds + 1);
  EXPECT_EQ(SharedSounds().lastOneShot(), touch_->missAttack);
}

TEST_F(HandsPlay, WithoutTheSensorOnlyCoinsReact) {
  GameVersion::usedSensaro = false;
  Node& zombie = MakeFoe(Foe::Zombie, {0, 0, 0}, 100);
  Node& heli = MakeFoe(Foe::Helicopter, {1, 0, 0}, 100);
  button_->node().AddComponent<ColliderBox>().isTrigger = true;
  Node& coin = Instantiate(coin_);
  coin.SetTag("Coin");
  coin.AddComponent<ColliderSphere>().isTrigger = true;
  Touch(zombie);
  Touch(heli);
  Touch(button_->node());
  Touch(coin);
  EXPECT_EQ(HP(zombie), 100.0f);
  EXPECT_EQ(HP(heli), 100.0f);
  EXPECT_FALSE(button_->allowToPush);
  EXPECT_TRUE(coin.GetComponent<CoinScript>()->coinTaked);
}

TEST_F(HandsPlay, AHelicopterHitFromBelowFliesStraightUp) {
  Node& heli = MakeFoe(Foe::Helicopter, {0, 1, 0}, 100);
  auto& body = heli.AddComponent<RigidBody>();
  body.useGravity = false;
  Frame();
  Touch(heli, {0, 0.02f, 0});
  EXPECT_NEAR(Distance(body.velocity(), {0, 0.6f, 0}), 0.0f, 1e-5f);
  EXPECT_EQ(HP(heli), 90.0f);
}

TEST_F(HandsPlay, TwoSlamsWithinTheCooldownDealOneBlow) {
  Node& monster = MakeFoe(Foe::Monster, {0, 0, 0}, 200);
  Slam(monster, 0.5f);  // not faster than the slam speed
  EXPECT_EQ(HP(monster), 200.0f);
  Slam(monster, 0.6f);
  EXPECT_EQ(HP(monster), 140.0f);
  EXPECT_EQ(game_->CoolDownForHitMobs, HandTriggerHit::kCooldown);
  Run(9.5);
  Slam(monster, 0.6f);
  EXPECT_EQ(HP(monster), 140.0f);
  Run(0.6);
  Slam(monster, 0.6f);
  EXPECT_EQ(HP(monster), 80.0f);
}

// Through real contacts: a slam hand that arrives on an enemy within one physics step is
// inside it in that step, and slams when it came farther than the slam speed.
TEST_F(HandsPlay, AHandArrivingFastOnAnEnemySlamsItInTheStepItEnters) {
  struct Case {
    float from;  // metres before the enemy, the step before
    bool slams;
  };
  const Case cases[] = {{0.45f, false}, {0.55f, true}, {1.0f, true}};
  Node& hand = engine_.CreateNode("SlamHand");
  hand.SetLayer(2);
  auto& trigger = hand.AddComponent<ColliderSphere>();
  trigger.radius = 0.05f;
  trigger.isTrigger = true;
  auto& body = hand.AddComponent<RigidBody>();
  body.isKinematic = true;
  body.useGravity = false;
  hand.AddComponent<SpeedOfHand>();
  hand.AddComponent<HandTriggerHit>();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Vec3 at{3.0f * static_cast<float>(i), 0, 0};
    Node& monster = MakeFoe(Foe::Monster, at, 200);
    game_->CoolDownForHitMobs = 0;
    hand.transform().SetPosition(at - Vec3(0, 0, c.from));
    Run(0.1);
    hand.transform().SetPosition(at);
    Run(0.1);
    EXPECT_EQ(HP(monster), c.slams ? 140.0f : 200.0f) << c.from;
    Destroy(monster);
  }
}

TEST_F(HandsPlay, DuringTheGameOverHandsLeaveEnemiesAlone) {
  Node& zombie = MakeFoe(Foe::Zombie, {0, 0, 0}, 100);
  GameLogic::GameOver = true;
  Touch(zombie);
  Slam(zombie, 1.0f);
  EXPECT_EQ(HP(zombie), 100.0f);
  EXPECT_EQ(game_->CoolDownForHitMobs, 0.0f);
  GameLogic::GameOver = false;
}

TEST_F(HandsPlay, HoldingTheSlamHandOnATowerBuysItOnlyWithMoreGoldThanItCosts) {
  TowerEnabled& tower = MakeTower({0, 0, 0}, 1, MakeBullet("Bullet", {.standard = true}));
  tower.TowerCost = 50;
  auto& mark = tower.node().AddComponent<TowerTakeDrop>();
  game_->Gold = 50;
  ColliderBase& body = tower.node().AddComponent<ColliderBox>();
  for (int i = 0; i < 200; ++i) {
    slam_->OnTriggerStay(body);
    Frame();
  }
  EXPECT_TRUE(log_.Contains("NoMoney"));
  EXPECT_EQ(game_->Gold, 50.0f);
  EXPECT_FALSE(slam_->TowerTakedInHand);
  game_->Gold = 51;
  for (int i = 0; i < 200 && !slam_->TowerTakedInHand; ++i) {
    slam_->OnTriggerStay(body);
    Frame();
  }
  EXPECT_TRUE(slam_->TowerTakedInHand);
  EXPECT_TRUE(mark.taked);
  EXPECT_EQ(game_->Gold, 1.0f);
}

// A carrier on a hand over a ground slab, and the placing probe 0.25 above the carrier.
class Carrying : public HandsPlay {
 protected:
  Carrying() {
    Node& ground = engine_.CreateNode("GroundLeft");
    ground.SetTag("Ground");
    ground.AddComponent<ColliderBox>().size = {1, 0.02f, 1};
    Node& road = engine_.CreateNode("Road");
    road.transform().SetPosition({3, 0, 0});
    road.AddComponent<ColliderBox>().size = {1, 0.02f, 1};
    hand_ = &engine_.CreateNode("Carrier");
    hand_->SetLayer(2);
    hand_->transform().SetPosition({0, 2, 0});
    hand_->AddComponent<HandSpeed>();
    Node& probeNode = engine_.CreateNode("Probe");
    probe_ = &probeNode.AddComponent<HandPositionRaycast>();
    probe_->Hand = hand_;
    probe_->PointForTower = hand_;
    carrier_ = &hand_->AddComponent<TowerUp>();
    carrier_->HandRaycast = &probeNode;
    tower_ = &MakeTower({0, 1, 0}, 1, MakeBullet("Bullet", {.standard = true}));
    tower_->TowerCost = 50;
    tower_->node().AddComponent<TowerTakeDrop>();
    tower_->node().AddComponent<ColliderBox>().size = {0.1f, 0.1f, 0.1f};
    game_->Gold = 50;
    Frame();
  }
  ColliderBase& TowerBody() { return *tower_->node().GetComponent<ColliderBox>(); }
  // The carrier touching the tower for `seconds` of physics steps.
  void Hold(double seconds, bool newContact = true) {
    if (newContact) carrier_->OnTriggerEnter(TowerBody());
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) {
      carrier_->OnTriggerStay(TowerBody());
      Frame();
    }
  }
  void Buy() {
    Hold(0.6);
    ASSERT_EQ(carrier_->Tower.Get(), &tower_->node());
  }
  void MoveHand(Vec3 to) {
    hand_->transform().SetPosition(to);
    Frame();
  }

  Node* hand_ = nullptr;
  HandPositionRaycast* probe_ = nullptr;
  TowerUp* carrier_ = nullptr;
  TowerEnabled* tower_ = nullptr;
};

TEST_F(Carrying, HalfASecondOfTouchBuysATowerForExactlyTheGoldThereIs) {
  Hold(0.4);
  EXPECT_FALSE(carrier_->Tower);
  Hold(0.4);  // a new contact starts the delay again
  EXPECT_FALSE(carrier_->Tower);
  Hold(0.06, false);
  EXPECT_FALSE(carrier_->Tower);
  Hold(0.06, false);
  EXPECT_EQ(carrier_->Tower.Get(), &tower_->node());
  EXPECT_EQ(game_->Gold, 0.0f);
  EXPECT_TRUE(tower_->GetComponent<TowerTakeDrop>()->taked);
}

TEST_F(Carrying, TheTowerRidesInItsPoseAndIsSetDownOverGroundAfterASecondOfStillness) {
  carrier_->HandLeft = true;
  Buy();
  Run(3);
  EXPECT_NEAR(Distance(tower_->transform().localPosition(), TowerUp::kLeftPose), 0.0f, 1e-3f);
  EXPECT_LT(Angle(tower_->transform().localRotation(), Euler(0, 0, -90)), 0.5f);
  MoveHand({3, 0.04f, 0});  // over the road: stays in the hand
  Run(2);
  EXPECT_FALSE(tower_->enable);
  EXPECT_EQ(tower_->node().parent(), hand_);
  MoveHand({0, 0.04f, 0});  // over the ground: snaps down and unfolds
  EXPECT_NEAR(tower_->transform().position().y, 0.01f, 0.02f);
  Run(0.9);
  EXPECT_FALSE(tower_->enable);
  Run(0.2);
  EXPECT_TRUE(tower_->enable);
  EXPECT_EQ(tower_->node().parent(), nullptr);
  EXPECT_TRUE(carrier_->AllowedToPickUp);
  EXPECT_EQ(game_->Gold, 0.0f);
  Frame();
  EXPECT_FALSE(carrier_->Tower);
}

TEST_F(Carrying, ABlockedTowerIsNotSetDown) {
  Buy();
  auto& sign = tower_->node().AddComponent<TowerTouchingSomething>();
  sign.touching = true;
  MoveHand({0, 0.04f, 0});
  Run(2);
  EXPECT_FALSE(tower_->enable);
  sign.touching = false;
  Run(1.2);
  EXPECT_TRUE(tower_->enable);
}

TEST_F(Carrying, AHandLostMidCarryKeepsItsTowerUntilItIsSeenAgain) {
  Buy();
  MoveHand({0, 0.04f, 0});  // over the ground, not yet still long enough
  Run(0.5);
  hand_->SetActive(false);  // the sensor lost the user: the hand and what it carries go down
  Run(2);
  EXPECT_FALSE(tower_->enable);
  EXPECT_FALSE(tower_->node().activeInHierarchy());
  hand_->SetActive(true);
  MoveHand({3, 0.04f, 0});  // seen again over the road
  Run(2);
  EXPECT_EQ(tower_->node().parent(), hand_);
  EXPECT_FALSE(tower_->enable);
  EXPECT_EQ(game_->Gold, 0.0f);
  MoveHand({0, 0.04f, 0});
  Run(1.2);
  EXPECT_TRUE(tower_->enable);
  EXPECT_EQ(game_->Gold, 0.0f);
}

TEST_F(Carrying, OverTheCastlesTriggerTheTowerStaysInTheHand) {
  Node& castle = engine_.CreateNode("PointToGo");
  castle.transform().SetPosition({3, 0.05f, 0});
  auto& volume = castle.AddComponent<ColliderBox>();
  volume.size = {0.3f, 0.1f, 0.16f};
  volume.isTrigger = true;
  Buy();
  MoveHand({3, 0.04f, 0});  // the castle's volume lies over the road
  Run(2);
  EXPECT_FALSE(tower_->enable);
  EXPECT_EQ(tower_->node().parent(), hand_);
}

// Every hand speed the game reacts to, just below and just above its threshold: the swing
// of the touch hand (more than 0.04 a frame provokes the crab), its least touch speed for
// the tree (0.01 a frame or more), the slam (more than 0.5 a physics step) and the
// stillness that sets a carried tower down (0.007 a frame or less).
TEST_F(Carrying, EveryHandSpeedThresholdInOneTable) {
  enum class What { Swing, Tree, Slam, Still };
  struct Case {
    What what;
    float moved;  // per frame, or per physics step for the slam
    bool reacts;
  };
  const Case cases[] = {{What::Swing, 0.04f, false},   {What::Swing, 0.0401f, true},
                        {What::Tree, 0.0099f, false},  {What::Tree, 0.01f, true},
                        {What::Slam, 0.5f, false},     {What::Slam, 0.5001f, true},
                        {What::Still, 0.0072f, false}, {What::Still, 0.0068f, true}};
  for (const Case& c : cases) {
    bool reacted = false;
    switch (c.what) {
      case What::Swing: {
        Node& crab = Trap("Kraby1");
        auto& trap = crab.AddComponent<Kraby>();
        Touch(crab, {0, 0, c.moved});
        reacted = trap.Hitted;
        Destroy(crab);
        break;
      }
      case What::Tree: {
        Node& tree = Trap("TreeCapsEv");
        auto& trap = tree.AddComponent<DerevoActivate>();
        Touch(tree, {0, c.moved, 0});
        reacted = trap.TriggerCheck;
        Destroy(tree);
        break;
      }
      case What::Slam: {
        Node& monster = MakeFoe(Foe::Monster, {0, 0, 0}, 200);
        game_->CoolDownForHitMobs = 0;
        Slam(monster, c.moved);
        reacted = HP(monster) < 200.0f;
        Destroy(monster);
        break;
      }
      case What::Still: {
        Buy();
        // Over the ground, drifting by `moved` every frame for longer than the still time.
        Vec3 at{-0.3f, 0.04f, 0};
        for (int i = 0; i < 75 && carrier_->Tower; ++i) {
          at.x += c.moved;
          MoveHand(at);
        }
        reacted = tower_->enable;
        break;
      }
    }
    EXPECT_EQ(reacted, c.reacts) << static_cast<int>(c.what) << " " << c.moved;
    Frame();
  }
}

TEST_F(Carrying, HeldInTheSellZoneATowerGivesItsCostBack) {
  Buy();
  Node& zone = engine_.CreateNode("stackTowers");
  auto& volume = zone.AddComponent<ColliderBox>();
  volume.isTrigger = true;
  for (int i = 0; i < 100 && game_->Gold == 0; ++i) {
    carrier_->OnTriggerStay(volume);
    Frame();
  }
  EXPECT_EQ(game_->Gold, 50.0f);
  EXPECT_TRUE(carrier_->AllowedToPickUp);
  Run(0.2);
  EXPECT_FALSE(carrier_->Tower);
  EXPECT_EQ(ShopTowers(), 0);  // the sold tower is gone
}

TEST_F(Carrying, ABoughtTowerIsNeverBoughtAgainByTheOtherHand) {
  Buy();
  Node& other = engine_.CreateNode("OtherCarrier");
  auto& second = other.AddComponent<TowerUp>();
  Frame();
  second.OnTriggerEnter(TowerBody());
  for (int i = 0; i < 50; ++i) {
    second.OnTriggerStay(TowerBody());
    slam_->OnTriggerStay(TowerBody());
    Frame();
  }
  EXPECT_FALSE(second.Tower);
  EXPECT_FALSE(slam_->TowerTakedInHand);
  EXPECT_EQ(game_->Gold, 0.0f);  // charged once
}

TEST_F(Carrying, ACarrierGoneWithItsSceneRefundsTheTowerItCarried) {
  game_->Gold = 80;
  Buy();
  EXPECT_EQ(game_->Gold, 30.0f);
  Destroy(*hand_);
  Frame();
  EXPECT_EQ(game_->Gold, 80.0f);
  EXPECT_TRUE(log_.Contains("carried tower refunded: 50, gold 80"));
}

}  // namespace
}  // namespace cr::game::testing
