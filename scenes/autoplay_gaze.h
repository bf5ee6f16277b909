#pragma once
// The no-sensor autoplay player of the level. It plays only by turning the head (the headset's
// true head, through a scripted input it adds to the engine's sources) and resting the gaze;
// the gaze controller of the level does the rest. It dwells on the menu's "Endless game"
// button, and then keeps the gaze on one thing at a time, the first that applies of:
//   place      a carried tower: a free spot of a "Ground" pad; with no free spot left, the
//              sell zone
//   trap       a trap that has cooled down while enemies walk into it (bridge, tree, crab)
//   coin       a coin that can be taken: a glance starts its dwell, which runs on by itself
//   buy        the next kind of a fixed mix (standard, freezing, standard) once the
//              gold pays for it (the first tower: the dearest it pays for), while free
//              ground is left
//   strike     the enemy nearest the castle, else a helicopter, at its collider's middle
//   wave       the game waits: the wave button
// A dwell is held until it did what it was for, or given up after a while. Each new target
// is logged once when chosen.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "scenes/autoplay_player.h"

namespace cr {
class Node;
class ScriptedInput;
namespace game {
class GameLogic;
}
}  // namespace cr

namespace scenes {

class GazeAutoplay : public AutoplayPlayer {
  CR_TYPE_NAME(GazeAutoplay)
 public:
  static constexpr int kTurnFrames = 8;          // frames for the head to turn to a target
  static constexpr float kDwellPatience = 3.5f;  // a dwell that does nothing is given up
  static constexpr float kCoinGlance = 0.35f;    // on a coin, enough to start its dwell
  static constexpr float kStrikeSpell = 1.0f;    // an enemy is looked at this long, then again
  static constexpr float kTrapZone = 0.45f;      // enemies this near a trap are in it
  static constexpr float kBadSpotSeconds = 60;   // a spot that took no tower is left alone
  static constexpr float kRoomForHeavy = 0.26f;  // a heavy tower wants this to its neighbours

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  enum class Goal { None, Start, Place, Sell, Trap, Coin, Buy, Strike, Wave };
  struct Target {
    Goal goal = Goal::None;
    cr::Ref<cr::Node> node;
    cr::Vec3 point{0};  // in the node's space
    float limit = 0;    // seconds the gaze stays at most
    cr::Vec3 spot{0};   // where a tower set down goes
  };

  void Choose(cr::game::GameLogic& game);
  bool Done(const cr::game::GameLogic* game) const;
  // Turns the head to the target, unless it is on it already; logs the decision if new.
  void LookAt(Target target, std::string_view kind, const std::string& text);
  bool Carrying() const;
  // The free spots on the ground, less those that lately took no tower.
  std::vector<cr::Vec3> UsableSpots() const;
  bool PlaceOrSell();
  bool FireTrap();
  bool TakeCoin();
  bool Buy(cr::game::GameLogic& game);
  bool Strike();

  std::shared_ptr<cr::ScriptedInput> head_;
  Target target_;
  float held_ = 0;                                    // seconds on the present target
  std::vector<std::pair<cr::Vec3, float>> badSpots_;  // spots that took no tower, for a while
};

}  // namespace scenes
