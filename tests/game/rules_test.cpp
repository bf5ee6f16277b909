/*
 * Checks the game's rules as plain functions on plain values, with no engine or scene running. The
 * wave tests pass in scripted draws instead of random ones, so each composed row can be compared
 * exactly, and the rollover test carries level, addMOb and desyatok from one ComposeWave call to
 * the next because the call updates them. The knock-down tests step a counter through simulated
 * time at a fixed frame length. The remaining tests probe texts, tints and thresholds on both
 * sides of their limits.
 */
#include "game/rules.h"

#include <gtest/gtest.h>

#include <deque>

namespace cr::game {
namespace {

// Draws handed out in order, as a seeded generator would.
struct Draws {
  std::deque<int> values;
  int calls = 0;
  // The returned function keeps a pointer to this object, so the Draws must outlive it and stay in
  // place. Taking a draw from an empty queue is undefined behaviour, so a test has to supply at
  // least as many values as the rule will ask for.
  std::function<int()> Fn() {
    return [this] {
      ++calls;
      int v = values.front();
      values.pop_front();
      return v;
    };
  }
};

TEST(WaveTable, FirstTenAndLaterTensRows) {
  struct Case {
    float level, desyatok;
    WaveRow row;
  };
  // A row holds the monkeys and monsters together, then the monkeys' share (100 makes them all
  // monkeys), the zombies and the helicopters. Level 2 shows the two tables apart: six zombies in
  // the first ten, six of the first group later.
  const Case cases[] = {
      {1, 0, {4, 0, 0, 0}},  {2, 0, {0, 0, 6, 0}},    {3, 0, {2, 100, 0, 2}}, {4, 0, {4, 30, 2, 0}},
      {5, 0, {7, 50, 0, 0}}, {6, 0, {4, 30, 3, 0}},   {7, 0, {3, 30, 0, 1}},  {8, 0, {0, 0, 4, 2}},
      {9, 0, {3, 30, 2, 2}}, {10, 0, {8, 100, 0, 0}}, {1, 1, {4, 0, 0, 0}},   {2, 1, {6, 0, 0, 0}},
      {3, 2, {8, 30, 0, 0}}, {4, 1, {0, 30, 5, 0}},   {5, 7, {0, 30, 7, 0}},  {6, 1, {4, 30, 3, 0}},
      {9, 3, {3, 30, 2, 2}}, {10, 1, {8, 100, 0, 0}},
  };
  for (const auto& c : cases) {
    auto row = WaveRowFor(c.level, c.desyatok);
    ASSERT_TRUE(row) << c.level;
    EXPECT_EQ(*row, c.row) << "level " << c.level << " desyatok " << c.desyatok;
  }
  // Levels run from 1 to 10; the values just outside give no row at all.
  EXPECT_FALSE(WaveRowFor(0, 0));
  EXPECT_FALSE(WaveRowFor(11, 0));
}

TEST(WaveTable, ExtraGroupsGrowWithTheTens) {
  struct Case {
    float addMOb;
    std::deque<int> draws;
    WaveRow expected;  // added to an empty row
  };
  // A draw of 1 adds to the first group, 2 to the zombies and 3 to the helicopters. With addMOb 12
  // the draws 2, 3, 2 add three each, making 6 zombies and 3 helicopters, and the last 2 adds six
  // more zombies: 12 and 3.
  const Case cases[] = {
      {0, {}, {0, 0, 0, 0}},
      {3, {3}, {0, 0, 0, 3}},
      {6, {2, 1}, {3, 0, 3, 0}},
      {9, {1, 1, 1, 3}, {9, 0, 0, 3}},    // waves 30-39: three groups of 3 and 3 more
      {12, {2, 3, 2, 2}, {0, 0, 12, 3}},  // waves 40-49: ... and 6 more
  };
  for (const auto& c : cases) {
    Draws draws{c.draws};
    WaveRow row;
    AddExtraEnemies(c.addMOb, row, draws.Fn());
    EXPECT_EQ(row, c.expected) << "addMOb " << c.addMOb;
    EXPECT_EQ(draws.calls, static_cast<int>(c.draws.size()));
  }
}

TEST(WaveTable, WaveThreeIsAllMonkeysAndTwoHelicopters) {
  float level = 3, addMOb = 0, desyatok = 0;
  Draws draws;
  const WaveRow row = ComposeWave({}, level, addMOb, desyatok, draws.Fn());
  EXPECT_EQ(row, (WaveRow{2, 100, 0, 2}));
  EXPECT_EQ(draws.calls, 0);
  EXPECT_EQ(SignsFor(row),
            (WaveSigns{.monster = false, .zombie = false, .helicopter = true, .monkey = true}));
}

TEST(WaveTable, WaveTenRollsOverIntoTheLaterTens) {
  float level = 10, addMOb = 0, desyatok = 0;
  Draws draws{{2}};
  WaveRow row = ComposeWave({}, level, addMOb, desyatok, draws.Fn());
  // Wave 10 still takes the row of level 10, but the rollover has already raised addMOb to 3, so
  // one extra group is drawn. The tens become 1 and the level 0, which the caption joins to "10".
  EXPECT_EQ(row, (WaveRow{8, 100, 3, 0}));  // 8 monkeys and one group of 3 zombies
  EXPECT_EQ(WaveNumberText(desyatok, level), "10");
  EXPECT_EQ(addMOb, 3);

  level += 1;  // the next press
  draws.values = {1};
  row = ComposeWave(row, level, addMOb, desyatok, draws.Fn());
  EXPECT_EQ(WaveNumberText(desyatok, level), "11");
  // The old row goes in as an argument, yet its share of 100 and its 3 zombies are gone from the
  // result: each wave starts from its table row.
  EXPECT_EQ(row, (WaveRow{4 + 3, 0, 0, 0}));

  level = 2;
  draws.values = {3};
  row = ComposeWave(row, level, addMOb, desyatok, draws.Fn());
  EXPECT_EQ(row, (WaveRow{6, 0, 0, 3}));  // the later row of level 2, not six zombies
}

TEST(WaveTable, CaptionJoinsTheTensAndTheLevel) {
  EXPECT_EQ(WaveNumberText(0, 7), "7");
  EXPECT_EQ(WaveNumberText(1, 0), "10");
  EXPECT_EQ(WaveNumberText(1, 3), "13");
  // The two numbers are joined as text, not added up, and tens of zero are left out.
  EXPECT_EQ(WaveNumberText(12, 4), "124");
}

TEST(Castle, DamageAndText) {
  EXPECT_EQ(CastleDamage(true), 35);
  EXPECT_EQ(CastleDamage(false), 10);
  EXPECT_EQ(CastleHpText(kCastleFullHP - CastleDamage(true)), "HP: 65");
  // The castle's text shows negative hit points as they are, while EnemyHpText stops at zero.
  EXPECT_EQ(CastleHpText(-5), "HP: -5");
  EXPECT_EQ(ShortestDecimal(0.5f), "0.5");
  EXPECT_EQ(ShortestDecimal(-0.0f), "0");
}

TEST(ZombieExits, TwentyThirtyFiftyPercent) {
  // Both ends of each range are tested: 0 to 19, 20 to 49 and 50 to 99.
  EXPECT_EQ(ZombieExitPair(0), 0);
  EXPECT_EQ(ZombieExitPair(19), 0);
  EXPECT_EQ(ZombieExitPair(20), 1);
  EXPECT_EQ(ZombieExitPair(49), 1);
  EXPECT_EQ(ZombieExitPair(50), 2);
  EXPECT_EQ(ZombieExitPair(99), 2);
}

TEST(EnemyLooks, TintAndHitPointText) {
  // Half tint comes at 15 for a monkey and at 25 for a zombie, so the scale depends on the kind.
  EXPECT_EQ(EnemyTint(EnemyKind::Monkey, 15), glm::vec4(1, 0.5f, 0.5f, 0));
  EXPECT_EQ(EnemyTint(EnemyKind::Monster, 100), glm::vec4(1, 1, 1, 0));
  EXPECT_EQ(EnemyTint(EnemyKind::Zombie, 25), glm::vec4(1, 0.5f, 0.5f, 0));
  EXPECT_EQ(EnemyHpText(12.5f), "HP= 12.5");
  EXPECT_EQ(EnemyHpText(-3), "HP= 0");
}

// Runs the count for `seconds` at a fixed frame time, hitting at the given times.
struct KnockDownRun {
  KnockDown k;
  float t = 0;
  static constexpr float kDt = 0.02f;
  // Stays at -1 unless Step reports crawling, so a negative value after a run means the enemy
  // never went down.
  float lastCrawl = -1;
  void Run(float until, std::deque<float> hits = {}) {
    // Adding 0.02 over and over in floats drifts slightly; the small slack keeps a hit or the end
    // from slipping by a frame. Hit times must be in ascending order, as only the front one is
    // looked at.
    while (t < until - 1e-4f) {
      if (!hits.empty() && t >= hits.front() - 1e-4f) {
        k.tickle += 1;
        hits.pop_front();
      }
      if (k.Step(kDt)) lastCrawl = t;
      t += kDt;
    }
  }
};

TEST(KnockDown, FiveHitsOneSecondApartCrawlForNineteenSeconds) {
  KnockDownRun run;
  run.Run(30, {0, 1, 2, 3, 4});
  // Crawling from the fifth hit at 4 s until 19 s after it.
  EXPECT_NEAR(run.lastCrawl, 4 + 19, 0.05f);
}

TEST(KnockDown, FourHitsThenOneSixSecondsLaterLapses) {
  KnockDownRun run;
  run.Run(20, {0, 1, 2, 3, 9});
  EXPECT_LT(run.lastCrawl, 0);
  EXPECT_EQ(run.k.tickle, 0);  // the late hit started a new count, which lapsed too
}

TEST(KnockDown, HitsJustUnderFiveSecondsApartStillCount) {
  KnockDownRun run;
  // The hits span 19.6 seconds in all, so the five-second limit applies to the gap between
  // neighbouring hits and not to the whole series.
  run.Run(30, {0, 4.9f, 9.8f, 14.7f, 19.6f});
  EXPECT_GT(run.lastCrawl, 19.6f);
}

TEST(Helicopter, HeightControl) {
  EXPECT_EQ(HeliHeightFactor(2, 1.5f, false), 7.0f);
  EXPECT_EQ(HeliHeightFactor(2, 2.0f, true), -12.0f);
  // No value and a factor of 0 are different answers, and a caller must tell them apart: this case
  // gives none, while 0.295 below gives a real zero.
  EXPECT_EQ(HeliHeightFactor(2, 1.75f, true), std::nullopt);
  EXPECT_EQ(HeliHeightFactor(0.2f, 3, true), 9.0f);
  EXPECT_EQ(HeliHeightFactor(0.5f, 3, true), -12.0f);
  EXPECT_EQ(HeliHeightFactor(0.295f, 3, true), 0.0f);
  EXPECT_EQ(HeliHeightFactor(0.2f, 3, false), 0.0f);
}

}  // namespace
}  // namespace cr::game
