#pragma once
// The guided tutorial: one fixed sequence of steps inside the game level, started by the
// menu's tutorial button (which switches this node on).
//
//   1 open the portal          tips[7]  until the player touched (or gazed at) the portal
//   2 strike the monster       tips[0]  a monster walks 20 s, stands frozen until struck,
//                                       falls and crawls until a placed tower kills it
//   3 buy a tower (beside 2)   tips[2]  the shop is open until some tower is placed
//   4 drop the bridge          tips[1]  three monsters crawl for 5000 s: only a trap kills
//   5 beat the zombies         tips[6]  three zombies, hittable once all stand still
//   6 shoot down the helicopter tips[5] testTower with endless ammunition, until it is gone
//   7 finish                   tips[8]  10, 9, ... 1 on the caption's number, then a reload
//
// Each step shows its caption, waits for its condition (the per-frame checks resume at the
// end of the frame), hides the caption and starts the next step; each logs
// "tutorial step <n> (<name>): started" and "... done". Released Escape (Android Back)
// reloads the scene at any time.
//
// A wait on a step's own enemy also ends when that enemy no longer exists (it reached the
// castle, or a game over removed it); whatever the step would do to it is then skipped, so
// no step waits for ever on something gone. The routines belong to this behaviour and end
// with it when the scene is reloaded.

#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/routine.h"
#include "platform/engine/template.h"

namespace cr::game {
class BridgeDrop;
class GameLogic;
class TutorialSpawner;
}  // namespace cr::game

namespace cr::tutorial {

class Tutorial : public Behaviour {
  CR_TYPE_NAME(Tutorial)
 public:
  static constexpr float kWalkBeforeStrike = 20;  // seconds the first monster walks
  static constexpr float kHPAfterStrike = 50;
  static constexpr float kFallTime = 2;
  static constexpr float kPause = 1;  // before each release
  static constexpr int kCrawlers = 3;
  static constexpr float kCrawlFor = 5000;  // seconds: the crawlers never get up
  static constexpr int kZombies = 3;
  static constexpr float kHelicopterHP = 40;
  static constexpr float kEndlessAmmunition = 100;
  static constexpr int kCountdown = 10;
  static constexpr int kGazeIgnoredLayer = 2;

  // The tips the steps show.
  static constexpr size_t kTipStrike = 0, kTipBridge = 1, kTipBuy = 2, kTipHelicopter = 5,
                          kTipZombies = 6, kTipPortal = 7, kTipFinish = 8;

  Ref<game::TutorialSpawner> enemySpawner;  // the first in the scene, taken at start
  Template cyclopTemplate;
  Template zombieTemplate, monkeyTemplate;  // not used by the sequence
  Template helicopterTemplate;
  std::vector<Ref<Node>> tips;
  Ref<game::GameLogic> gameLogic;
  std::vector<Ref<game::BridgeDrop>> bridges;  // [0]: the drop bridge
  Ref<Node> testTower;
  int step = 0;  // not used

  void Awake() override;
  void Start() override;
  void Update() override;
  // The level's start has the shop open: a tutorial that ends (by its reload or any other
  // way) leaves the kept game state so, for the endless game that may follow.
  void OnDestroy() override;

  // The game state the tutorial drives: gameLogic, or the live one when the scene's own copy
  // made way for the one kept across scene loads.
  game::GameLogic* Logic() const;

 private:
  Routine OpenThePortal();
  Routine StrikeTheMonster();
  Routine BuyATower();
  Routine DropTheBridge();
  Routine BeatTheZombies();
  Routine ShootDownTheHelicopter();
  Routine Finish();

  void ShowTip(size_t index, bool shown) const;
  void SetDropBridgeInPlay(bool inPlay) const;
  static void LogStep(int number, std::string_view name, std::string_view what);
};

}  // namespace cr::tutorial
