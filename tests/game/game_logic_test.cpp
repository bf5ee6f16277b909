/*
 * Plays the wave game on real engine frames and checks counters, texts, animations, sounds and log
 * lines. The three suite names are aliases of one fixture, so each test starts from a freshly
 * built scene that has already run one frame. A wave test usually sets the level to one below the
 * wave it wants, since a push raises it before the wave is composed. PushButton covers both the
 * button's frame and the composing frame; texts and the portal are checked one frame later. The
 * alive count and the game-over flag are class-wide, so the fixture resets them before and after
 * each test.
 */
#include "game/game_logic.h"

#include <gtest/gtest.h>

#include "game_fixture.h"
#include "platform/engine/input.h"

namespace cr::game::testing {
namespace {

using Waves = GameFixture;

TEST_F(Waves, WithNoEnemyAliveTheGameWaitsAndTheCaptionFadesIn) {
  EXPECT_TRUE(game_->WaitForButton);
  EXPECT_EQ(GameLogic::instance, game_);
  EXPECT_FALSE(portal_->PortalActivebool);
  EXPECT_FALSE(FireShown());
  EXPECT_EQ(Text(game_->Wave), "Wave: ");
  EXPECT_EQ(Text(game_->WaveCount), "0");
  EXPECT_EQ(Text(game_->Enemys), "Enemies");
  EXPECT_EQ(Text(game_->EnemysCount), "0");
  EXPECT_EQ(Text(game_->goldText), "50");
  Run(0.5);
  // The caption gains about one unit of alpha per second, so half a second gives about 0.5; the
  // tolerance absorbs the frame the fixture has already run.
  EXPECT_NEAR(TextAlpha(caption_->node()), 0.5f, 0.03f);
  Run(0.6);
  EXPECT_GE(TextAlpha(caption_->node()), 1.0f);
  EXPECT_FALSE(caption_->appear);  // reached full alpha
  EXPECT_EQ(Played(caption_->node()), std::vector<std::string>{"NextWaveTextAnimation"});
}

TEST_F(Waves, FirstFrameFillsAllThreePedestals) {
  int towers = 0;
  // The fixture's own GameLogic has already registered itself class-wide; clearing that lets the
  // one in this separate engine start fresh.
  GameLogic::ResetClassWide();
  Engine engine;
  Node& root = engine.CreateNode("GameLogic");
  auto& game = root.AddComponent<GameLogic>();
  const Template tower("Tower", [&towers](Node&) { ++towers; });
  game.tower = game.towerTriple = game.towerBig = tower;
  game.TowerSpawnPoint = &root.CreateChild("A");
  game.TowerSpawnPointTriple = &root.CreateChild("B");
  game.TowerSpawnPointBIg = &root.CreateChild("C");
  game.TowerSpawnPointBIg->transform().SetPosition({1, 2, 3});
  engine.RunFrame(kFrame);
  EXPECT_EQ(towers, 3);
  EXPECT_TRUE(game.towerOnPoint && game.towerOnPointTriple && game.towerOnPointBig);
  EXPECT_NE(engine.Find("Tower(Clone)"), nullptr);
  // The towerOnPoint flags hold back further towers: a second frame adds none, and clearing one
  // flag refills that pedestal alone, making 3 into 4.
  engine.RunFrame(kFrame);
  EXPECT_EQ(towers, 3);
  game.towerOnPointTriple = false;  // a tower of that kind was carried away
  engine.RunFrame(kFrame);
  EXPECT_EQ(towers, 4);
  GameLogic::ResetClassWide();
}

TEST_F(Waves, WaveThreeIsTwoMonkeysAndTwoHelicoptersWithTheMonsterSignHidden) {
  game_->level = 2;
  PushButton();
  EXPECT_TRUE(log_.Contains("wave 3: cave=2 monkey=100% zombie=0 helicopter=2"));
  // Two from the cave plus two helicopters; the whole wave counts as alive before the spawners
  // have released it.
  EXPECT_EQ(GameLogic::enemysAlive, 4);
  EXPECT_FALSE(game_->WaitForButton);
  EXPECT_FALSE(composer_->ImpTablet->activeSelf());
  EXPECT_TRUE(composer_->monkeyTablet->activeSelf());
  EXPECT_TRUE(composer_->helicopterTablet->activeSelf());
  EXPECT_FALSE(composer_->ZOmbieTablet->activeSelf());
  Frame();
  EXPECT_TRUE(portal_->PortalActivebool);
  EXPECT_TRUE(FireShown());
  EXPECT_EQ(Text(game_->WaveCount), "3");
  EXPECT_EQ(Text(game_->EnemysCount), "4");
  Run(8);
  EXPECT_EQ(spawned_.monkey, 2);
  EXPECT_EQ(spawned_.monster, 0);
  EXPECT_EQ(spawned_.helicopter, 2);
}

TEST_F(Waves, SpawnersReleaseAtTheirIntervalsAllThreeAtOnce) {
  Run(3.0);          // the cave's first timer runs out while the game waits
  game_->level = 5;  // wave 6: 4 cave enemies, 3 zombies
  PushButton();
  EXPECT_EQ(spawned_.monster + spawned_.monkey, 1);
  EXPECT_EQ(spawned_.zombie, 1);
  // Zombies come about a second apart and cave enemies about three. At 1.1 s only the second
  // zombie is out; at 3.1 s the second cave enemy has followed.
  Run(1.1);
  EXPECT_EQ(spawned_.zombie, 2);
  EXPECT_EQ(spawned_.monster + spawned_.monkey, 1);
  Run(2.0);
  EXPECT_EQ(spawned_.monster + spawned_.monkey, 2);
  Run(10);
  EXPECT_EQ(spawned_.monster + spawned_.monkey, 4);
  EXPECT_EQ(spawned_.zombie, 3);
  EXPECT_EQ(cave_->SpawnCount, 0);
}

TEST_F(Waves, WaveTenAddsAGroupAndWaveElevenUsesTheLaterRows) {
  game_->level = 9;
  // This is a copy, so drawing from it predicts the composer's pick without advancing the engine's
  // own generator.
  RandomGenerator draws = engine_.random();  // the composer draws before the spawners
  const int kind = draws.Range(1, 4);
  PushButton();
  WaveRow expected{8, 100, 0, 0};
  AddExtraEnemies(3, expected, [kind] { return kind; });
  EXPECT_TRUE(log_.Contains(fmt::format("wave 10: cave={} monkey=100% zombie={} helicopter={}",
                                        expected.mob, expected.zombie, expected.helicopter)));
  // The base row of 8 plus a group of 3 gives 11, whichever kind is drawn.
  EXPECT_EQ(GameLogic::enemysAlive, 11);
  // The level restarts at 0 while desyatok counts the finished ten, yet the caption still reads
  // 10.
  EXPECT_EQ(game_->level, 0);
  EXPECT_EQ(composer_->desyatok, 1);
  Frame();
  EXPECT_EQ(Text(game_->WaveCount), "10");

  // Ends the wave by hand: with nothing left to spawn and nobody alive, the next frame returns the
  // game to waiting.
  StopSpawners();
  GameLogic::enemysAlive = 0;
  Frame();
  ASSERT_TRUE(game_->WaitForButton);
  // PushButton is spelled out here because the generator must be copied between its two frames,
  // after the spawners' draws and just before the composer's.
  button_->allowToPush = true;
  Frame();
  draws = engine_.random();
  const int next = draws.Range(1, 4);
  Frame();
  WaveRow later{4, 0, 0, 0};
  AddExtraEnemies(3, later, [next] { return next; });
  EXPECT_TRUE(log_.Contains(fmt::format("wave 11: cave={} monkey=0% zombie={} helicopter={}",
                                        later.mob, later.zombie, later.helicopter)));
  Frame();
  EXPECT_EQ(Text(game_->WaveCount), "11");
}

TEST_F(Waves, APushIsDroppedWhileAWaveRunsOrWithoutTheShop) {
  PushButton();
  ASSERT_GT(GameLogic::enemysAlive, 0);
  const float level = game_->level;
  PushButton();
  EXPECT_EQ(game_->level, level);
  // The refused push is used up rather than kept, so it cannot start a wave later.
  EXPECT_FALSE(button_->allowToPush);
  EXPECT_FALSE(game_->newLevel);

  StopSpawners();
  game_->needSpawnTowers = false;
  GameLogic::enemysAlive = 0;
  Frame();
  PushButton();
  // One more frame than a push needs, so that a late raise of the level would show too.
  Frame();
  EXPECT_EQ(game_->level, level);
}

TEST_F(Waves, APushPlaysTheButtonAndFadesTheCaptionOut) {
  Run(1.2);  // faded in
  PushButton();
  EXPECT_EQ(Played(button_->node()), std::vector<std::string>{"Push"});
  Run(0.5);
  // The wider tolerance allows for fading already done during PushButton's two frames.
  EXPECT_NEAR(TextAlpha(caption_->node()), 0.5f, 0.05f);
  Run(0.6);
  EXPECT_LE(TextAlpha(caption_->node()), 0.0f);
  EXPECT_FALSE(caption_->dissapear);
  EXPECT_EQ(Played(caption_->node()).back(), "ExitAnimation");
}

using CastleHits = GameFixture;

TEST_F(CastleHits, AMonkeyCostsThirtyFiveAnyOtherEnemyTen) {
  // Each arrival takes one off this count, so two arrivals bring it to zero.
  GameLogic::enemysAlive = 2;
  Arrive(true);
  EXPECT_EQ(castle_->CastleHP, 65);
  Frame();
  EXPECT_EQ(Text(castle_->textt), "HP: 65");
  Arrive(false);
  EXPECT_EQ(castle_->CastleHP, 55);
  EXPECT_EQ(GameLogic::enemysAlive, 0);
  const auto& source = *castle_->audioSource->GetComponent<AudioSource>();
  EXPECT_EQ(source.oneShotCount(), 2);
  EXPECT_EQ(source.lastOneShot(), castle_->damageSound);
  Frame();
  EXPECT_EQ(engine_.Find("Monkey"), nullptr);  // removed by the castle
  EXPECT_EQ(engine_.Find("Monster"), nullptr);
}

TEST_F(CastleHits, TenMonstersEndTheGameAndTheResetComesFiveSecondsLater) {
  game_->level = 3;
  game_->Gold = 7;  // spent
  for (int i = 0; i < 9; ++i) Arrive(false);
  // Nine hits of 10 leave 10 points, and a frame at that value must not end the game.
  Frame();
  EXPECT_FALSE(GameLogic::GameOver);
  Arrive(false);
  EXPECT_EQ(castle_->CastleHP, 0);
  Frame();
  EXPECT_TRUE(GameLogic::GameOver);
  EXPECT_TRUE(log_.Contains("game over at wave 3"));
  ASSERT_EQ(SharedSounds().oneShotCount(), 1);
  EXPECT_EQ(SharedSounds().lastOneShot()->name, "game over");
  EXPECT_EQ(SharedSounds().lastOneShotVolume(), 1);
  // The caption may be still fading out or already invisible; either is accepted.
  EXPECT_TRUE(caption_->dissapear || TextAlpha(caption_->node()) <= 0);
  // 4.9 s and then 0.2 s more straddle the five-second delay from both sides.
  Run(4.9);
  EXPECT_TRUE(GameLogic::GameOver);
  Run(0.2);
  EXPECT_FALSE(GameLogic::GameOver);
  EXPECT_EQ(castle_->CastleHP, 100);
  EXPECT_EQ(game_->Gold, 50);
  EXPECT_EQ(game_->level, 0);
  EXPECT_TRUE(log_.Contains("reset: castle hp=100 gold=50"));
  Frame();
  EXPECT_EQ(Text(castle_->textt), "HP: 100");
  EXPECT_EQ(SharedSounds().oneShotCount(), 1);  // played once
  PushButton();
  EXPECT_TRUE(log_.Contains("wave 1: cave=4 monkey=0% zombie=0 helicopter=0"));
}

using Keys = GameFixture;

TEST_F(Keys, HoldingDRunsTheGameAtSixTimesSpeed) {
  engine_.input().QueueKey(Key::D, true);
  Frame();
  // The first frame sees the key and raises the scale; the second has the scaled delta, 6 × 0.02 =
  // 0.12 s.
  Frame();
  EXPECT_EQ(Time::timeScale(), 6);
  EXPECT_NEAR(Time::deltaTime(), 6 * kFrame, 1e-6);
  engine_.input().QueueKey(Key::D, false);
  Frame();
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(Keys, ReleasingEscapeReloadsTheSceneAndTheGameStateSurvives) {
  // Rebuilding the scene points game_ at the newly added GameLogic, so the surviving one has to be
  // remembered here.
  GameLogic* before = game_;
  // Differs from the 50 that Build assigns, so finding 33 later proves the old object was kept.
  game_->Gold = 33;
  engine_.input().QueueKey(Key::Escape, true);
  Frame();
  // Pressing the key alone does not reload; the release does.
  EXPECT_EQ(builds_, 1);
  engine_.input().QueueKey(Key::Escape, false);
  Frame();
  Frame();
  EXPECT_EQ(builds_, 2);
  EXPECT_EQ(GameLogic::instance, before);
  EXPECT_EQ(before->Gold, 33);
  EXPECT_EQ(engine_.FindObjectsOfType<GameLogic>().size(), 1u);
  // The new castle is the one the game watches.
  Node* castle = engine_.Find("PointToGo");
  ASSERT_NE(castle, nullptr);
  EXPECT_EQ(before->Castle(), castle->GetComponent<PointToGo>());
}

}  // namespace
}  // namespace cr::game::testing
