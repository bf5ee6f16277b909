/*
 * Runs walkers and helicopters through the simulated scene and checks how they move, take damage,
 * die and leave the count of living enemies. The fixtures stop the spawners and build enemies by
 * hand, raising GameLogic::enemysAlive themselves, because the death tests compare against that
 * shared number. Templates record the coins, booms and bombs they spawn, so a test can count
 * effects. Most checks follow one pattern: set a field, run a frame or more so that the components
 * react, then look at the result.
 */
#include <gtest/gtest.h>

#include "game/bomb.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/tower_enabled.h"
#include "game_fixture.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace cr::game::testing {
namespace {

// MakeEnemy uses the value as an index into its list of names, so the two orders must agree.
enum class Kind { Monster, Monkey, Zombie };

class Enemies : public GameFixture {
 protected:
  static constexpr float kWalk = 0.4f;

  Enemies() {
    // With the spawners stopped, the enemies in the scene and in the count are those a test makes.
    StopSpawners();
    coin_ = Template("Coin", [this](Node& n) { coins_.push_back(&n); });
    boom_ = Template("Boom", [this](Node&) { ++booms_; });
  }

  // Builds a root that walks and holds the hit points, with a child model that carries the
  // animator, the skinned mesh and the death message handler. The fields are filled in before the
  // caller runs a frame, so the components find their references when they first update.
  EnemyHP& MakeEnemy(Kind kind, float hp, Vec3 at = {0, 0, 3}) {
    const char* names[] = {"Monster", "Monkey", "Zombie"};
    Node& root = engine_.CreateNode(names[static_cast<int>(kind)]);
    root.SetTag("Enemy");
    root.transform().SetPosition(at);
    Node& model = root.CreateChild("Model");
    model.AddComponent<MonkeyDeath>();
    AddAnimator(model, {"DMG1", "DMG2", "dead1", "dead2"}, {"dead", "polzaet"});
    model.AddComponent<SkinnedMeshRenderer>(PrimitiveType::Cube);
    Node& text = WithText(root.CreateChild("HpText"));
    root.AddComponent<NavAgent>();
    auto& enemy = root.AddComponent<EnemyHP>();
    enemy.MobMonser = kind == Kind::Monster;
    enemy.monkey = kind == Kind::Monkey;
    enemy.zombie = kind == Kind::Zombie;
    enemy.HP = hp;
    enemy.anim = &model;
    enemy.MeshRenderrr = &model;
    enemy.EnemyHpText = &text;
    enemy.Body = &model;
    enemy.Coin = coin_;
    enemy.particleBoom = boom_;
    // Zombies get a mover of their own. Monsters and monkeys share MonsterMobDest, so the
    // knock-down by `tickle` and the walkSpeed checks apply to those two kinds.
    if (kind == Kind::Zombie) {
      root.AddComponent<ZombieDest>();
    } else {
      root.AddComponent<MonsterMobDest>().walkSpeed = kWalk;
    }
    // No spawner has counted this enemy, so it is counted here; otherwise its death would take the
    // number below the true one.
    ++GameLogic::enemysAlive;
    return enemy;
  }
  static Node& Model(EnemyHP& e) { return *e.anim; }
  static NavAgent& Agent(EnemyHP& e) { return *e.GetComponent<NavAgent>(); }
  static Color Tint(EnemyHP& e) {
    return e.anim->GetComponent<SkinnedMeshRenderer>()->material().color();
  }
  // Registers one hit and runs a frame, so that the walker sees the count change before the next
  // hit is added.
  void Hit(MonsterMobDest& m) {
    m.tickle += 1;
    Frame();
  }

  Template coin_, boom_;
  std::vector<Ref<Node>> coins_;
  int booms_ = 0;
};

TEST_F(Enemies, WalkersHeadForTheCastleWhenTheirAgentIsOn) {
  castle_->transform().SetPosition({0, 0.8f, 0.5f});
  EnemyHP& walking = MakeEnemy(Kind::Zombie, 50);
  EnemyHP& parked = MakeEnemy(Kind::Monster, 100);
  // Switched off before the first frame, so the walker never sends this agent anywhere, though it
  // still picks the castle as its goal.
  Agent(parked).SetEnabled(false);
  Frame();
  EXPECT_EQ(Agent(walking).destination(), Vec3(0, 0.8f, 0.5f));
  EXPECT_EQ(Agent(parked).destination(), Vec3(0));  // never asked to go
  EXPECT_EQ(parked.GetComponent<MonsterMobDest>()->PointToGo.Get(), &castle_->node());
}

// Hit times (seconds) and whether the monster still crawls at a later time.
struct KnockDownCase {
  std::vector<float> hits;
  float checkAt;  // seconds after the last hit
  bool crawling;
};

TEST_F(Enemies, KnockDownAfterFiveQuickHitsAndTheCrawl) {
  const KnockDownCase cases[] = {
      {{0, 1, 2, 3, 4}, 0.5f, true},    // the fifth hit knocks it down
      {{0, 1, 2, 3, 4}, 18.8f, true},   // crawling until 19 s after the last hit
      {{0, 1, 2, 3, 4}, 19.3f, false},  // and up again
      {{0, 1, 2, 3, 9}, 0.5f, false},   // the count lapsed before the fifth hit
      {{0, 1, 2, 3}, 0.5f, false},      // four are not enough
  };
  for (const auto& c : cases) {
    EnemyHP& enemy = MakeEnemy(Kind::Monster, 100);
    auto& walker = *enemy.GetComponent<MonsterMobDest>();
    Frame();
    float now = 0;
    for (float at : c.hits) {
      // `now` follows the listed times and leaves out the frame that Hit itself runs, so real time
      // drifts a few frames late. The check times keep clear of the 19 s limit (18.8 and 19.3) to
      // allow for it.
      Run(at - now);
      now = at;
      Hit(walker);
    }
    Run(c.checkAt);
    SCOPED_TRACE(::testing::Message() << "hits " << c.hits.size() << " last " << c.hits.back()
                                      << " check " << c.checkAt);
    EXPECT_EQ(walker.TimerToGetUp > 0, c.crawling);
    // A crawling monster keeps 0.7 of its walking speed: 0.4 * 0.7 = 0.28.
    EXPECT_FLOAT_EQ(Agent(enemy).speed, c.crawling ? kWalk * 0.7f : kWalk);
    EXPECT_EQ(Parameter(Model(enemy), "polzaet"), c.crawling);
    // In this case 6 s pass between the fourth hit at 3 and the fifth at 9, so the count starts
    // again at 1 instead of reaching 5.
    if (c.hits.back() == 9) {
      EXPECT_EQ(walker.tickle, 1);  // restarted at the late hit
    }
    Destroy(enemy.node());
    Frame();
  }
}

TEST_F(Enemies, AMonsterShowsItsHurtUnlessItCrawls) {
  EnemyHP& monster = MakeEnemy(Kind::Monster, 100);
  Frame();  // prevHP starts at 0: a new monster is hurt in its first frame
  ASSERT_EQ(Played(Model(monster)).size(), 1u);
  EXPECT_TRUE(Played(Model(monster))[0] == "DMG1" || Played(Model(monster))[0] == "DMG2");
  Frame();
  EXPECT_EQ(Played(Model(monster)).size(), 1u);
  // Any drop in hit points plays one more hurt animation; the frame before, with none, played
  // nothing.
  monster.HP -= 8;
  Frame();
  EXPECT_EQ(Played(Model(monster)).size(), 2u);
  Model(monster).GetComponent<AnimationController>()->SetBool("polzaet", true);
  monster.GetComponent<MonsterMobDest>()->SetEnabled(false);  // keep the crawl pose set
  monster.HP -= 8;
  Frame();
  EXPECT_EQ(Played(Model(monster)).size(), 2u);
}

TEST_F(Enemies, TintAndHitPointsFollowTheKind) {
  EnemyHP& monkey = MakeEnemy(Kind::Monkey, 15);
  EnemyHP& monster = MakeEnemy(Kind::Monster, 25);
  EnemyHP& zombie = MakeEnemy(Kind::Zombie, 50);
  Frame();
  // The expected green and blue match the share of hit points left: 15 of 30 for the monkey, 25 of
  // 100 for the monster. The zombie at 50 stays white.
  EXPECT_EQ(Tint(monkey), Color(1, 0.5f, 0.5f, 0));
  EXPECT_EQ(Tint(monster), Color(1, 0.25f, 0.25f, 0));  // the first skinned mesh below
  EXPECT_EQ(Tint(zombie), Color(1, 1, 1, 0));
  EXPECT_EQ(Text(monkey.EnemyHpText), "HP= 15");
  // Hit points may fall below zero, but the text stops at 0.
  zombie.HP = -7;
  Frame();
  EXPECT_EQ(Text(zombie.EnemyHpText), "HP= 0");
}

TEST_F(Enemies, ADeathIsCountedOutOnlyAfterItsAnimationEnds) {
  EnemyHP& monkey = MakeEnemy(Kind::Monkey, 30);
  EnemyHP& monster = MakeEnemy(Kind::Monster, 100);
  Frame();
  const float alive = GameLogic::enemysAlive;
  // One dies at exactly 0 and the other at -20, so both the limit and an overshoot count as death.
  // The second frame would show a coin dropped twice.
  monkey.HP -= 30;
  monster.HP -= 120;
  Frame();
  Frame();
  EXPECT_EQ(coins_.size(), 2u);  // one each, once
  EXPECT_EQ(Played(Model(monkey)).back(), "dead1");
  EXPECT_TRUE(Parameter(Model(monster), "dead"));
  EXPECT_FALSE(monster.GetComponent<MonsterMobDest>()->enabled());
  EXPECT_TRUE(Agent(monkey).isStopped());
  // Dying alone does not lower the count; that waits for the message from the model's death
  // animation.
  EXPECT_EQ(GameLogic::enemysAlive, alive);

  Ref<Node> monkeyNode = &monkey.node();
  Model(monkey).SendMessage("MonkeyDeathethect");  // the death animation's last frame
  Frame();
  EXPECT_EQ(GameLogic::enemysAlive, alive - 1);
  EXPECT_EQ(booms_, 1);
  Model(monkey).SendMessage("MonkeyDeathethect");
  Frame();
  EXPECT_EQ(GameLogic::enemysAlive, alive - 1);  // once
  Run(0.1);
  EXPECT_TRUE(monkeyNode);
  Run(0.15);
  EXPECT_FALSE(monkeyNode);  // 0.2 s after the effect
}

TEST_F(Enemies, AFallFromTheDropBridgeAndTheRockKill) {
  EnemyHP& falling = MakeEnemy(Kind::Monster, 100, {1, 1, 2});
  EnemyHP& crushed = MakeEnemy(Kind::Zombie, 50);
  Frame();
  // Two deaths that do not come from a strike. The bridge flag makes the monster sink for a while
  // before its hit points run out, while the rock flag kills in the next frames, leaves HP at 50
  // and is cleared once handled.
  falling.droppedFromBridge = true;
  crushed.deadBySplt = true;
  Run(0.2);
  EXPECT_GT(falling.HP, 0);
  EXPECT_LT(falling.transform().position().y, 1.0f);
  EXPECT_TRUE(Agent(falling).isStopped());
  EXPECT_EQ(coins_.size(), 1u);  // the crushed zombie's coin
  EXPECT_EQ(Played(Model(crushed)).back(), "dead1");
  EXPECT_EQ(crushed.HP, 50);
  EXPECT_FALSE(crushed.deadBySplt);
  // By now 0.5 s have passed since the drop: the monster was alive at 0.2 s and must be dead here,
  // which adds the second coin.
  Run(0.3);
  EXPECT_LE(falling.HP, 0);
  ASSERT_EQ(coins_.size(), 2u);
  // Dropped 0.06 higher than where the enemy was; it has sunk a little further since.
  const float above = coins_[1]->transform().position().y - falling.transform().position().y;
  EXPECT_GE(above, 0.06f);
  EXPECT_LT(above, 0.08f);
}

TEST_F(Enemies, AtGameOverEveryEnemyDisappearsAndNoCoinDrops) {
  Ref<Node> zombie = &MakeEnemy(Kind::Zombie, 50).node();
  Ref<Node> monkey = &MakeEnemy(Kind::Monkey, 30).node();
  Node& heliNode = engine_.CreateNode("Helicopter");
  heliNode.AddComponent<HeliHp>().heliHp = 20;
  Ref<Node> heli = &heliNode;
  Frame();
  // The castle's fall sets GameOver in the next frame, and one more frame lets the enemies see it.
  // They are removed without going through a death, hence no coins.
  castle_->CastleHP = 0;
  Frame();
  ASSERT_TRUE(GameLogic::GameOver);
  Frame();
  EXPECT_FALSE(zombie);
  EXPECT_FALSE(monkey);
  EXPECT_FALSE(heli);
  EXPECT_TRUE(coins_.empty());
}

// Adds what a helicopter needs to the enemy fixture: ground for its downward probe, the castle at
// a known spot with a tiny trigger collider, and makers for helicopters and towers.
class Helicopters : public Enemies {
 protected:
  Helicopters() {
    ground_ = &engine_.CreateNode("Table");
    ground_->SetTag("Ground");
    ground_->AddComponent<ColliderBox>().size = {20, 2 * kGroundHalfHeight, 20};
    PlaceGround(0.8f);
    castle_->transform().SetPosition({0, 0.8f, 0});
    auto& castle = castle_->node().AddComponent<ColliderSphere>();
    castle.radius = kMarker;
    castle.isTrigger = true;
  }

  static constexpr float kGroundHalfHeight = 0.05f;
  static constexpr float kMarker = 0.01f;  // the radius of the towers' and castle's colliders

  // The ground's top lies the probe's radius below y: a helicopter at height h then finds
  // it h - y below.
  void PlaceGround(float y) {
    // The box centre lies half its height below its top. A probe sphere touches that top when its
    // own centre is at y, so over PlaceGround(0) a helicopter at 2.2 reads a RayDist of 2.2.
    ground_->transform().SetPosition({0, y - HeliFlyDest::kProbeRadius - kGroundHalfHeight, 0});
  }
  static SteadyForce& Force(Component& c) { return *c.GetComponent<SteadyForce>(); }

  HeliFlyDest& MakeHelicopter(Vec3 at) {
    Node& node = engine_.CreateNode("Helicopter");
    node.SetTag("Helicopter");
    node.transform().SetPosition(at);
    node.AddComponent<HeliHp>().heliHp = 20;
    node.AddComponent<SteadyForce>();
    AddAnimator(node, {}, {"shoot"});
    auto& flight = node.AddComponent<HeliFlyDest>();
    flight.Distance = 1;
    flight.speed = 1;
    flight.SpeedRotate = 2;
    // Spawned bombs are counted and otherwise do nothing, so a throw can be checked without an
    // explosion.
    flight.bombThrow = Template("Bomb", [this](Node&) { ++bombs_; });
    ++GameLogic::enemysAlive;
    return flight;
  }
  Node& MakeTower(const std::string& name, Vec3 at, bool placed) {
    Node& node = engine_.CreateNode(name);
    node.SetTag("Tower");
    node.transform().SetPosition(at);
    // `enable` marks a tower as set down; a helicopter hunts no other kind.
    node.AddComponent<TowerEnabled>().enable = placed;
    node.AddComponent<ColliderSphere>().radius = kMarker;
    return node;
  }

  Ref<Node> ground_;
  int bombs_ = 0;
};

TEST_F(Helicopters, ItHuntsThePlacedTowerAndReturnsToSeekingWhenItVanishes) {
  HeliFlyDest& heli = MakeHelicopter({0, 1.75f, 3});
  Node& first = MakeTower("TowerA", {0.3f, 1.2f, 2.8f}, true);
  // Both towers are equally far from the helicopter, about 0.66, so the choice between them rests
  // on `placed` and not on distance.
  MakeTower("TowerB", {-0.3f, 1.2f, 2.8f}, false);
  Frame();
  Frame();
  EXPECT_EQ(heli.target.Get(), &first);
  EXPECT_TRUE(log_.Contains("enemy TowerA"));
  EXPECT_TRUE(log_.Contains("enemy TowerB"));
  Run(3);
  EXPECT_EQ(heli.target.Get(), &first);  // a tower stays the target

  Destroy(first);
  // With its tower gone the helicopter falls back to the castle. Unlike a tower, the castle is not
  // a lasting target: a tower set down later replaces it at the next check.
  Frame();
  Frame();
  EXPECT_EQ(heli.target.Get(), &castle_->node());  // the unplaced tower does not count
  engine_.Find("TowerB")->GetComponent<TowerEnabled>()->enable = true;
  Run(1.1);  // the castle is checked again every second
  EXPECT_EQ(heli.target.Get(), engine_.Find("TowerB"));
}

TEST_F(Helicopters, OverItsTargetItHoversAndBombs) {
  HeliFlyDest& heli = MakeHelicopter({0.05f, 1.75f, 0.05f});
  Frame();
  Frame();
  ASSERT_EQ(heli.target.Get(), &castle_->node());
  Frame();
  const SteadyForce& force = Force(heli);
  EXPECT_TRUE(Parameter(heli.node(), "shoot"));
  EXPECT_EQ(force.force, Vec3(0));
  // The flight turns on the "shoot" pose, and the bomb itself comes with this message, sent here
  // by hand. It acts at once, with no frame in between.
  heli.node().SendMessage("ThrowBomb");
  EXPECT_EQ(bombs_, 1);

  heli.transform().SetPosition({1, 1.75f, 1});  // away from it: fly on
  Frame();
  EXPECT_FALSE(Parameter(heli.node(), "shoot"));
  EXPECT_GT(force.force.y, 0);
  EXPECT_GT(force.relativeForce.z, 0);
}

TEST_F(Helicopters, HeightIsHeldOnlyOverWhatLiesBelow) {
  HeliFlyDest& heli = MakeHelicopter({0.05f, 2.2f, 0.05f});
  PlaceGround(0);  // far above the floor: RayDist > 1 and above 1.75
  Frame();
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(Force(heli).relativeForce.y, -12 * kFrame);
  EXPECT_FLOAT_EQ(heli.RayDist, 2.2f);
  ground_->SetActive(false);  // nothing below: nothing changes
  // At 1.0 the helicopter is no longer above 1.75, so the same downward push can only be the old
  // one, left standing because the probe found nothing.
  heli.transform().SetPosition({0.05f, 1.0f, 0.05f});
  Frame();
  EXPECT_FLOAT_EQ(Force(heli).relativeForce.y, -12 * kFrame);
}

TEST_F(Helicopters, ABombBesideTwoTowersAndTheCastle) {
  // The two near towers and the castle are each about 0.11 from the bomb, inside its Distance of
  // 0.3; TowerFar is more than 2 away and must stay untouched.
  Node& a = MakeTower("TowerA", {0.1f, 0.8f, 0.1f}, true);
  Node& b = MakeTower("TowerB", {-0.1f, 0.8f, 0.1f}, true);
  Node& far = MakeTower("TowerFar", {2, 0.8f, 2}, true);
  Node& bombNode = engine_.CreateNode("Bomb");
  bombNode.transform().SetPosition({0, 0.85f, 0.1f});
  int blasts = 0;
  auto& bomb = bombNode.AddComponent<Dynomite>();
  bomb.Distance = 0.3f;
  bomb.ParticleTemplate = Template("Blast", [&blasts](Node&) { ++blasts; });
  bomb.explodeSound = Clip("boom");
  Ref<Node> bombRef = &bombNode;
  Frame();

  Collision heli;
  Node& other = engine_.CreateNode("OtherHeli");
  other.SetTag("Helicopter");
  heli.node = &other;
  // Collisions are passed in by hand, so the results can be read without waiting for the physics.
  bomb.OnCollisionEnter(heli);  // its own kind: nothing
  EXPECT_EQ(castle_->CastleHP, 100);

  Collision ground;
  ground.node = ground_;
  bomb.OnCollisionEnter(ground);
  // The bomb's node stays until the coming frame, so a second call is still possible. If it
  // counted, the towers would lose 4 rounds instead of 2 and the castle 6 points instead of 3.
  bomb.OnCollisionEnter(ground);  // only the first collision counts
  EXPECT_EQ(a.GetComponent<TowerEnabled>()->bulletCount, TowerEnabled::kFullAmmunition - 2);
  EXPECT_EQ(b.GetComponent<TowerEnabled>()->bulletCount, TowerEnabled::kFullAmmunition - 2);
  EXPECT_EQ(far.GetComponent<TowerEnabled>()->bulletCount, TowerEnabled::kFullAmmunition);
  EXPECT_EQ(castle_->CastleHP, 97);
  EXPECT_EQ(blasts, 1);
  ASSERT_EQ(SharedSounds().oneShotCount(), 1);
  EXPECT_EQ(SharedSounds().lastOneShot(), bomb.explodeSound);
  EXPECT_EQ(SharedSounds().lastOneShotVolume(), 0.5f);
  Frame();
  EXPECT_FALSE(bombRef);
}

TEST_F(Helicopters, AShotDownHelicopterFallsAndIsCountedOnceItCrashesOrAfterThirtySeconds) {
  HeliFlyDest& crashing = MakeHelicopter({1, 1.75f, 3});
  HeliFlyDest& lost = MakeHelicopter({-1, 1.75f, 3});
  int crashes = 0;
  crashing.GetComponent<HeliHp>()->bigBoomTemplate =
      Template("BigBoom", [&crashes](Node&) { ++crashes; });
  Ref<Node> crashingRef = &crashing.node();
  Ref<Node> lostRef = &lost.node();
  Frame();
  const float alive = GameLogic::enemysAlive;
  // One goes to exactly 0 and the other to -5; both must start to fall. The first gets a collision
  // below, while the second gets none and has to end by the time limit.
  crashing.GetComponent<HeliHp>()->heliHp -= 20;
  lost.GetComponent<HeliHp>()->heliHp -= 25;
  Frame();
  EXPECT_TRUE(crashing.GetComponent<HeliHp>()->dieing);
  EXPECT_FALSE(crashing.enabled());
  // While falling, the flight component is off, so this push and the torque come from HeliHp and
  // are not overwritten by the steering.
  EXPECT_FLOAT_EQ(Force(crashing).force.y, -70 * kFrame);
  EXPECT_EQ(Force(crashing).torque, Vec3(0.3f, 0, 0));

  Collision ground;
  ground.node = ground_;
  crashing.GetComponent<HeliHp>()->OnCollisionEnter(ground);
  // A repeated contact must not count the helicopter out twice or spawn a second explosion.
  crashing.GetComponent<HeliHp>()->OnCollisionEnter(ground);
  EXPECT_EQ(GameLogic::enemysAlive, alive - 1);
  EXPECT_EQ(crashes, 1);
  Frame();
  EXPECT_FALSE(crashingRef);

  // Together with the frames before, this stays just under 30 s after the shot; the 0.6 s that
  // follow pass the limit, and the lost helicopter is then counted out as well.
  Run(29.5);
  EXPECT_TRUE(lostRef);
  EXPECT_EQ(GameLogic::enemysAlive, alive - 1);
  Run(0.6);
  EXPECT_FALSE(lostRef);
  EXPECT_EQ(GameLogic::enemysAlive, alive - 2);
}

}  // namespace
}  // namespace cr::game::testing
