/*
 * Keeps one GameLogic alive across scene loads and runs the game's state from it. The first
 * instance to wake claims the static pointer, and later copies destroy themselves. Each frame
 * Update finishes a pending reset, checks the castle, writes the texts, refills the shop and
 * starts a requested wave. The static enemysAlive is lowered by the enemies themselves, so it is
 * counted afresh after each scene load.
 */
#include "game/game_logic.h"

#include <string>

#include "game/castle.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/next_wave_caption.h"
#include "game/wave_composer.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/renderers.h"
#include "shell/audio_manager.h"

namespace cr::game {

namespace {

// An unset node or one without a TextMesh is skipped, so any of the texts may be left out of a
// scene.
void ShowText(const Ref<Node>& node, std::string text) {
  if (auto* mesh = node ? node->GetComponent<TextMesh>() : nullptr) mesh->text = std::move(text);
}

}  // namespace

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
    engine().onSceneLoaded.Add<&GameLogic::AfterSceneLoaded>(this);
  } else if (instance != this) {
    Destroy(node());
  }
}

// Remembers the starting gold, which Reset hands back after a game over.
void GameLogic::Start() { defaultGold = Gold; }

void GameLogic::OnDestroy() {
  engine().onSceneLoaded.Remove<&GameLogic::AfterSceneLoaded>(this);
  // A copy being destroyed must not clear the pointer to the live instance.
  if (instance == this) instance.Reset();
}

void GameLogic::AfterSceneLoaded(int /*index*/) {
  if (instance != this) return;
  // Enemies still owed by the spawners (they live under this node) and those the new
  // scene holds are the wave; the destroyed ones are gone without having been counted out.
  float alive = 0;
  // For example, 3 enemies still owed, 2 ground enemies and 1 helicopter give 6. Those with isDied
  // set have already been subtracted and are left out.
  if (const auto* composer = GetComponent<AllMobsSpawn>()) alive = composer->OwedEnemies();
  for (const EnemyHP* enemy : FindObjectsOfType<EnemyHP>()) {
    if (!enemy->isDied) alive += 1;
  }
  for (const HeliHp* heli : FindObjectsOfType<HeliHp>()) {
    if (!heli->isDied) alive += 1;
  }
  if (alive != enemysAlive) {
    Log("scene reloaded: enemies alive {} -> {}", ShortestDecimal(enemysAlive),
        ShortestDecimal(alive));
  }
  enemysAlive = alive;
  // A pedestal whose tower went with the old scene is empty again and is refilled.
  bool* filled[] = {&towerOnPoint, &towerOnPointTriple, &towerOnPointBig};
  // Index i must mean the same pedestal here as in FillShop: single, triple, big.
  for (size_t i = 0; i < 3; ++i) {
    if (*filled[i] && !shopTowers_[i]) *filled[i] = false;
  }
}

GameLogic* GameLogic::First() { return FindObjectOfType<GameLogic>(); }

GameLogic* GameLogic::OnNamedNode() {
  Node* node = Find("GameLogic");
  return node ? node->GetComponent<GameLogic>() : nullptr;
}

PointToGo* GameLogic::Castle() {
  // The cached reference is looked up again once it is empty. The result is null when the scene
  // has no such node or component, so callers check it.
  if (!castle_) {
    if (Node* node = Find("PointToGo")) castle_ = node->GetComponent<PointToGo>();
  }
  return castle_.Get();
}

void GameLogic::Update() {
  if (instance != this) return;  // a copy from a reloaded scene, on its way out
  // Comes before the castle check: a reset refills the castle and clears GameOver together, so the
  // check below does not end the game again at once.
  CountDownToReset();
  Time::SetTimeScale(Input::GetKey(Key::D) ? kFastSpeed : kNormalSpeed);
  PointToGo* castle = Castle();
  // Testing GameOver here lets the sound and the log line happen once per game.
  if (castle && castle->CastleHP <= 0 && !GameOver) {
    GameOver = true;
    if (gameOverSound) AudioManager::PlayShared(gameOverSound, 1);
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
    // The frame that crosses zero only subtracts: with 0.01 s left and a 0.02 s frame the timer
    // ends at -0.01, and the reset follows on the next frame.
    gameOverTime -= Time::deltaTime();
  } else {
    Reset();
  }
}

void GameLogic::Reset() {
  if (PointToGo* castle = Castle()) castle->CastleHP = kCastleFullHP;
  // Enemies removed by the game over did not count themselves out, so the count is cleared by
  // hand.
  enemysAlive = 0;
  enemys = 0;
  // StartRequestedWave adds 1 before a wave runs, so the next one is level 1.
  level = 0;
  gameOverTime = kGameOverTime;
  Gold = defaultGold;
  GameOver = false;
  Log("reset: castle hp={} gold={}", ShortestDecimal(kCastleFullHP), ShortestDecimal(Gold));
}

void GameLogic::WriteTexts() {
  const auto& language = LanguageManager::Instance();
  ShowText(Wave, language.GetText("Wave") + ": ");
  ShowText(WaveCount, WaveCaptionNumber());
  ShowText(Enemys, language.GetText("Enemies"));
  ShowText(EnemysCount, ShortestDecimal(enemysAlive));
  ShowText(goldText, ShortestDecimal(Gold));
  if (Node* over = gameOverText.Get()) {
    over->SetActive(GameOver);
    if (GameOver) ShowText(gameOverText, language.GetText("GameOver"));
  }
}

std::string GameLogic::WaveCaptionNumber() const {
  const auto* composer = GetComponent<AllMobsSpawn>();
  const float tens = composer ? composer->desyatok : 0;
  // Before the first wave both numbers are 0; the caption then shows the coming wave 1 instead of
  // 0.
  if (tens == 0 && level == 0) return WaveNumberText(0, 1);
  return WaveNumberText(tens, level);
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
  for (size_t i = 0; i < 3; ++i) {
    const Pedestal& p = pedestals[i];
    if (p.filled) continue;
    if (p.kind && p.point) {
      shopTowers_[i] =
          &Instantiate(p.kind, p.point->transform().position(), transform().rotation());
    }
    // Set even when the template or the point is missing, so such a pedestal is not tried again
    // every frame.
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
  // One request raises the level once; left set, the flag would start another wave on the next
  // frame.
  newLevel = false;
  WaitForButton = false;
}

}  // namespace cr::game
