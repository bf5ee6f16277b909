/*
 * Follows a coin from rest through credit to removal, and boards from launch to disappearance, by
 * running simulated time past the deadlines. The tests set coinTaked themselves in place of the
 * player's gaze, then read the gold, the sound count and the node handle. A coin rests for 2 s,
 * pays half its value if nobody takes it within 15 s, and flies for at most 5 s.
 */
#include <gtest/gtest.h>

#include "game/boards.h"
#include "game/coin.h"
#include "platform/physics/physics.h"
#include "tower_fixture.h"

namespace cr::game::testing {
namespace {

class Coins : public TowerFixture {
 protected:
  static constexpr float kValue = 20;

  CoinScript& MakeCoin(Vec3 at = {0, 1, 2}) {
    Node& node = engine_.CreateNode("Coin");
    node.SetTag("Coin");
    node.transform().SetPosition(at);
    node.AddComponent<AudioSource>();
    auto& coin = node.AddComponent<CoinScript>();
    coin.costCoin = kValue;
    coin.acceptCoin = Clip("coin");
    return coin;
  }
  Node& GoldDisplay(Vec3 at) {
    // The node gets nothing but a name and a position, and no test hands it to the coin, so the
    // name is the link between them and must stay as it is.
    Node& display = engine_.CreateNode("GoldTextObjMoney");
    display.transform().SetPosition(at);
    return display;
  }
};

// Taken at `takenAt` seconds (or never, below 0): the gold at given times after the coin
// appeared.
struct CreditCase {
  const char* name;
  float takenAt;
  float checkAt;
  float credited;
};

TEST_F(Coins, CreditByTheTimeItIsTaken) {
  const CreditCase cases[] = {
      {"taken at once: nothing during the rest", 0.1f, 1.9f, 0},
      {"taken at once: credited when the rest is over", 0.1f, 2.1f, kValue},
      {"taken later: credited at once", 5, 5.1f, kValue},
      {"never taken: nothing before 15 s", -1, 14.9f, 0},
      {"never taken: half its value after 15 s", -1, 15.1f, kValue / 2},
      {"taken after 15 s: still half", 15.5f, 16, kValue / 2},
  };
  for (const CreditCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameLogic::GameOver = false;
    game_->Gold = 50;
    CoinScript& coin = MakeCoin();
    Ref<Node> node = &coin.node();
    float now = 0;
    if (c.takenAt >= 0) {
      Run(c.takenAt);
      now = c.takenAt;
      coin.coinTaked = true;
    }
    // Both times count from the coin's appearance, so the difference is what is left to run: 5 and
    // 5.1 leave 0.1 s.
    Run(c.checkAt - now);
    EXPECT_FLOAT_EQ(game_->Gold, 50 + c.credited);
    // The sound belongs to the full credit: none is expected before it, nor for the half value.
    EXPECT_EQ(coin.node().GetComponent<AudioSource>()->oneShotCount(),
              c.credited == kValue ? 1 : 0);
    Run(6);
    EXPECT_FALSE(node);  // flown away at most 5 s after it started to fly
    EXPECT_FLOAT_EQ(game_->Gold, 50 + (c.takenAt >= 0 && c.takenAt < 15 ? kValue : kValue / 2));
  }
}

TEST_F(Coins, ATakenCoinFliesToTheGoldDisplayAndIsRemovedThere) {
  Node& display = GoldDisplay({0, 1.2f, 0.5f});
  CoinScript& coin = MakeCoin({0, 1, 2});
  Ref<Node> node = &coin.node();
  coin.coinTaked = true;
  Run(2.2);
  const float before = Distance(coin.transform().position(), display.transform().position());
  Run(0.3);
  ASSERT_TRUE(node);
  EXPECT_LT(Distance(coin.transform().position(), display.transform().position()), before);
  // This ends at about 5.5 s. The flight began at 2 s and could last until 7 s, so the coin must
  // have gone because it arrived.
  Run(3);
  EXPECT_FALSE(node);
  EXPECT_FLOAT_EQ(game_->Gold, 50 + kValue);
  EXPECT_EQ(log_.Count("coin credited: 20, gold 70"), 1u);
}

TEST_F(Coins, WithoutADisplayACoinRises) {
  CoinScript& coin = MakeCoin({0, 1, 2});
  coin.coinTaked = true;
  Run(2.5);
  EXPECT_GT(coin.transform().position().y, 1.1f);
}

TEST_F(Coins, AtTheGameOverACoinIsRemovedUncredited) {
  CoinScript& coin = MakeCoin();
  Ref<Node> node = &coin.node();
  // Past the 2 s rest a taken coin would be credited at once, so the unchanged gold shows that the
  // game over takes precedence in the same frame.
  Run(3);
  coin.coinTaked = true;
  GameLogic::GameOver = true;
  Frame();
  EXPECT_FALSE(node);
  EXPECT_FLOAT_EQ(game_->Gold, 50);
}

TEST_F(Coins, BoardsFlyUpSpinningShrinkAndAreGone) {
  Node& boards = engine_.CreateNode("Doski");
  boards.transform().SetPosition({0, 1, 0});
  boards.AddComponent<ColliderBox>().size = {0.1f, 0.02f, 0.1f};
  // Gravity is off so that it does not eat into the launch speed before it is read at 0.1 s.
  boards.AddComponent<RigidBody>().useGravity = false;
  boards.AddComponent<DoskaFly>();
  Ref<Node> node = &boards;
  Run(0.1);
  const Vec3 v = boards.GetComponent<RigidBody>()->velocity();
  EXPECT_GE(v.y, 2);
  EXPECT_LE(v.y, 4);
  EXPECT_LE(std::abs(v.x), 1.5f);
  EXPECT_LE(std::abs(v.z), 1.5f);
  EXPECT_GT(Magnitude(boards.GetComponent<RigidBody>()->angularVelocity()), 0);
  Run(2.4);
  // Half size at 2.5 s, halfway to the end: the boards are gone by 5.1 s.
  EXPECT_NEAR(boards.transform().localScale().x, 0.5f, 0.01f);
  Run(2.6);
  EXPECT_FALSE(node);
}

}  // namespace
}  // namespace cr::game::testing
