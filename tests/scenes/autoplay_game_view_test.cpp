// The autoplay player sees a trap as ready exactly when a strike on its lever would set it off:
// cooled down, not already going, and only a trap that has a lever at all.

#include "scenes/autoplay_game_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/bridge_drop.h"
#include "game/bridge_shake.h"
#include "game/coin.h"
#include "game/crab.h"
#include "game/rock.h"
#include "game/tree.h"
#include "platform/engine/engine.h"

namespace scenes::autoplay {
namespace {

using namespace cr;

TEST(AutoplayGameView, ATrapIsReadyOnlyWhenCooledDownAndIdle) {
  struct Case {
    const char* trap;
    std::function<void(Node&)> set;  // adds the trap's behaviour in the state of the case
    bool ready;
  };
  const Case cases[] = {
      {"BridgeDropp", [](Node& n) { n.AddComponent<game::BridgeDrop>().cooldown = 0; }, true},
      {"BridgeDropp", [](Node& n) { n.AddComponent<game::BridgeDrop>().cooldown = 3; }, false},
      {"BridgeDropp", [](Node& n) { n.AddComponent<game::BridgeDrop>().Drop = true; }, false},
      {"TreeCapsEv", [](Node& n) { n.AddComponent<game::DerevoActivate>().TimerCooldown = 0; },
       true},
      {"TreeCapsEv", [](Node& n) { n.AddComponent<game::DerevoActivate>().TimerCooldown = 5; },
       false},
      {"TreeCapsEv",
       [](Node& n) {
         auto& tree = n.AddComponent<game::DerevoActivate>();
         tree.TimerCooldown = 0;
         tree.TriggerCheck = true;
       },
       false},
      {"Bridge", [](Node& n) { n.AddComponent<game::BridgeE>().cooldown = 0; }, true},
      {"Bridge", [](Node& n) { n.AddComponent<game::BridgeE>().OuttTime = 1; }, false},
      {"Kraby1", [](Node& n) { n.AddComponent<game::Kraby>().cooldown = 0; }, true},
      {"Kraby1", [](Node& n) { n.AddComponent<game::Kraby>().cooldown = 2; }, false},
      {"rock", [](Node& n) { n.AddComponent<game::rock>().cooldown = 0; }, true},
      {"rock", [](Node& n) { n.AddComponent<game::rock>().OuttTime = 4; }, false},
  };
  for (const Case& c : cases) {
    Engine engine;
    Node& trap = engine.CreateNode(c.trap);
    c.set(trap);
    engine.CreateNode(std::string(c.trap) + "Lever");
    const auto traps = Traps();
    ASSERT_EQ(traps.size(), 1u) << c.trap;
    EXPECT_EQ(traps[0].lever, std::string(c.trap) + "Lever");
    EXPECT_EQ(traps[0].ready, c.ready) << c.trap;
  }
}

TEST(AutoplayGameView, ATrapWithoutALeverIsNotOffered) {
  Engine engine;
  engine.CreateNode("rock").AddComponent<game::rock>();
  EXPECT_TRUE(Traps().empty());
}

// A coin is offered once it has rested, until a touch took it or it is about to collect
// itself.
TEST(AutoplayGameView, ACoinIsOfferedBetweenItsRestAndItsOwnCollection) {
  struct Case {
    float rest, untilSelfCollect;
    bool taken;
    bool offered;
  };
  const Case cases[] = {
      {game::CoinScript::kRest, game::CoinScript::kSelfCollect, false, false},  // resting
      {0, 10, false, true},
      {0, 10, true, false},     // taken already
      {0, 0.2f, false, false},  // the hand would come too late
  };
  for (const Case& c : cases) {
    Engine engine;
    auto& coin = engine.CreateNode("Coin").AddComponent<game::CoinScript>();
    coin.Timerr = c.rest;
    coin.TimerToDissapear = c.untilSelfCollect;
    coin.coinTaked = c.taken;
    EXPECT_EQ(CoinsToTake().size(), c.offered ? 1u : 0u)
        << "rest " << c.rest << ", until collected " << c.untilSelfCollect << ", taken " << c.taken;
  }
}

}  // namespace
}  // namespace scenes::autoplay
