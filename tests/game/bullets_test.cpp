/*
 * Fires bullets along +Z through rows of foes and checks what they do on the way: hit points lost,
 * walkers stopped, and whether the bullet survives its hits. A table covers the kinds of bullet
 * and enemy; the single tests cover fallen enemies, life times and aimed shells. Nodes that may
 * vanish during a run are held through Ref handles, which read as false once the node is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "tower_fixture.h"

namespace cr::game::testing {
namespace {

class Bullets : public TowerFixture {};

// One bullet flown along +Z through a row of foes 0.3 apart.
struct EffectCase {
  const char* name;
  BulletFlags flags;
  std::vector<Foe> foes;
  std::vector<float> lost;  // hit points each foe loses
  bool bulletFliesOn;
  bool walkersStopped;  // the monsters' and monkeys' walkSpeed is 0 afterwards
};

TEST_F(Bullets, EffectsPerBulletAndEnemyKind) {
  const EffectCase cases[] = {
      {"standard: the first only",
       {.standard = true},
       {Foe::Monster, Foe::Monster},
       {10, 0},
       false,
       false},
      {"heavy: 40 from each of three",
       {.big = true},
       {Foe::Monster, Foe::Zombie, Foe::Monkey},
       {40, 40, 40},
       true,
       false},
      {"freezing stops a monster", {.freeze = true}, {Foe::Monster}, {10}, true, true},
      {"freezing stops a monkey", {.freeze = true}, {Foe::Monkey}, {10}, true, true},
      {"freezing hurts a zombie", {.freeze = true}, {Foe::Zombie}, {10}, true, false},
      {"other bullets hurt all they pass", {}, {Foe::Zombie, Foe::Monster}, {10, 10}, true, false},
      {"helicopters are hit too", {.standard = true}, {Foe::Helicopter}, {10}, false, false},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    shots_ = booms_ = 0;
    std::vector<Ref<Node>> foes;
    for (size_t i = 0; i < c.foes.size(); ++i) {
      // Foes stand at z 0.5, 0.8 and 1.1. A heavy shell given 8 flies at 2 like the others, so a
      // third foe is passed after about 0.55 s, well inside the 1.5 s run and the 2 s life time.
      foes.emplace_back(&MakeFoe(c.foes[i], {0, 0, 0.5f + 0.3f * static_cast<float>(i)}, 100));
    }
    // A heavy shell flies at a quarter of its speed.
    BulletNew& bullet =
        Shoot(MakeBullet("B", c.flags, c.flags.big ? 8 : 2, 2), {0, 0, 0}, kForward);
    // The handles are taken before the flight because a standard bullet is removed on its hit.
    // After that `bullet` must not be used, while `shot` and `trail` can still be tested.
    Ref<Node> shot = &bullet.node();
    Ref<Node> trail = bullet.Trail;
    Run(1.5);
    for (size_t i = 0; i < foes.size(); ++i) {
      EXPECT_FLOAT_EQ(HP(*foes[i]), 100 - c.lost[i]) << "foe " << i;
      if (auto* walker = foes[i]->GetComponent<MonsterMobDest>()) {
        EXPECT_EQ(walker->walkSpeed == 0, c.walkersStopped) << "foe " << i;
      }
    }
    EXPECT_EQ(static_cast<bool>(shot), c.bulletFliesOn);
    if (c.flags.standard) {
      // Removed with a small burst (hit after about 0.2 s); its trail stays behind for 6 s.
      EXPECT_EQ(booms_, 1);
      ASSERT_TRUE(trail);
      EXPECT_EQ(trail->parent(), nullptr);
      EXPECT_EQ(trail->GetComponent<TrailRenderer>()->startWidth, 0);
      // With the hit at about 0.2 s the trail ends near 6.2 s: still there at 1.5 + 4.4 = 5.9 s,
      // gone at 6.4 s.
      Run(4.4);
      EXPECT_TRUE(trail);
      Run(0.5);
      EXPECT_FALSE(trail);
    }
    if (!c.flags.standard && !c.flags.big && !c.flags.freeze) {
      // Hidden, sparks off, still flying.
      EXPECT_FALSE(bullet.node().GetComponentInChildren<MeshRenderer>(true)->enabled());
      EXPECT_FALSE(bullet.particleEmission->GetComponent<ParticleSystem>()->emissionEnabled);
    }
    for (auto& foe : foes) Destroy(foe);
    Destroy(shot);
    Run(0.1);
  }
}

TEST_F(Bullets, AFallenEnemyIsPassedThrough) {
  // No hit points and a disabled EnemyHP make this foe a fallen one. A standard bullet ends at its
  // first hit, so the 10 points lost by the foe behind show that this one did not use it up.
  Node& fallen = MakeFoe(Foe::Zombie, {0, 0, 0.5f}, 0);
  fallen.GetComponent<EnemyHP>()->SetEnabled(false);
  Node& behind = MakeFoe(Foe::Zombie, {0, 0, 1.0f}, 50);
  Shoot(MakeBullet("Bullet", {.standard = true}), {0, 0, 0}, kForward);
  Run(1);
  EXPECT_EQ(HP(fallen), 0);
  EXPECT_EQ(HP(behind), 40);
}

TEST_F(Bullets, AShellLeavingTheLevelIsRemovedAtTheEndOfItsLife) {
  Frame();
  // Counted before the shell is made, so the last comparison also catches a helper node left
  // behind after its 2.5 s life.
  const size_t before = Objects().LiveCount();
  BulletNew& shell = Shoot(MakeBullet("Bullet_BIG", {.big = true}, 4, 2.5f), {0, 0, 0}, kForward);
  Ref<Node> node = &shell.node();
  Frame();
  EXPECT_NEAR(Magnitude(shell.GetComponent<RigidBody>()->velocity()), 1, 1e-4f);  // a quarter
  Run(2.4);
  EXPECT_TRUE(node);
  Run(0.2);
  EXPECT_FALSE(node);
  EXPECT_EQ(Objects().LiveCount(), before);
}

TEST_F(Bullets, AnAimedShellRisesThenHomesInOnItsTarget) {
  // It stands 1.5 to the side of a shot along +Z, so a shell that did not turn would miss it.
  Node& target = MakeFoe(Foe::Monster, {1.5f, 0, 0.5f}, 100);
  BulletNew& shell =
      Shoot(MakeBullet("Bullet_Target", {.standard = true, .aimed = true}), {0, 0, 0}, kForward);
  shell.TargetBullet = &target;
  Frame();
  Run(2);
  EXPECT_EQ(HP(target), 90);
  EXPECT_EQ(booms_, 1);
}

TEST_F(Bullets, AnAimedShellWhoseTargetIsGoneFliesOnAndIsRemovedAfterSixSeconds) {
  Node& target = MakeFoe(Foe::Monster, {0, 3, 0}, 100);
  // A life time of 60 s keeps the shell's own limit out of play: it is there at 0.3 + 0.3 + 1 +
  // 4.3 = 5.9 s and gone at 6.1 s.
  BulletNew& shell = Shoot(MakeBullet("Bullet_Target", {.standard = true, .aimed = true}, 1, 60),
                           {0, 0, 0}, kForward);
  shell.TargetBullet = &target;
  Ref<Node> node = &shell.node();
  Run(0.3);
  Destroy(target);
  Run(0.3);
  const Vec3 velocity = shell.GetComponent<RigidBody>()->velocity();
  Run(1);
  EXPECT_EQ(shell.GetComponent<RigidBody>()->velocity(), velocity);  // no more turning
  Run(4.3);
  EXPECT_TRUE(node);
  Run(0.2);
  EXPECT_FALSE(node);  // 6 s, whatever its own life time
}

}  // namespace
}  // namespace cr::game::testing
