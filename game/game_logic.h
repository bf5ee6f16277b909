#pragma once
// The wave game from the first wave to the game over: the shared game state (GameLogic),
// the wave composer (AllMobsSpawn), the three spawners, the castle the enemies walk to
// (PointToGo), the wave button, the portal and the next-wave caption.
//
// The wave cycle: waiting (no enemy alive, caption fading in, the button accepted) ->
// requested (button pushed: GameLogic raises `level`, sets AllMobsSpawn::LevelRun) ->
// composed (counts from the wave table handed to the spawners, enemysAlive set) ->
// running (the spawners release the enemies, each death or arrival lowers enemysAlive) ->
// waiting again. When the castle's hit points reach 0 the game is over; gameOverTime later
// the castle, the gold and the level are reset.

#include <memory>
#include <string>
#include <vector>

#include "game/rules.h"
#include "game/scene_glue.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr::game {

class AllMobsSpawn;
class NextWaveText;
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

  Ref<Node> goldText, Wave, WaveCount, Enemys, EnemysCount;
  Ref<Node> nextLevelTextObject;
  SoundClip gameOverSound;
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

class SpawnEnemyy;
class ZombieSpawn;
class HelicopterSpawn;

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

// The cave: each enemy is a monkey with ChanseOfMonkeySpawn percent, else a monster, at the
// cave or at its second exit; one every 3 s.
class SpawnEnemyy : public Behaviour {
  CR_TYPE_NAME(SpawnEnemyy)
 public:
  static constexpr float kInterval = 3;
  float SpawnCount = 0;
  float ChanseOfMonkeySpawn = 0;
  Template EnemyTemplate;
  Template MonkeyTemplate;
  Ref<Node> SecondSpawn;
  float timerToSpawn = kInterval;

  void Update() override;
};

// Zombies: out of one of six exits (pairs chosen 20 / 30 / 50 %), one every second.
class ZombieSpawn : public Behaviour {
  CR_TYPE_NAME(ZombieSpawn)
 public:
  static constexpr float kInterval = 1;
  float SpawnCount = 0;
  Template EnemyTemplate;
  std::vector<Ref<Node>> SpawnPoints;
  float timerToSpawn = 0;

  void Update() override;
};

// Helicopters: at the one exit, one every second.
class HelicopterSpawn : public Behaviour {
  CR_TYPE_NAME(HelicopterSpawn)
 public:
  static constexpr float kInterval = 1;
  float SpawnCount = 0;
  Template EnemyTemplate;
  Ref<Node> SpawnPoints;
  float timerToSpawn = 0;

  void Update() override;
};

// The castle. An enemy entering its trigger costs it 35 (a monkey) or 10 hit points and is
// removed; helicopter bombs cost 3 (Dynomite).
class PointToGo : public Behaviour {
  CR_TYPE_NAME(PointToGo)
 public:
  float CastleHP = kCastleFullHP;
  Ref<Node> textt;
  SoundClip damageSound;
  Ref<Node> audioSource;

  void Update() override;
  void OnTriggerEnter(ColliderBase& other) override;
};

// The wave button: a push (gaze dwell, hand touch, development key) counts only while the
// game waits for it.
class ButtonPush : public Behaviour {
  CR_TYPE_NAME(ButtonPush)
 public:
  Ref<Node> anim;  // the node with the button's animation controller; own node by default
  bool allowToPush = false;
  float transformPosYDef = 0;

  void Start() override;
  void Update() override;
};

// The portal glows while a wave runs.
class PortalActive : public Behaviour {
  CR_TYPE_NAME(PortalActive)
 public:
  bool PortalActivebool = false;
  Ref<Node> portalFire;
  std::shared_ptr<Texture2D> On, Off;

  void Update() override;
};

// The next-wave caption fades in while the game waits and out when a wave starts or the
// game is over; each fade takes 1 s of game time and plays its animation once.
class NextWaveText : public Behaviour {
  CR_TYPE_NAME(NextWaveText)
 public:
  Ref<Node> anim;
  bool appear = false;
  bool dissapear = false;
  Color color;
  bool animPlayed = false;

  void Start() override;
  void Update() override;
};

}  // namespace cr::game
