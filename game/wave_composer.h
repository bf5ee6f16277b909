#pragma once
// The wave composer, on the GameLogic node: while no enemy is alive the portal is dark and
// the game waits for the button; once a wave was requested it takes the wave's counts from
// the wave table, hands them to the three spawners, shows the signs of the kinds that
// come and sets the number of enemies alive.

#include "platform/engine/behaviour.h"

namespace cr::game {

class GameLogic;

class AllMobsSpawn : public Behaviour {
  CR_TYPE_NAME(AllMobsSpawn)
 public:
  bool LevelRun = false;
  float mob = 0;
  float monkeyProc = 0;
  float zombie = 0;
  float helicopter = 0;
  float addMOb = 0;
  float desyatok = 0;
  float enemysAliveSp = 0;
  Ref<Node> peshera, Zombie, Helicopter;
  Ref<Node> ImpTablet, ZOmbieTablet, helicopterTablet, monkeyTablet;

  void Update() override;

 private:
  void ComposeWave(GameLogic& game);
  void ShowSigns();
  void SetPortal(bool active);
  void SetCaptionAppear(GameLogic& game, bool appear);
};

}  // namespace cr::game
