#pragma once
// A coin, dropped by a dying enemy or left by a spent tower. It rests for kRest seconds
// (a touch or a gaze dwell in that time counts once the rest is over), can then be taken
// until kSelfCollect seconds after it appeared, and flies to the gold display once taken,
// adding costCoin to the gold; left alone it collects itself at half its value. A flying
// coin is removed at the display or kFlight seconds after it started to fly; every coin is
// removed at the game over.
//
// Each credit is logged as "coin credited: <value>, gold <gold>".

#include "platform/audio/audio.h"
#include "platform/engine/behaviour.h"

namespace cr::game {

class GameLogic;

class CoinScript : public Behaviour {
  CR_TYPE_NAME(CoinScript)
 public:
  static constexpr float kSelfCollect = 15;
  static constexpr float kRest = 2;
  static constexpr float kFlight = 5;
  static constexpr float kFlySpeed = 3;
  static constexpr float kArrived = 0.05f;
  static constexpr float kRise = 2;
  static constexpr float kUntakenShare = 0.5f;

  float costCoin = 0;
  float TimerToDissapear = kSelfCollect;
  float Timerr = kRest;
  bool coinTaked = false;
  bool MoneyAdded = false;
  Ref<Node> CoinFlyPosition;  // the gold display, "GoldTextObjMoney"
  Ref<GameLogic> gamelogicscr;
  AudioClipRef acceptCoin;

  void Start() override;
  void Update() override;

 private:
  void Credit(float amount);
  void Fly(float dt);
  bool flying_ = false;
};

}  // namespace cr::game
