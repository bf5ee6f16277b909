// The tutorial's steps in the real level: what each waits for, what a player can and cannot
// do meanwhile, and how it ends when the scene goes or the castle falls.

#include <gtest/gtest.h>

#include "game/bridge_drop.h"
#include "game/castle.h"
#include "game/hand_touch_trigger.h"
#include "game/helicopter.h"
#include "game/spawners.h"
#include "platform/animation/animation.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"
#include "tests/tutorial/tutorial_fixture.h"

namespace cr::tutorial::testing {
namespace {

bool ColliderOn(const Node& node) {
  const auto* collider = node.GetComponent<Collider>();
  return collider && collider->enabled();
}
bool AgentOn(const Node& node) {
  const auto* agent = node.GetComponent<NavAgent>();
  return agent && agent->enabled();
}
bool Crawling(const game::EnemyHP& enemy) {
  const auto* walker = enemy.GetComponent<game::MonsterMobDest>();
  return walker && walker->TimerToGetUp > 0;
}
// A tower set down on the ground beside the road's last stretch, as the hand sets it down.
void SetDown(game::TowerEnabled& tower) {
  tower.transform().SetParent(static_cast<Node*>(nullptr));
  tower.transform().SetPosition(Find("GroundLeft")->transform().position());
  tower.enable = true;
}

bool TipShown(const Tutorial& tutorial, size_t index) {
  return tutorial.tips[index] && tutorial.tips[index]->activeSelf();
}

TEST_F(TutorialLevel, TheButtonShowsTheTutorialAndClosesTheShop) {
  ASSERT_EQ(tutorial(), nullptr);  // hidden with the menu up
  StartTutorial();
  EXPECT_TRUE(Logged(Started(1)));
  EXPECT_TRUE(TipShown(*tutorial(), Tutorial::kTipPortal));
  EXPECT_FALSE(tutorial()->Logic()->needSpawnTowers);
  EXPECT_NE(engine_.activeScene().FindRoot("Menu"), nullptr);
  EXPECT_FALSE(engine_.activeScene().FindRoot("Menu")->activeSelf());
  Run(1);
  EXPECT_TRUE(FindObjectsOfType<game::TowerEnabled>().empty()) << "the shop filled";
  EXPECT_FALSE(Logged(Done(1)));  // waits for the portal
}

// The second touch of the portal, or of the post standing in for it, releases nothing.
class SensorTutorialLevel : public TutorialLevel {
 protected:
  SensorTutorialLevel() : TutorialLevel("level") {}
};

TEST_F(SensorTutorialLevel, TheSecondTouchOfThePortalDoesNothing) {
  StartTutorial();
  // A hand's touch volume held in the post.
  Node& hand = engine_.CreateNode("TestHand");
  hand.AddComponent<game::HandTouchTrigger>();
  auto& volume = hand.AddComponent<ColliderSphere>();
  volume.radius = 0.03f;
  volume.isTrigger = true;
  hand.AddComponent<RigidBody>().isKinematic = true;
  hand.transform().SetPosition(engine_.Find("TutorialPortalPost")->transform().position());
  ASSERT_TRUE(RunUntilLogged(Done(1), 1)) << "the post's touch did not open the portal";
  EXPECT_FALSE(ColliderOn(portal()->node()));
  EXPECT_EQ(enemies().size(), 1u);

  portal()->activated = false;
  Run(1);  // still in the post
  hand.transform().SetPosition(portal()->transform().position() + Vec3(0, 0.2f, 0));
  Run(1);  // and in the portal
  EXPECT_FALSE(portal()->activated);
  EXPECT_EQ(enemies().size(), 1u);
  EXPECT_EQ(log_.Count(Started(2)), 1u);
}

TEST_F(TutorialLevel, TheFirstMonsterWalksUntouchableThenStandsFrozenWithinReach) {
  StartTutorial();
  OpenThePortal();
  ASSERT_EQ(enemies().size(), 1u);
  Node& monster = enemies()[0]->node();
  auto* bridge = engine_.Find("BridgeDropp");
  EXPECT_EQ(bridge->layer(), Tutorial::kGazeIgnoredLayer);
  EXPECT_FALSE(bridge->GetComponent<game::BridgeDrop>()->enabled());
  Run(1);
  EXPECT_FALSE(ColliderOn(monster));
  EXPECT_TRUE(AgentOn(monster));
  Run(Tutorial::kWalkBeforeStrike - 1 + 0.1);
  EXPECT_TRUE(ColliderOn(monster));
  EXPECT_FALSE(AgentOn(monster));
  EXPECT_TRUE(TipShown(*tutorial(), Tutorial::kTipStrike));
  // Short of the castle, whose volume would count it in.
  const Vec3 castle = engine_.Find("PointToGo")->transform().position();
  const Vec3 at = monster.transform().position();
  EXPECT_GT(at.z, castle.z + 0.14f);
  EXPECT_LT(at.z, castle.z + 0.4f);
  Run(5);
  EXPECT_EQ(enemies().size(), 1u);
  EXPECT_FALSE(Logged(Started(3)));
}

// Any damage moves on, even a touch hand's light hit on a zombie's scale.
TEST_F(TutorialLevel, AnyDamageToTheFrozenMonsterMakesItCrawlAndOpensTheShop) {
  for (float damage : {2.5f, 5.0f, 60.0f}) {
    SCOPED_TRACE(damage);
    if (tutorial() != nullptr) {  // the previous round: start afresh
      Load("level-cardboard");
      log_.Clear();
    }
    StartTutorial();
    OpenThePortal();
    game::EnemyHP* monster = FrozenMonster();
    ASSERT_NE(monster, nullptr);
    Run(1);
    EXPECT_FALSE(Logged(Started(3)));
    monster->HP -= damage;
    Frame();
    EXPECT_EQ(monster->HP, Tutorial::kHPAfterStrike);
    EXPECT_TRUE(monster->GetComponent<game::MonsterMobDest>()->getDown);
    ASSERT_TRUE(RunUntilLogged(Started(3), Tutorial::kFallTime + 0.1));
    EXPECT_TRUE(tutorial()->Logic()->needSpawnTowers);
    EXPECT_TRUE(TipShown(*tutorial(), Tutorial::kTipBuy));
    EXPECT_FALSE(TipShown(*tutorial(), Tutorial::kTipStrike));
  }
}

// Bought and carried is not placed: the monster crawls on the spot until a tower stands.
TEST_F(TutorialLevel, OnlyAPlacedTowerEndsTheBuyStepAndKillsTheMonster) {
  StartTutorial();
  OpenThePortal();
  StrikeTheMonster();
  Run(1);
  std::vector<game::TowerEnabled*> shop = FindObjectsOfType<game::TowerEnabled>();
  ASSERT_EQ(shop.size(), 3u);
  Node& carrier = engine_.CreateNode("Carrier");
  carrier.transform().SetPosition({-0.2f, 1.2f, 0.3f});
  shop[0]->transform().SetParent(&carrier);
  Run(10);
  EXPECT_FALSE(Logged(Done(3)));
  ASSERT_EQ(enemies().size(), 1u);
  EXPECT_EQ(enemies()[0]->HP, Tutorial::kHPAfterStrike);
  EXPECT_TRUE(enemies()[0]->GetComponent<game::MonsterMobDest>()->getDown);

  SetDown(*shop[1]);
  ASSERT_TRUE(RunUntilLogged(Done(3), 0.1));
  ASSERT_TRUE(RunUntilLogged(Done(2), 30)) << "the tower did not kill the monster";
  Frame();
  // Every active tower went; the hidden one for the helicopter stayed.
  EXPECT_TRUE(FindObjectsOfType<game::TowerEnabled>().empty());
  EXPECT_NE(tutorial()->testTower.Get(), nullptr);
  EXPECT_FALSE(tutorial()->Logic()->needSpawnTowers);
  Node* bridge = engine_.Find("BridgeDropp");
  EXPECT_EQ(bridge->layer(), 0);
  EXPECT_TRUE(bridge->GetComponent<game::BridgeDrop>()->enabled());
}

TEST_F(TutorialLevel, TheThreeCrawlersNeverGetUpAndOnlyTheirDeathEndsTheStep) {
  ToTheCrawlers();
  ASSERT_TRUE(RunUntil([&] { return enemies().size() == 3; }, 3 * Tutorial::kPause + 0.1));
  // On their way to the castle they still crawl, with thousands of seconds to go.
  Run(20);
  ASSERT_EQ(enemies().size(), 3u);
  for (const game::EnemyHP* crawler : enemies()) {
    EXPECT_TRUE(Crawling(*crawler));
    EXPECT_GT(crawler->GetComponent<game::MonsterMobDest>()->TimerToGetUp, 4000);
  }
  EXPECT_FALSE(Logged(Done(4)));
  KillEveryEnemy(4);
  EXPECT_TRUE(RunUntilLogged(Started(5), 0.1));
}

TEST_F(TutorialLevel, ZombiesCannotBeHitUntilAllThreeStandAndASecondPassed) {
  ToTheZombies();
  auto* spawner = FindObjectOfType<game::ZombieSpawn>();
  ASSERT_NE(spawner, nullptr);
  // Each frame until all three are out: every one of them untouchable.
  bool sawFewer = false;
  for (double t = 0; t < 5 && enemies().size() < 3; t += kFrame) {
    Frame();
    sawFewer |= !enemies().empty();
    for (const game::EnemyHP* zombie : enemies()) EXPECT_FALSE(ColliderOn(zombie->node()));
  }
  ASSERT_EQ(enemies().size(), 3u);
  EXPECT_TRUE(sawFewer);
  Run(Tutorial::kPause - 0.1);
  for (const game::EnemyHP* zombie : enemies()) EXPECT_FALSE(ColliderOn(zombie->node()));
  Run(0.2);
  for (const game::EnemyHP* zombie : enemies()) {
    EXPECT_TRUE(zombie->zombie);
    EXPECT_TRUE(ColliderOn(zombie->node()));
    EXPECT_FALSE(AgentOn(zombie->node()));
    auto* controller = zombie->anim->GetComponent<AnimationController>();
    EXPECT_EQ(controller->GetCurrentStateInfo().name, "Idle");
  }
  KillEveryEnemy(5);
  EXPECT_TRUE(RunUntilLogged(Started(6), 0.1));
}

// Shot down where it touches nothing, the helicopter is removed after 30 s; then the
// countdown shows 10 first and reloads the scene 10 s after its caption appeared.
TEST_F(TutorialLevel, AHelicopterThatNeverCrashesEndsItsStepAndTheCountdownReloads) {
  ToTheZombies();
  ASSERT_TRUE(RunUntil([&] { return enemies().size() == 3; }, 5));
  Run(Tutorial::kPause + 0.1);
  KillEveryEnemy(5);
  ASSERT_TRUE(RunUntil([&] { return FindObjectOfType<game::HeliHp>() != nullptr; }, 1.5));
  Tutorial* running = tutorial();
  EXPECT_TRUE(running->testTower->activeSelf());
  auto* heli = FindObjectOfType<game::HeliHp>();
  EXPECT_EQ(heli->heliHp, Tutorial::kHelicopterHP);
  heli->GetComponent<Collider>()->SetEnabled(false);  // nothing to crash into
  heli->heliHp = 0;
  Run(game::HeliHp::kRemoveAfterShotDown - 1);
  EXPECT_FALSE(Logged(Done(6)));
  ASSERT_TRUE(RunUntilLogged(Done(6), 1.5));
  EXPECT_FALSE(running->testTower->activeSelf());

  ASSERT_TRUE(RunUntilLogged(Started(7), 0.1));
  Node* tip = running->tips[Tutorial::kTipFinish].Get();
  ASSERT_TRUE(tip && tip->activeSelf());
  const auto* number = tip->GetComponentInChildren<TextMesh>();
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->text, "10");
  const double shown = Time::time();
  std::vector<std::string> seen{number->text};
  while (Tutorial* still = tutorial()) {
    if (still != running || Time::time() - shown > 11) break;
    if (number->text != seen.back()) seen.push_back(number->text);
    Frame();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}));
  EXPECT_NEAR(Time::time() - shown, Tutorial::kCountdown, 2 * kFrame);
  EXPECT_TRUE(Logged(Done(7)));
  // Back at the level's start: the menu, the tutorial hidden, the shop allowed again.
  EXPECT_EQ(tutorial(), nullptr);
  ASSERT_NE(engine_.activeScene().FindRoot("Menu"), nullptr);
  EXPECT_TRUE(engine_.activeScene().FindRoot("Menu")->activeSelf());
  EXPECT_TRUE(game::GameLogic::instance->needSpawnTowers);
}

// A reload (Escape released) in any step takes the tutorial and all its routines with it.
TEST_F(TutorialLevel, AReloadMidTutorialLeavesNoRoutineBehind) {
  Run(2);  // the level's own start-up routines are over
  const size_t atStart = engine_.routines().Count();
  StartTutorial();
  OpenThePortal();
  FrozenMonster();
  ASSERT_GT(engine_.routines().Count(), atStart);
  InputState& input = engine_.input();
  auto keys = std::make_shared<ScriptedInput>();
  input.AddSource(keys);
  keys->KeyPress(Key::Escape, engine_.clock().frameCount + 1);
  Run(0.2);
  EXPECT_EQ(tutorial(), nullptr);
  EXPECT_TRUE(enemies().empty());
  Run(2);
  EXPECT_EQ(engine_.routines().Count(), atStart);
  EXPECT_TRUE(game::GameLogic::instance->needSpawnTowers);
}

// The castle falls in the middle of a step: the game over removes the enemies, the waits on
// them end, and the tutorial goes on.
TEST_F(TutorialLevel, AGameOverMidTutorialEndsTheWaitsOnTheRemovedEnemies) {
  ToTheCrawlers();
  ASSERT_TRUE(RunUntil([&] { return enemies().size() == 3; }, 4));
  engine_.Find("PointToGo")->GetComponent<game::PointToGo>()->CastleHP = 0;
  ASSERT_TRUE(RunUntilLogged(Done(4), 1)) << "the crawlers' wait did not end";
  EXPECT_TRUE(enemies().empty());
  // The zombies released during the game over go at once; the step does not wait for three.
  ASSERT_TRUE(RunUntilLogged(Done(5), 8)) << "the zombies' step waited for ever";
  ASSERT_TRUE(RunUntilLogged(Started(6), 0.1));
}

TEST_F(TutorialLevel, AGameOverWhileTheFirstMonsterStandsMovesOnToTheShop) {
  StartTutorial();
  OpenThePortal();
  ASSERT_NE(FrozenMonster(), nullptr);
  engine_.Find("PointToGo")->GetComponent<game::PointToGo>()->CastleHP = 0;
  ASSERT_TRUE(RunUntilLogged(Started(3), Tutorial::kFallTime + 0.5));
  EXPECT_TRUE(enemies().empty());
  // The shop opens once the game is reset; a placed tower and the empty scene end step 2.
  Run(game::GameLogic::kGameOverTime + 0.5);
  std::vector<game::TowerEnabled*> shop = FindObjectsOfType<game::TowerEnabled>();
  ASSERT_FALSE(shop.empty());
  SetDown(*shop[0]);
  EXPECT_TRUE(RunUntilLogged(Done(2), 1));
}

}  // namespace
}  // namespace cr::tutorial::testing
