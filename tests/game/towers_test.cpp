/*
 * Runs towers through whole frames in a bare scene and checks how they pick a target, fire, run
 * out of ammunition and leave. Each test builds a tower that does nothing until its enable flag is
 * set, adds foes, advances time, then reads the tower's fields and the fixture's counters of
 * shots, hits and coins. Those counters are raised by the templates as copies are made, so they
 * still count objects that are already gone. Where a node may be destroyed during a test, a Ref is
 * taken beforehand and tested afterwards, because a plain reference would dangle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "tower_fixture.h"

namespace cr::game::testing {
namespace {

class Towers : public TowerFixture {
 protected:
  Towers() { bullet_ = MakeBullet("Bullet", {.standard = true}); }
  Template bullet_;
};

// Enemies listed in creation order (the order the range query returns them).
struct TargetCase {
  const char* name;
  bool aimed;
  std::vector<Vec3> enemies;  // relative to the tower
  int chosen;
};

// The aimed middle is halfway between the nearest and farthest enemy, not the average: (2 + 9) / 2
// = 5.5, which 4 misses by 1.5 and the others by 3.5. A plain tower compares each x with the first
// enemy's, not with the best so far, so in 3, 1, 5, 4 the 4 replaces the 5.
TEST_F(Towers, TargetChoicePerKind) {
  const TargetCase cases[] = {
      // distances 2, 4, 9: the middle is 5.5 and the enemy at 4 is nearest to it
      {"aimed picks the middle", true, {{0, 0, 2}, {0, 0, 4}, {0, 0, 9}}, 1},
      {"aimed: the first of equals", true, {{0, 0, 1}, {0, 0, 3}}, 0},
      {"aimed: a single enemy", true, {{0, 0, 5}}, 0},
      // world x 3, 1, 5, 4: the last at or right of the first
      {"plain scans right", false, {{3, 0, 1}, {1, 0, 1}, {5, 0, 1}, {4, 0, 1}}, 3},
      {"plain keeps the first", false, {{5, 0, 1}, {3, 0, 1}}, 0},
      {"plain: equal x, the last", false, {{2, 0, 1}, {2, 0, 3}}, 1},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    TowerEnabled& tower = MakeTower({0, 0, 0}, 10, bullet_, c.aimed);
    tower.DontShoot = true;
    std::vector<Ref<Node>> foes;
    for (Vec3 at : c.enemies) foes.emplace_back(&MakeFoe(Foe::Zombie, at));
    tower.enable = true;
    Frame();
    EXPECT_EQ(tower.TowerTarget.Get(), foes[static_cast<size_t>(c.chosen)].Get());
    Destroy(tower.node());
    for (auto& foe : foes) Destroy(foe);
    // Lets the destroyed tower and foes leave the scene, so the next case's range query finds only
    // its own enemies.
    Frame();
  }
}

// The rock has a collider inside the range of 2 but no Enemy tag, so the scan must come back empty
// although something was there.
TEST_F(Towers, OnlyPlacedTowersSearchAndOnlyEnemiesCount) {
  TowerEnabled& tower = MakeTower({0, 0, 0}, 2, bullet_);
  Node& rock = engine_.CreateNode("Rock");
  rock.transform().SetPosition({0, 0, 1});
  rock.AddComponent<ColliderBox>();
  Run(1);
  EXPECT_FALSE(tower.TowerTarget);
  EXPECT_FALSE(tower.boxWithBullets->activeSelf());
  EXPECT_EQ(Text(tower.TowerCostText), "");
  tower.enable = true;
  Frame();
  EXPECT_FALSE(tower.TowerTarget);
  EXPECT_FLOAT_EQ(tower.TimeToFind, 1);  // an empty scan pauses the search for 1 s
  EXPECT_TRUE(tower.boxWithBullets->activeSelf());
  EXPECT_EQ(Text(tower.TowerCostText), "25");
  Node& zombie = MakeFoe(Foe::Zombie, {0, 0, 1.5f});
  Run(0.5);
  EXPECT_FALSE(tower.TowerTarget);  // still pausing
  // 0.5 + 0.6 = 1.1 s since the empty scan, just past the 1 s pause.
  Run(0.6);
  EXPECT_EQ(tower.TowerTarget.Get(), &zombie);
}

TEST_F(Towers, TwentyFiveShotsThenACoinAndTheTowerIsGone) {
  // At speed 0.01 for 0.1 s a bullet covers about 0.001 units, so none reaches the monster 1.5
  // away and the tower keeps its target until the ammunition ends.
  TowerEnabled& tower = MakeTower({1, 0, 2}, 3, MakeBullet("Bullet", {}, 0.01f, 0.1f));
  Ref<Node> towerNode = &tower.node();
  MakeFoe(Foe::Monster, {1, 0, 3.5f}, 1e6f);
  tower.enable = true;
  Run(5);
  EXPECT_GT(shots_, 5);
  EXPECT_EQ(tower.bulletCount, 25.0f - static_cast<float>(shots_));
  EXPECT_EQ(Text(tower.TowerCostText), std::to_string(25 - shots_));
  // With a 0.5 s cool-down, 25 shots take about 12.5 s, inside the 15 s run in total. The tower
  // reference must not be used after this.
  Run(10);
  EXPECT_EQ(shots_, 25);
  EXPECT_FALSE(towerNode);
  ASSERT_EQ(coins_.size(), 1u);
  EXPECT_EQ(coins_[0]->transform().position(), Vec3(1, 0, 2));
  EXPECT_TRUE(log_.Contains("tower Bullet spent at 1.00,2.00: coin 7"));
}

TEST_F(Towers, ATowerBeingSoldAimsButNeverFires) {
  TowerEnabled& tower = MakeTower({0, 0, 0}, 3, bullet_);
  // The height of 0.1 matches the gun mount's, so the line to the target is level and the heading
  // is exactly +X.
  MakeFoe(Foe::Monster, {2, 0.1f, 0});
  tower.DontShoot = true;
  tower.enable = true;
  Run(3);
  EXPECT_EQ(shots_, 0);
  EXPECT_EQ(tower.bulletCount, 25);
  // The gun looks along +X, and the barrel follows its heading.
  EXPECT_NEAR(tower.Pushka->transform().forward().x, 1, 1e-3f);
  // The barrel's model points along its own -X axis, so that is the direction which must end up on
  // world +X.
  EXPECT_NEAR(tower.VisualPushka->transform().TransformDirection({-1, 0, 0}).x, 1, 1e-3f);
  tower.DontShoot = false;
  Frame();
  EXPECT_EQ(shots_, 1);  // the cool-down ran out long ago
}

TEST_F(Towers, ATargetOutOfRangeIsDroppedWithoutAShot) {
  TowerEnabled& tower = MakeTower({0, 0, 0}, 1, bullet_);
  tower.TimerCooldown = 100;
  Node& zombie = MakeFoe(Foe::Zombie, {0, 0, 0.8f});
  tower.enable = true;
  Frame();
  ASSERT_EQ(tower.TowerTarget.Get(), &zombie);
  zombie.transform().SetPosition({0, 0, 1.5f});
  Frame();
  EXPECT_FALSE(tower.TowerTarget);
  EXPECT_EQ(shots_, 0);
}

TEST_F(Towers, AFallenEnemyIsNoTarget) {
  TowerEnabled& tower = MakeTower({0, 0, 0}, 2, bullet_);
  Node& zombie = MakeFoe(Foe::Zombie, {0, 0, 1});
  tower.enable = true;
  Frame();
  ASSERT_EQ(tower.TowerTarget.Get(), &zombie);
  // The body keeps its tag and collider within range, so only its HP tells the tower to let go.
  zombie.GetComponent<EnemyHP>()->HP = 0;
  zombie.GetComponent<EnemyHP>()->SetEnabled(false);  // hold the body where it lies
  Frame();
  EXPECT_FALSE(tower.TowerTarget);
  // The tower may already have fired while the zombie stood, so later shots are compared with this
  // count rather than with zero.
  const int shots = shots_;
  Run(3);
  EXPECT_EQ(shots_, shots);
}

TEST_F(Towers, PlacingTheFirstStandardTowerRefillsItsPedestal) {
  game_->tower = Template("Tower", [this](Node& r) { BuildTower(r, 1, bullet_, false); });
  Node& pedestal = engine_.CreateNode("Pedestal");
  pedestal.transform().SetPosition({-1, 0, 0});
  game_->TowerSpawnPoint = &pedestal;
  // An empty pedestal makes the shop build a tower from the template on its next update.
  game_->towerOnPoint = false;
  Frame();
  ASSERT_EQ(ShopTowers(), 1);
  TowerEnabled* bought = FindObjectOfType<TowerEnabled>();
  bought->transform().SetPosition({0, 0, 1});
  bought->enable = true;
  Frame();  // reported to the shop
  EXPECT_TRUE(bought->oneTimeEnable);
  Frame();  // the shop's next update
  EXPECT_EQ(ShopTowers(), 1);
  // The placed tower and its one replacement in the shop.
  EXPECT_EQ(FindObjectsOfType<TowerEnabled>().size(), 2u);
  Run(1);
  EXPECT_EQ(FindObjectsOfType<TowerEnabled>().size(), 2u);  // only once
}

TEST_F(Towers, PlacedTowersGoWithinTwoSecondsOfTheCastleFalling) {
  TowerEnabled& placed = MakeTower({0, 0, 0}, 1, bullet_);
  TowerEnabled& shop = MakeTower({2, 0, 0}, 1, bullet_);
  // The placed tower is destroyed during the run, so both nodes are watched through Refs; the
  // unplaced one must survive.
  Ref<Node> placedNode = &placed.node(), shopNode = &shop.node();
  placed.enable = true;
  Run(1);
  castle_->CastleHP = 0;
  Run(2.1);
  EXPECT_FALSE(placedNode);
  EXPECT_TRUE(shopNode);
}

TEST_F(Towers, APlacedTowerClearsRubbishItTouches) {
  // Borrows the explosion counter for the boards. No enemy is present, so no bullet hit can add to
  // it.
  Template boards("Doski", [this](Node&) { ++booms_; });
  TowerEnabled& tower = MakeTower({0, 0, 0}, 1, bullet_);
  tower.doski = boards;
  tower.enable = true;
  Node& trash = engine_.CreateNode("Trash");
  trash.SetTag("trashOnMap");
  Ref<Node> trashNode = &trash;
  Collision touch;
  touch.node = &trash;
  // The contact is handed over directly, without waiting for a physics step to report it.
  tower.OnCollisionEnter(touch);
  Frame();
  EXPECT_FALSE(trashNode);
  EXPECT_EQ(booms_, 1);
  EXPECT_FALSE(tower.TouchingSomething);
}

TEST_F(Towers, TheAmmunitionBoxTurnsToThePlayerOnceWhenPlaced) {
  Node& player = engine_.CreateNode("BoxLookAtThis");
  player.transform().SetPosition({0, 1.5f, -2});
  TowerEnabled& tower = MakeTower({0, 0, 0}, 1, bullet_);
  auto& look = tower.boxWithBullets->AddComponent<BoxLookAt>();
  Frame();
  EXPECT_FALSE(look.turn);  // not placed yet
  tower.enable = true;
  // The box is inactive until the tower is placed; the second frame gives its own component time
  // to run once it is active.
  Frame();
  Frame();
  ASSERT_TRUE(look.turn);
  // Facing the player would be heading 180; the box keeps the heading turned half round.
  const Vec3 euler = look.transform().eulerAngles();
  // The player stands toward -Z, heading 180, and half a turn from that is 0. The pitch stays 0 as
  // well, although the player is 1.5 higher.
  EXPECT_NEAR(DeltaAngle(euler.y, 0), 0, 1e-2f);
  EXPECT_NEAR(DeltaAngle(euler.x, 0), 0, 1e-2f);
  player.transform().SetPosition({2, 1.5f, 0});
  Run(0.5);
  EXPECT_NEAR(DeltaAngle(look.transform().eulerAngles().y, 0), 0, 1e-2f);  // only once
}

TEST_F(Towers, NothingIsLeftOnceATowerHasSpentItsShotsAndItsCoinIsIn) {
  Frame();
  // Counted after one frame, so that the fixture's own start-up objects belong to the baseline.
  const size_t before = Objects().LiveCount();
  TowerEnabled& tower = MakeTower({0, 0, 0}, 2, MakeBullet("Bullet", {.standard = true}, 3, 1));
  // The monster survives all 25 hits with 1e6 HP. It stands at gun height about 1.15 from the
  // muzzle, which a bullet at speed 3 covers in about 0.4 s, well within its 1 s life.
  Node& monster = MakeFoe(Foe::Monster, {0, 0.1f, 1.2f}, 1e6f);
  tower.enable = true;
  Run(20);
  EXPECT_EQ(shots_, 25);
  EXPECT_EQ(booms_, 25);  // every shot hit
  // The monster was made after the baseline count, so it has to go before the totals can match.
  Destroy(monster);
  Run(25);  // trails linger 6 s; the coin collects itself after 15 s and flies for up to 5
  EXPECT_EQ(Objects().LiveCount(), before);
}

}  // namespace
}  // namespace cr::game::testing
