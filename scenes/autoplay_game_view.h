#pragma once
// What an autoplay player sees of the game, whatever its mode: the game's state, the shop's
// towers, the free spots on placeable ground, the coins that can be taken, the enemies on the
// road and the traps with whether each is ready. Only what a person at the table can see;
// no player changes the game through these.

#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace cr {
class Node;
namespace game {
class GameLogic;
class TowerEnabled;
}  // namespace game
}  // namespace cr

namespace scenes::autoplay {

// The game once its endless game runs and is not over; else null.
cr::game::GameLogic* RunningGame();
// Whether the game waits for the wave button (and a push would count).
bool WaitsForWave(const cr::game::GameLogic& game);

// The towers standing in the shop, neither bought nor placed.
std::vector<cr::game::TowerEnabled*> ShopTowers();
// The placed towers.
int PlacedTowers();

// Coins that a touch takes now (rested, not yet taken, not yet collecting themselves).
std::vector<cr::Node*> CoinsToTake();

struct EnemyView {
  cr::Node* node = nullptr;
  cr::Vec3 position{0};
  float hp = 0;
  bool zombie = false;
};
// The living enemies, nearest to the castle first.
std::vector<EnemyView> Enemies();
// The helicopters still flying.
std::vector<EnemyView> Helicopters();

struct TrapView {
  std::string lever;         // the lever's node, struck to set the trap off
  cr::Node* trap = nullptr;  // the trap down the road
  cr::Vec3 zone{0};          // where on the road it strikes
  bool ready = false;        // cooled down: a strike sets it off
};
std::vector<TrapView> Traps();
// Enemies within `radius` (horizontally) of a point.
int EnemiesNear(const std::vector<EnemyView>& enemies, cr::Vec3 point, float radius);

}  // namespace scenes::autoplay
