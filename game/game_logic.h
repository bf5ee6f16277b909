#pragma once
// The shared game state of the wave game, from the first wave to the game over.
//
// The wave cycle: waiting (no enemy alive, caption fading in, the button accepted) ->
// requested (button pushed: GameLogic raises `level`, sets AllMobsSpawn::LevelRun) ->
// composed (counts from the wave table handed to the spawners, enemysAlive set) ->
// running (the spawners release the enemies, each death or arrival lowers enemysAlive) ->
// waiting again. When the castle's hit points reach 0 the game is over; gameOverTime later
// the castle, the gold and the level are reset.
//
// The other parts of the cycle: the wave composer (wave_composer.h), the spawners
// (spawners.h), the castle (castle.h), the wave button (wave_button.h), the portal
// (portal.h) and the next-wave caption (next_wave_caption.h).

#include "game/rules.h"
#include "platform/audio/audio.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr::game {

class PointToGo;

class GameLogic : public Behaviour {
  CR_TYPE_NAME(GameLogic)
 public:
  // The live game state and its class-wide counters.
  static Ref<GameLogic> instance;
  static float enemysAlive;
  static bool GameOver;
  // Clears the class-wide state (a fresh program, or a test).
  static void ResetClassWide();

  static constexpr float kNormalSpeed = 1;
  static constexpr float kFastSpeed = 6;  // while D is held
  static constexpr float kGameOverTime = 5;

  float Gold = 0;
  float defaultGold = 0;
  float level = 1;
  bool newLevel = false;
  bool WaitForButton = false;
  float CoolDownForHitMobs = 0;
  bool needSpawnTowers = true;

  Template tower, towerTriple, towerBig;
  Ref<Node> TowerSpawnPoint, TowerSpawnPointTriple, TowerSpawnPointBIg;
  bool towerOnPoint = false;
  bool towerOnPointTriple = false;
  bool towerOnPointBig = false;
  bool towerOnPointTarget = false;

  Ref<Node> goldText, Wave, WaveCount, Enemys, EnemysCount;  // 3D texts
  Ref<Node> nextLevelTextObject;
  AudioClipRef gameOverSound;
  float gameOverTime = kGameOverTime;
  float enemys = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The castle (the node "PointToGo"), looked up again whenever the scene was rebuilt.
  PointToGo* Castle();
  // The first GameLogic of the loaded scenes, and the one on the node "GameLogic".
  static GameLogic* First();
  static GameLogic* OnNamedNode();

 private:
  void CountDownToReset();
  void Reset();
  void WriteTexts();
  void FillShop();
  void StartRequestedWave();

  Ref<PointToGo> castle_;
};

}  // namespace cr::game
