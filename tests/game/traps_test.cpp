// The traps' timings: attacks, kill frames, cool-downs, waiting and lost hits, the crab's
// letters, the rock's zone, the tree's roots and the drop bridge's open time. Real physics
// delivers the trigger contacts; the animation events are called as the animation would,
// after a frame's animation step.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/bridge_drop.h"
#include "game/bridge_shake.h"
#include "game/crab.h"
#include "game/rock.h"
#include "game/tree.h"
#include "game_fixture.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace cr::game::testing {
namespace {

constexpr Vec3 kTrapAt{0, 0, 2};
constexpr Vec3 kFarAway{30, 0, 30};

class Traps : public GameFixture {
 protected:
  Traps() {
    StopSpawners();
    letter_ = Template("SleepZ", [this](Node& n) {
      letters_.push_back(&n);
      n.AddComponent<SleepZ>().x = 0.03f;
    });
    dust_ = Template("Dust", [this](Node&) { ++dust_made_; });
  }

  // A ground enemy with a solid collider on a kinematic body, as in the level.
  EnemyHP& MakeEnemy(Vec3 at, bool zombie = false) {
    Node& root = engine_.CreateNode(zombie ? "Zombie" : "Monster");
    root.SetTag("Enemy");
    root.transform().SetPosition(at);
    root.AddComponent<ColliderBox>().size = {0.1f, 0.2f, 0.1f};
    auto& body = root.AddComponent<RigidBody>();
    body.useGravity = false;
    body.isKinematic = true;
    root.AddComponent<NavAgent>();
    Node& model = root.CreateChild("Model");
    AddAnimator(model, {"dead1", "dead2", "DMG1", "DMG2"}, {"dead", "polzaet"});
    auto& enemy = root.AddComponent<EnemyHP>();
    enemy.HP = 100;
    enemy.zombie = zombie;
    enemy.MobMonser = !zombie;
    enemy.anim = &model;
    if (zombie) {
      root.AddComponent<ZombieDest>();
    } else {
      root.AddComponent<MonsterMobDest>();
    }
    ++GameLogic::enemysAlive;
    return enemy;
  }

  // A trap node with a trigger box of `side` around kTrapAt and an animator with `states`.
  Node& TrapNode(const std::string& name, const std::vector<std::string>& states,
                 const std::vector<std::string>& bools = {}, float side = 0.5f) {
    Node& node = engine_.CreateNode(name);
    node.transform().SetPosition(kTrapAt);
    auto& trigger = node.AddComponent<ColliderBox>();
    trigger.size = Vec3(side);
    trigger.isTrigger = true;
    AddAnimator(node, states, bools);
    return node;
  }

  Kraby& MakeCrab() {
    Node& node = TrapNode("Kraby1", {"kys", "bonk"});
    auto& crab = node.AddComponent<Kraby>();
    crab.z = letter_;
    return crab;
  }
  BridgeE& MakeBridge() {
    return TrapNode("Bridge", {"HardShake", "easyShake"}).AddComponent<BridgeE>();
  }
  rock& MakeRock() {
    Node& node = TrapNode("rock", {"touch", "fall"});
    Node& plane = node.CreateChild("Plane");
    plane.AddComponent<SkinnedMeshRenderer>(PrimitiveType::Cube);
    auto& trap = node.AddComponent<rock>();
    trap.Plane = &plane;
    trap.Effects = dust_;
    return trap;
  }
  BridgeDrop& MakeDropBridge(float cooldown) {
    auto& bridge = TrapNode("BridgeDropp", {"BridgeDrop"}).AddComponent<BridgeDrop>();
    bridge.cooldown = cooldown;
    return bridge;
  }
  DerevoActivate& MakeTree() {
    auto& tree =
        TrapNode("TreeCapsEv", {}, {"cooldown", "attack"}, 1.0f).AddComponent<DerevoActivate>();
    tree.KornRoot = Template("KornRoot", [this](Node& n) {
      roots_.push_back(&n);
      n.AddComponent<KornRoot>().bone = &n.CreateChild("bone");
    });
    return tree;
  }

  static int Count(const std::vector<std::string>& played, const std::string& state) {
    return static_cast<int>(std::count(played.begin(), played.end(), state));
  }

  Template letter_, dust_;
  std::vector<Ref<Node>> letters_, roots_;
  int dust_made_ = 0;
};

// ---------------------------------------------------------------- crab and shaking bridge

TEST_F(Traps, TheCrabKillsAtItsKillFrameThenSleepsThirtySecondsPuffingLetters) {
  Kraby& crab = MakeCrab();
  EnemyHP& beside = MakeEnemy(kTrapAt);
  EnemyHP& away = MakeEnemy(kTrapAt + Vec3(1, 0, 0));
  Frame();
  crab.Hitted = true;
  Frame();
  EXPECT_EQ(Played(crab.node()), std::vector<std::string>{"kys"});
  EXPECT_FLOAT_EQ(beside.HP, 100);  // nothing dies before the kill frame
  crab.KysTime();
  Frame();
  EXPECT_EQ(beside.HP, 0);
  EXPECT_EQ(away.HP, 100);
  EXPECT_EQ(crab.tally().kills(), 1);
  EXPECT_FALSE(crab.kys);  // the update after the kill cleared it

  // Letters: none during the attack's 5 s, then one a second until the 30 s are over.
  struct Check {
    double at;  // seconds since the hit
    size_t letters;
  };
  const Check checks[] = {{4.5, 0}, {5.8, 0}, {6.5, 1}, {10.5, 5}, {20.5, 15}, {29.5, 24}};
  double now = 0.04;
  for (const Check& c : checks) {
    Run(c.at - now);
    now = c.at;
    EXPECT_EQ(letters_.size(), c.letters) << "at " << c.at << " s";
  }
  Run(1.5);
  const size_t atTheEnd = letters_.size();
  Run(5);
  EXPECT_EQ(letters_.size(), atTheEnd);  // awake again: no more letters
  EXPECT_LE(crab.cooldown, 0);
  // Every letter grew, shrank away and was removed.
  for (const auto& letter : letters_) EXPECT_FALSE(letter);
}

TEST_F(Traps, AHitWhileTheCrabSleepsOnlyAnnoysIt) {
  Kraby& crab = MakeCrab();
  Frame();
  crab.Hitted = true;
  Frame();
  Run(10);
  EnemyHP& beside = MakeEnemy(kTrapAt);
  crab.Hitted = true;
  Frame();
  Run(2);
  EXPECT_EQ(Played(crab.node()), (std::vector<std::string>{"kys", "bonk"}));
  EXPECT_FLOAT_EQ(beside.HP, 100);
  EXPECT_FALSE(crab.Hitted);
}

// A hit during the attack animation waits for it (crab, shaking bridge); the rock loses it.
TEST_F(Traps, AHitDuringTheAttackWaitsOrIsLost) {
  struct Case {
    std::string trap;
    std::string attack, annoyed;
    float outTime;
    bool waits;
  };
  const Case cases[] = {{"crab", "kys", "bonk", 5, true},
                        {"bridge", "HardShake", "easyShake", 5, true},
                        {"rock", "fall", "touch", 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trap);
    Node* node = nullptr;
    bool* hit = nullptr;
    EnemyHP& inZone = MakeEnemy(kTrapAt + Vec3(0.1f, 0, 0.6f));  // in the rock's zone only
    if (c.trap == "crab") {
      Kraby& t = MakeCrab();
      node = &t.node();
      hit = &t.Hitted;
    } else if (c.trap == "bridge") {
      BridgeE& t = MakeBridge();
      node = &t.node();
      hit = &t.Hitted;
    } else {
      rock& t = MakeRock();
      node = &t.node();
      hit = &t.Hitted;
    }
    Frame();
    Frame();
    *hit = true;
    Frame();
    ASSERT_EQ(Played(*node), std::vector<std::string>{c.attack});
    Run(1);
    *hit = true;  // during the attack
    Run(c.outTime - 1.5f);
    EXPECT_EQ(Count(Played(*node), c.annoyed), 0);
    Run(1);
    EXPECT_EQ(Count(Played(*node), c.annoyed), c.waits ? 1 : 0);
    EXPECT_EQ(Count(Played(*node), c.attack), 1);  // cooling down: no second attack
    Destroy(*node);
    Destroy(inZone.node());
    Frame();
  }
}

// The kill window opened by the event reaches the physics step even when the frame that
// follows the event is too short to run one (the program's default 1/60 s frame against
// the 0.02 s physics step runs none in one frame of six).
TEST_F(Traps, TheKillFrameKillsWhateverTheFramesPhaseAgainstThePhysicsStep) {
  constexpr double kDefaultFrame = 1.0 / 60;
  for (int phase = 0; phase < 6; ++phase) {
    SCOPED_TRACE(phase);
    BridgeE& bridge = MakeBridge();
    EnemyHP& onIt = MakeEnemy(kTrapAt);
    for (int i = 0; i <= phase + 2; ++i) Frame(kDefaultFrame);
    bridge.Hitted = true;
    Frame(kDefaultFrame);
    bridge.KysTime();
    Frame(kDefaultFrame);
    Frame(kDefaultFrame);
    EXPECT_EQ(onIt.HP, 0);
    EXPECT_FALSE(bridge.kys);
    Destroy(bridge.node());
    Destroy(onIt.node());
    Frame(kDefaultFrame);
  }
}

// ---------------------------------------------------------------- rock

TEST_F(Traps, TheRockFallsOnlyWithAnEnemyInItsZone) {
  struct Case {
    const char* name;
    bool enemy;
    Vec3 at;
    const char* played;
  };
  const Case cases[] = {
      {"no enemy", false, {}, "touch"},
      {"enemy outside the zone", true, {5, 0, 2}, "touch"},
      {"enemy in the zone", true, {0.5f, 0.2f, 4}, "fall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rock& trap = MakeRock();
    EnemyHP* enemy = c.enemy ? &MakeEnemy(c.at) : nullptr;
    Frame();
    Frame();
    trap.Hitted = true;
    Frame();
    EXPECT_EQ(Played(trap.node()), std::vector<std::string>{c.played});
    EXPECT_EQ(trap.tally().firings(), std::string(c.played) == "fall" ? 1 : 0);
    Destroy(trap.node());
    if (enemy) Destroy(enemy->node());
    Frame();
  }
}

TEST_F(Traps, TheFallingRockRaisesDustHidesItselfCrushesAndComesBack) {
  rock& trap = MakeRock();
  EnemyHP& under = MakeEnemy(kTrapAt);
  Frame();
  Frame();
  trap.Hitted = true;
  Frame();
  trap.onTheFloor();
  trap.FallKill();
  Frame();
  EXPECT_EQ(dust_made_, 1);
  auto* plane = trap.Plane->GetComponent<SkinnedMeshRenderer>();
  EXPECT_FALSE(plane->enabled());
  EXPECT_EQ(trap.tally().kills(), 1);
  EXPECT_FALSE(under.node().GetComponent<NavAgent>() == nullptr);
  EXPECT_TRUE(under.node().GetComponent<NavAgent>()->isStopped());  // crushed
  EXPECT_EQ(Count(Played(*under.anim), "dead2"), 1);
  Run(9.8);
  EXPECT_FALSE(plane->enabled());
  Run(0.4);
  EXPECT_TRUE(plane->enabled());  // back on its cliff
  EXPECT_EQ(Played(trap.node()), (std::vector<std::string>{"fall", "touch"}));
}

// ---------------------------------------------------------------- tree and roots

TEST_F(Traps, TheTreeSeizesEachEnemyOnceAndKeepsAttackingWhileEachComesWithinASecond) {
  struct Case {
    const char* name;
    std::vector<double> arrivals;  // seconds after the attack started
    size_t roots;
  };
  const Case cases[] = {
      {"one enemy staying", {0.2}, 1},
      {"one every 0.8 s", {0.2, 1.0, 1.8, 2.6}, 4},
      {"a gap longer than the attack", {0.2, 1.4}, 1},
      {"the second just in time", {0.5, 1.4}, 2},
      {"nobody", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    roots_.clear();
    DerevoActivate& tree = MakeTree();
    tree.TimerCooldown = 0;
    std::vector<EnemyHP*> enemies;
    for (size_t i = 0; i < c.arrivals.size(); ++i) enemies.push_back(&MakeEnemy(kFarAway));
    Frame();
    tree.TriggerCheck = true;
    Frame();
    double now = 0;
    for (size_t i = 0; i < c.arrivals.size(); ++i) {
      Run(c.arrivals[i] - now);
      now = c.arrivals[i];
      enemies[i]->transform().SetPosition(kTrapAt);
    }
    Run(3);
    EXPECT_EQ(roots_.size(), c.roots);
    EXPECT_FALSE(tree.attacking());
    EXPECT_GT(tree.TimerCooldown, 25);  // cooling down for 30 s
    EXPECT_FALSE(Parameter(tree.node(), "attack"));
    EXPECT_TRUE(Parameter(tree.node(), "cooldown"));
    for (size_t i = 0; i < c.roots; ++i) EXPECT_TRUE(enemies[i]->GrabbedFromGround);
    Destroy(tree.node());
    for (EnemyHP* e : enemies) Destroy(e->node());
    for (const auto& root : roots_) Destroy(root);
    Frame();
  }
}

TEST_F(Traps, TheTreeCannotAttackInItsFirstThirtySeconds) {
  DerevoActivate& tree = MakeTree();
  MakeEnemy(kTrapAt);
  Frame();
  tree.TriggerCheck = true;
  Run(2);
  EXPECT_TRUE(roots_.empty());
  EXPECT_FALSE(tree.TriggerCheck);  // ignored, not kept for later
  Run(28.5);
  tree.TriggerCheck = true;
  Run(0.5);
  EXPECT_EQ(roots_.size(), 1u);
}

TEST_F(Traps, ARootCarriesTheEnemyItGrabsAndEndsIt) {
  Template root("KornRoot", [](Node& n) {
    auto& trigger = n.AddComponent<ColliderBox>();
    trigger.size = Vec3(0.3f);
    trigger.isTrigger = true;
    n.AddComponent<KornRoot>().bone = &n.CreateChild("bone");
  });
  EnemyHP& zombie = MakeEnemy(kTrapAt, true);
  Node& node = Instantiate(root, kTrapAt, kIdentity);
  const Ref<Node> removed = &node;
  auto& korn = *node.GetComponent<KornRoot>();
  Frame();
  Frame();
  EXPECT_FALSE(korn.enemy);  // nothing before the grab frame
  korn.GrabKornRoot();
  Frame();
  ASSERT_EQ(korn.enemy.Get(), &zombie.node());
  EXPECT_EQ(zombie.transform().parent(), &korn.bone->transform());
  EXPECT_FALSE(zombie.GetComponent<ZombieDest>()->enabled());
  EXPECT_TRUE(zombie.GetComponent<NavAgent>()->isStopped());
  EXPECT_TRUE(zombie.GetComponent<RigidBody>()->isKinematic);
  EXPECT_TRUE(zombie.coinhigh);
  korn.EndKornRoot();
  Frame();
  EXPECT_EQ(zombie.HP, 0);
  const float y = node.transform().position().y;
  Run(1);
  EXPECT_LT(node.transform().position().y, y);  // sinking
  Run(2.1);
  EXPECT_FALSE(removed);  // removed 3 s after the end
}

TEST_F(Traps, ARootThatEndedEmptyHandedTakesNobodyWhileItSinks) {
  Template root("KornRoot", [](Node& n) {
    auto& trigger = n.AddComponent<ColliderBox>();
    trigger.size = Vec3(0.3f);
    trigger.isTrigger = true;
    n.AddComponent<KornRoot>().bone = &n.CreateChild("bone");
  });
  auto& korn = *Instantiate(root, kTrapAt, kIdentity).GetComponent<KornRoot>();
  Frame();
  korn.GrabKornRoot();
  korn.EndKornRoot();
  Frame();
  EnemyHP& late = MakeEnemy(kTrapAt);
  Run(1);
  EXPECT_FALSE(korn.enemy);
  EXPECT_EQ(late.transform().parent(), nullptr);
  EXPECT_FLOAT_EQ(late.HP, 100);
}

// ---------------------------------------------------------------- drop bridge

TEST_F(Traps, TheDropBridgeIsOpenForHalfASecondThenRefusesDropsForItsCooldown) {
  struct Case {
    double frame;
    int openFrames;
  };
  constexpr float kCooldown = 4;
  const Case cases[] = {{1.0 / 64, 32}, {1.0 / 32, 16}, {0.125, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    BridgeDrop& bridge = MakeDropBridge(kCooldown);
    EnemyHP& onIt = MakeEnemy(kTrapAt);
    Frame(c.frame);
    EXPECT_EQ(bridge.cooldownReset, kCooldown);
    EXPECT_EQ(bridge.cooldown, 0);
    bridge.Drop = true;
    int open = 0;
    for (int i = 0; i < 100 && bridge.Drop; ++i) {
      Frame(c.frame);
      if (bridge.Drop) ++open;
    }
    // The request frame plus the frames it stayed set: half a second of frame time.
    EXPECT_EQ(open + 1, c.openFrames);
    EXPECT_TRUE(onIt.droppedFromBridge);
    EXPECT_EQ(bridge.tally().kills(), 1);

    // Cooling down: a request only replays the animation, and a walker on it stays.
    EnemyHP& next = MakeEnemy(kTrapAt);
    const double step = 0.5;
    for (double t = 0; t + step < kCooldown - 0.2; t += step) {
      bridge.Drop = true;
      Frame(c.frame);
      EXPECT_FALSE(bridge.Drop);
      Run(step, c.frame);
    }
    EXPECT_FALSE(next.droppedFromBridge);
    EXPECT_EQ(bridge.tally().firings(), 1);
    EXPECT_GT(Count(Played(bridge.node()), "BridgeDrop"), 1);
    Run(0.5, c.frame);
    bridge.Drop = true;
    Run(0.1, c.frame);
    EXPECT_TRUE(next.droppedFromBridge);  // ready again
    EXPECT_EQ(bridge.tally().firings(), 2);
    Destroy(bridge.node());
    Destroy(onIt.node());
    Destroy(next.node());
    Frame(c.frame);
  }
}

// ---------------------------------------------------------------- game over

// The traps do not look at the game's state: set off during game over (while the game
// waits for its reset) they play and cool down as usual, and the enemies they would kill
// are already being removed.
TEST_F(Traps, ATrapSetOffDuringGameOverPlaysAndCoolsDownAsUsual) {
  Kraby& crab = MakeCrab();
  BridgeE& bridge = MakeBridge();
  const Ref<Node> enemy = &MakeEnemy(kTrapAt).node();
  Frame();
  GameLogic::GameOver = true;
  crab.Hitted = true;
  bridge.Hitted = true;
  Frame();
  EXPECT_FALSE(enemy);  // removed by the game over
  crab.KysTime();
  bridge.KysTime();
  Frame();
  EXPECT_EQ(Played(crab.node()), std::vector<std::string>{"kys"});
  EXPECT_EQ(Played(bridge.node()), std::vector<std::string>{"HardShake"});
  EXPECT_EQ(crab.tally().kills() + bridge.tally().kills(), 0);
  EXPECT_GT(crab.cooldown, 25);
  GameLogic::GameOver = false;
}

}  // namespace
}  // namespace cr::game::testing
