#include "game/game_logic.h"

#include "game/enemies.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/localisation/language_manager.h"

namespace cr::game {

// ---------------------------------------------------------------- GameLogic

Ref<GameLogic> GameLogic::instance;
float GameLogic::enemysAlive = 0;
bool GameLogic::GameOver = false;

void GameLogic::ResetClassWide() {
  instance.Reset();
  enemysAlive = 0;
  GameOver = false;
}

void GameLogic::Awake() {
  if (!instance) {
    instance = this;
    engine().DontDestroyOnLoad(node());
  } else if (instance != this) {
    Destroy(node());
  }
}

void GameLogic::Start() { defaultGold = Gold; }

void GameLogic::OnDestroy() {
  if (instance == this) instance.Reset();
}

GameLogic* GameLogic::First() { return FindObjectOfType<GameLogic>(); }

GameLogic* GameLogic::OnNamedNode() {
  Node* node = Find("GameLogic");
  return node ? node->GetComponent<GameLogic>() : nullptr;
}

PointToGo* GameLogic::Castle() {
  if (!castle_) {
    if (Node* node = Find("PointToGo")) castle_ = node->GetComponent<PointToGo>();
  }
  return castle_.Get();
}

void GameLogic::Update() {
  if (instance != this) return;  // a copy from a reloaded scene, on its way out
  CountDownToReset();
  Time::SetTimeScale(Input::GetKey(Key::D) ? kFastSpeed : kNormalSpeed);
  PointToGo* castle = Castle();
  if (castle && castle->CastleHP <= 0 && !GameOver) {
    GameOver = true;
    PlayOneShotShared(gameOverSound, 1);
    const auto* composer = GetComponent<AllMobsSpawn>();
    Log("game over at wave {}", WaveNumberText(composer ? composer->desyatok : 0, level));
  }
  if (Input::GetKeyUp(Key::Escape)) SceneManager::ReloadScene();
  WriteTexts();
  if (CoolDownForHitMobs > 0) CoolDownForHitMobs -= Time::deltaTime();
  if (!needSpawnTowers) return;
  FillShop();
  if (newLevel) StartRequestedWave();
}

void GameLogic::CountDownToReset() {
  if (!GameOver) return;
  if (gameOverTime > 0) {
    gameOverTime -= Time::deltaTime();
  } else {
    Reset();
  }
}

void GameLogic::Reset() {
  if (PointToGo* castle = Castle()) castle->CastleHP = kCastleFullHP;
  enemysAlive = 0;
  enemys = 0;
  level = 0;
  gameOverTime = kGameOverTime;
  Gold = defaultGold;
  GameOver = false;
  Log("reset: castle hp={} gold={}", ShortestDecimal(kCastleFullHP), ShortestDecimal(Gold));
}

void GameLogic::WriteTexts() {
  const auto& language = LanguageManager::Instance();
  const auto* composer = GetComponent<AllMobsSpawn>();
  SetText(Wave.Get(), language.GetText("Wave") + ": ");
  SetText(WaveCount.Get(), WaveNumberText(composer ? composer->desyatok : 0, level));
  SetText(Enemys.Get(), language.GetText("Enemies"));
  SetText(EnemysCount.Get(), ShortestDecimal(enemysAlive));
  SetText(goldText.Get(), ShortestDecimal(Gold));
}

void GameLogic::FillShop() {
  struct Pedestal {
    bool& filled;
    const Template& kind;
    const Ref<Node>& point;
  };
  const Pedestal pedestals[] = {{towerOnPoint, tower, TowerSpawnPoint},
                                {towerOnPointTriple, towerTriple, TowerSpawnPointTriple},
                                {towerOnPointBig, towerBig, TowerSpawnPointBIg}};
  for (const auto& p : pedestals) {
    if (p.filled) continue;
    if (p.kind && p.point)
      Instantiate(p.kind, p.point->transform().position(), transform().rotation());
    p.filled = true;
  }
}

void GameLogic::StartRequestedWave() {
  if (Node* caption = nextLevelTextObject.Get()) {
    if (auto* text = caption->GetComponent<NextWaveText>()) {
      text->appear = false;
      text->dissapear = true;
    }
  }
  level += 1;
  if (auto* composer = GetComponent<AllMobsSpawn>()) composer->LevelRun = true;
  newLevel = false;
  WaitForButton = false;
}

// ---------------------------------------------------------------- AllMobsSpawn

void AllMobsSpawn::Update() {
  GameLogic* game = GetComponent<GameLogic>();
  if (!game || GameLogic::instance != game) return;
  if (GameLogic::enemysAlive <= 0) {
    SetPortal(false);
    game->WaitForButton = true;
    SetCaptionAppear(*game, true);
  } else {
    SetPortal(true);
  }
  if (game->level == kWavesPerTen && !LevelRun) return;
  if (!LevelRun) return;
  ComposeWave(*game);
}

void AllMobsSpawn::ComposeWave(GameLogic& game) {
  const WaveRow previous{mob, monkeyProc, zombie, helicopter};
  const WaveRow row =
      game::ComposeWave(previous, game.level, addMOb, desyatok, [] { return Random::Range(1, 4); });
  mob = row.mob;
  monkeyProc = row.monkeyProc;
  zombie = row.zombie;
  helicopter = row.helicopter;

  if (Node* cave = peshera.Get()) {
    if (auto* spawner = cave->GetComponent<SpawnEnemyy>()) {
      spawner->SpawnCount = mob;
      spawner->ChanseOfMonkeySpawn = monkeyProc;
    }
  }
  if (Node* node = Zombie.Get()) {
    if (auto* spawner = node->GetComponent<ZombieSpawn>()) spawner->SpawnCount = zombie;
  }
  if (Node* node = Helicopter.Get()) {
    if (auto* spawner = node->GetComponent<HelicopterSpawn>()) spawner->SpawnCount = helicopter;
  }
  enemysAliveSp = GameLogic::enemysAlive = mob + zombie + helicopter;
  LevelRun = false;
  ShowSigns();
  game.WaitForButton = false;
  SetCaptionAppear(game, false);
  Log("wave {}: cave={} monkey={}% zombie={} helicopter={}", WaveNumberText(desyatok, game.level),
      ShortestDecimal(mob), ShortestDecimal(monkeyProc), ShortestDecimal(zombie),
      ShortestDecimal(helicopter));
}

void AllMobsSpawn::ShowSigns() {
  const WaveSigns signs = SignsFor({mob, monkeyProc, zombie, helicopter});
  const std::pair<const Ref<Node>&, bool> tablets[] = {{ImpTablet, signs.monster},
                                                       {ZOmbieTablet, signs.zombie},
                                                       {helicopterTablet, signs.helicopter},
                                                       {monkeyTablet, signs.monkey}};
  for (const auto& [tablet, shown] : tablets) {
    if (Node* node = tablet.Get()) node->SetActive(shown);
  }
}

void AllMobsSpawn::SetPortal(bool active) {
  if (Node* node = Find("PortalMob")) {
    if (auto* portal = node->GetComponent<PortalActive>()) portal->PortalActivebool = active;
  }
}

void AllMobsSpawn::SetCaptionAppear(GameLogic& game, bool appear) {
  if (Node* node = game.nextLevelTextObject.Get()) {
    if (auto* caption = node->GetComponent<NextWaveText>()) caption->appear = appear;
  }
}

// ---------------------------------------------------------------- spawners

void SpawnEnemyy::Update() {
  timerToSpawn -= Time::deltaTime();
  if (!(timerToSpawn < 0 && SpawnCount > 0)) return;
  const int r = Random::Range(0, 100);
  const Template& kind =
      ChanseOfMonkeySpawn > static_cast<float>(r) ? MonkeyTemplate : EnemyTemplate;
  const bool second = Random::Range(1, 3) == 2;
  const Transform& exit = second && SecondSpawn ? SecondSpawn->transform() : transform();
  if (kind) Instantiate(kind, exit.position(), exit.rotation());
  timerToSpawn = kInterval;
  SpawnCount -= 1;
}

void ZombieSpawn::Update() {
  timerToSpawn -= Time::deltaTime();
  if (!(timerToSpawn < 0 && SpawnCount > 0)) return;
  const int pair = ZombieExitPair(Random::Range(0, 100));
  const size_t index = static_cast<size_t>(pair * 2 + Random::Range(0, 2));
  if (index < SpawnPoints.size() && SpawnPoints[index] && EnemyTemplate) {
    Instantiate(EnemyTemplate, SpawnPoints[index]->transform().position(), transform().rotation());
  } else {
    LogError("ZombieSpawn: exit {} is missing", index);
  }
  timerToSpawn = kInterval;
  SpawnCount -= 1;
}

void HelicopterSpawn::Update() {
  timerToSpawn -= Time::deltaTime();
  if (!(timerToSpawn < 0 && SpawnCount > 0)) return;
  const Vec3 at = SpawnPoints ? SpawnPoints->transform().position() : transform().position();
  if (EnemyTemplate) Instantiate(EnemyTemplate, at, transform().rotation());
  timerToSpawn = kInterval;
  SpawnCount -= 1;
}

// ---------------------------------------------------------------- PointToGo

void PointToGo::Update() { SetText(textt.Get(), CastleHpText(CastleHP)); }

void PointToGo::OnTriggerEnter(ColliderBase& other) {
  if (!other.CompareTag("Enemy")) return;
  Node& enemy = other.node();
  if (enemy.IsDestroying()) return;  // already counted by another of its colliders
  const EnemyHP* hp = enemy.GetComponentInParent<EnemyHP>();
  GameLogic::enemysAlive -= 1;
  CastleHP -= CastleDamage(hp && hp->monkey);
  Destroy(hp ? hp->node() : enemy);
  PlayOneShotOn(audioSource.Get(), damageSound);
}

// ---------------------------------------------------------------- ButtonPush

void ButtonPush::Start() {
  if (!anim) anim = &node();
  transformPosYDef = transform().position().y;
}

void ButtonPush::Update() {
  if (allowToPush) {
    GameLogic* first = GameLogic::First();
    if (first && first->WaitForButton) {
      PlayState(anim.Get(), "Push");
      if (GameLogic* named = GameLogic::OnNamedNode()) named->newLevel = true;
    }
  }
  allowToPush = false;
}

// ---------------------------------------------------------------- PortalActive

void PortalActive::Update() {
  SetRendererShown(portalFire.Get(), PortalActivebool);
  SetMainTexture(&node(), PortalActivebool ? On : Off);
}

// ---------------------------------------------------------------- NextWaveText

void NextWaveText::Start() {
  if (!anim) anim = &node();
  color = GetTextColor(&node());
  color.a = 0;
  SetTextColor(&node(), color);
}

void NextWaveText::Update() {
  const float dt = Time::deltaTime();
  color = GetTextColor(&node());
  if (GameLogic::GameOver) {
    appear = false;
    dissapear = true;
  } else if (appear && !dissapear) {
    if (color.a < 1) {
      if (!animPlayed) {
        PlayState(anim.Get(), "NextWaveTextAnimation");
        animPlayed = true;
      }
      color.a += dt;
    } else {
      animPlayed = false;
      appear = false;
    }
  }
  if (dissapear) {
    if (color.a > 0) {
      if (!animPlayed) {
        PlayState(anim.Get(), "ExitAnimation");
        animPlayed = true;
      }
      color.a -= dt;
    } else {
      animPlayed = false;
      dissapear = false;
    }
  }
  SetTextColor(&node(), color);
}

}  // namespace cr::game
