#pragma once
// The sensor-mode autoplay player of the level. It plays only with the simulated person's
// body (autoplay_sensor_body.h): it takes the T-pose until calibrated, holds a hand on the
// menu's "Endless game" button, and then defends the castle, one task at a time, the first
// that applies of:
//   strike     an enemy at the castle or a helicopter over the towers within the touch
//              hand's reach: the hand swings down through it
//   place      a carried tower goes down on a free spot of a "Ground" pad, held low and
//              still; with no free spot left it is sold in the sell zone instead
//   coin       a coin within reach is touched
//   trap       a trap that has cooled down while enemies walk into it: its lever is struck
//   buy        the next kind of a fixed mix (standard, freezing, standard, heavy) once the
//              gold pays for it (the first tower: the dearest it pays for), while a free spot
//              is in reach: the left hand holds it on its pedestal
//   wave       the game waits: the wave button is pushed
// The body steps forward or to the right where a pad, coin or enemy needs it, and back to the
// play spot for the shop, the levers and the button. Between tasks the hands rest above the
// table. Each task is logged once when chosen.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "scenes/autoplay_player.h"
#include "scenes/autoplay_sensor_body.h"

namespace cr {
class Node;
namespace game {
class GameLogic;
}
}  // namespace cr

namespace scenes {

class SensorAutoplay : public AutoplayPlayer {
  CR_TYPE_NAME(SensorAutoplay)
 public:
  static constexpr float kCalibrationPatience = 4.0f;  // seconds tracked before a T-pose
  static constexpr float kMoveTimeout = 4.0f;          // a move that does not arrive is given up
  static constexpr float kPlaceHeight = 0.035f;        // the hand over the ground it places on

  void Start() override;
  void Update() override;

  // One straight move of a hand, optionally following a node, held for a while or until a
  // condition holds.
  struct Move {
    HandSide hand = HandSide::Right;
    cr::Vec3 point{0};
    cr::Ref<cr::Node> follow;  // the point is then an offset from it
    float speed = SensorBody::kEase;
    float hold = 0;                  // seconds held once there
    std::function<bool()> done;      // ends the hold early (and, if set, the whole task)
    bool needsFollow = false;        // the task ends when the followed node is gone
    bool fromHand = false;           // the point is an offset from where the hand starts
    std::optional<cr::Vec3> stance;  // the body first steps there
  };

 private:
  enum class Phase { Calibrating, Starting, Playing };
  void Calibrate(float dt);
  void StartGame();
  void Play(float dt);
  bool Choose();
  void RunTask(float dt);
  void Rest();

  // Task builders.
  void Touch(HandSide hand, cr::Node& node, cr::Vec3 offset, float hold,
             std::function<bool()> done);
  void Swing(HandSide hand, cr::Node& node, cr::Vec3 offset, float depth);
  cr::Vec3 Above(cr::Vec3 p) const;
  bool Carrying(HandSide hand) const;
  bool Place(HandSide hand);
  bool Buy(cr::game::GameLogic& game);
  struct Spot {
    cr::Vec3 at;      // on the ground
    cr::Vec3 stance;  // where the body stands to reach it
  };
  // Where the body stands (now, else one of the stances) for the hand to reach the point.
  std::optional<cr::Vec3> StanceFor(HandSide hand, cr::Vec3 point) const;
  // The free spot nearest the road that the hand reaches from one of the stances.
  std::optional<Spot> FindSpot(HandSide hand) const;

  std::optional<SensorBody> body_;
  Phase phase_ = Phase::Calibrating;
  float tracked_ = 0;
  bool tPoseAsked_ = false;
  bool startAsked_ = false;
  std::deque<Move> task_;
  float moveTime_ = 0, heldTime_ = 0;
  float restUntilChoice_ = 0;
  int bought_ = 0;
  std::map<std::string, float, std::less<>> struckLevers_;  // seconds until struck again
  std::optional<cr::Vec3> pendingSpot_;                     // where the last tower was to go down
  std::vector<std::pair<cr::Vec3, float>> badSpots_;        // spots that failed, for a while
};

}  // namespace scenes
