// The level's towers, bullets and coins as built: every tower kind carries its gun, muzzle,
// barrel, ammunition box, text and sound, fires the bullet its kind is named for, and a
// placed tower's shots fly with their trails and turn the gun toward the enemy.

#include "scenes/tower_templates.h"

#include <gtest/gtest.h>

#include <string>

#include "game/bullet.h"
#include "game/coin.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/tower_enabled.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "scenes/level_templates.h"

namespace scenes {
namespace {

using cr::game::TowerEnabled;

// The game logic keeps state at class level, which outlives any one engine, so it is reset on both
// sides of each test. Member order matters here: engine_ is built before the constructor body runs
// and destroyed after the destructor body, so both resets happen while the engine exists.
class TowerTemplatesTest : public ::testing::Test {
 protected:
  TowerTemplatesTest() { cr::game::GameLogic::ResetClassWide(); }
  ~TowerTemplatesTest() override { cr::game::GameLogic::ResetClassWide(); }

  // The million hit points let the enemy take many shots and still stand to be measured. A float
  // near 1e6 moves in steps of 0.0625, so a hit worth less than half of that would not show.
  cr::Node& Enemy(cr::Vec3 at) {
    cr::Node& enemy = engine_.CreateNode("Zombie");
    enemy.SetTag("Enemy");
    enemy.transform().SetPosition(at);
    enemy.AddComponent<cr::ColliderBox>().size = {0.13f, 0.23f, 0.09f};
    enemy.AddComponent<cr::game::EnemyHP>().HP = 1e6f;
    return enemy;
  }

  cr::Engine engine_;
};

TEST_F(TowerTemplatesTest, EveryKindHasItsPartsAndFiresItsBullet) {
  const LevelTemplates& t = GetLevelTemplates();
  // aimed is checked twice, on the tower's own flag and on each bullet it fires, so the two cannot
  // drift apart.
  struct Kind {
    const cr::Template* tower;
    std::string bullet;
    bool aimed;
  };
  const Kind kinds[] = {{&t.tower, "Bullet", false},
                        {&t.towerTriple, "TripleBullet", false},
                        {&t.towerBig, "Bullet_BIG", false},
                        {&t.towerTarget, "Bullet_Target", true}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.bullet);
    cr::Node& node = engine_.Instantiate(*kind.tower, {0, 0, 0}, cr::kIdentity);
    const auto* tower = node.GetComponent<TowerEnabled>();
    // Fatal, because the pointer is read from here on.
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(node.tag(), "Tower");
    EXPECT_EQ(tower->Kind(), kind.bullet);
    EXPECT_EQ(tower->TowerWithAimBullet, kind.aimed);
    EXPECT_GT(tower->TowerCost, 0);
    EXPECT_GT(tower->Distance, 0);
    EXPECT_GT(tower->TimerCooldown, 0);
    // No frame has run since the tower was built, so nothing can have been fired yet.
    EXPECT_EQ(tower->bulletCount, TowerEnabled::kFullAmmunition);
    for (const cr::Ref<cr::Node>* part :
         {&tower->Pushka, &tower->shootPoint, &tower->VisualPushka, &tower->boxWithBullets,
          &tower->TowerCostText, &tower->audioSource}) {
      EXPECT_TRUE(*part);
    }
    EXPECT_TRUE(tower->shootSound);
    EXPECT_TRUE(tower->coin && tower->hitParticle && tower->doski);
    // Every bullet of the template has a trail and sparks.
    cr::Node& shot = engine_.Instantiate(tower->Bullet, {0, 5, 0}, cr::kIdentity);
    const auto bullets = shot.GetComponentsInChildren<cr::game::BulletNew>(true);
    EXPECT_EQ(bullets.size(), kind.bullet == "TripleBullet" ? 3u : 1u);
    for (const auto* bullet : bullets) {
      ASSERT_TRUE(bullet->Trail);
      EXPECT_NE(bullet->Trail->GetComponent<cr::TrailRenderer>(), nullptr);
      EXPECT_TRUE(bullet->particleEmission);
      EXPECT_GT(bullet->speed, 0);
      EXPECT_EQ(bullet->TargetBullett, kind.aimed);
    }
    // Tower and shot go before the next kind is built at the same spot; the frame gives the engine
    // a turn to finish the removal.
    cr::Destroy(node);
    cr::Destroy(shot);
    engine_.RunFrame(0.02);
  }
}

TEST_F(TowerTemplatesTest, APlacedTowerTurnsItsGunAndItsShotsLeaveTrails) {
  const LevelTemplates& t = GetLevelTemplates();
  cr::Node& node = engine_.Instantiate(t.tower, {0, 0, 0}, cr::kIdentity);
  auto* tower = node.GetComponent<TowerEnabled>();
  cr::Node& enemy = Enemy({0.8f, 0, 0.2f});
  // Switched on by hand, since the test builds the tower straight from its template. The 90 frames
  // that follow make 1.5 s of game time, in which it has to aim, fire and hit.
  tower->enable = true;
  for (int i = 0; i < 90; ++i) engine_.RunFrame(1.0 / 60);
  EXPECT_LT(tower->bulletCount, TowerEnabled::kFullAmmunition);
  EXPECT_LT(enemy.GetComponent<cr::game::EnemyHP>()->HP, 1e6f);
  // The gun looks at the enemy; the barrel points the same way across the ground.
  const cr::Vec3 toEnemy = cr::Normalized(cr::Vec3(0.8f, 0, 0.2f));
  // The gun may tilt, so its height part is dropped and the rest normalised again before
  // comparing. A dot product above 0.99 allows about 8 degrees of error.
  const cr::Vec3 gun = tower->Pushka->transform().forward();
  EXPECT_GT(cr::Dot(cr::Normalized(cr::Vec3(gun.x, 0, gun.z)), toEnemy), 0.99f);
  // The barrel points along its local minus X. Its direction is not flattened, so a tilt beyond
  // those 8 degrees fails too.
  const cr::Vec3 barrel = tower->VisualPushka->transform().TransformDirection({-1, 0, 0});
  EXPECT_GT(cr::Dot(barrel, toEnemy), 0.99f);
  EXPECT_TRUE(tower->boxWithBullets->activeSelf());
  // Hit bullets leave their trails behind, drawn where they flew.
  int trails = 0;
  // A trail still in flight hangs under its bullet; one without a parent has been let go.
  for (const auto* trail : engine_.FindObjectsOfType<cr::TrailRenderer>()) {
    if (trail->node().parent() == nullptr) ++trails;
  }
  EXPECT_GT(trails, 0);
}

TEST_F(TowerTemplatesTest, CoinsCanBeTakenAndEnemiesDropThem) {
  const LevelTemplates& t = GetLevelTemplates();
  const TowerTemplates& towers = GetTowerTemplates();
  for (const cr::Template* coin : {&t.coin, &towers.towerCoin}) {
    cr::Node& node = engine_.Instantiate(*coin, {0, 0, 0}, cr::kIdentity);
    EXPECT_EQ(node.tag(), "Coin");
    const auto* script = node.GetComponent<cr::game::CoinScript>();
    ASSERT_NE(script, nullptr);
    EXPECT_GT(script->costCoin, 0);
    EXPECT_TRUE(script->acceptCoin);
    EXPECT_NE(node.GetComponent<cr::AudioSource>(), nullptr);
    const auto* collider = node.GetComponentInChildren<cr::Collider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->isTrigger);  // hands and gaze find it
  }
  // The drop is compared by template name, which ties the monster to the level's coin and not to
  // the towers' one.
  cr::Node& monster = engine_.Instantiate(t.monster, {0, 0, 0}, cr::kIdentity);
  EXPECT_EQ(monster.GetComponent<cr::game::EnemyHP>()->Coin.name, t.coin.name);
}

}  // namespace
}  // namespace scenes
