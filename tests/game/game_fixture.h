#pragma once
// A small wave-game scene for the tests: the node "GameLogic" with the composer, the cave,
// zombie and helicopter spawners, the four signs, the captions and the shop as its
// children, the castle "PointToGo" and the wave button "JustButton". Enemy templates are
// bare nodes that count how often they were made. What the rules ask of texts, animations
// and agents is recorded (recording_parts.h).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/enemies.h"
#include "game/game_logic.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "recording_parts.h"

namespace cr::game::testing {

struct Spawned {
  int monster = 0, monkey = 0, zombie = 0, helicopter = 0;
};

inline SoundClip Clip(std::string name) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  return clip;
}

inline const PartsRecord& Record(Node* node) { return RecordingParts::Of(*node); }
inline const PartsRecord& Record(const Ref<Node>& node) { return RecordingParts::Of(*node); }

class GameFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.02;

  GameFixture() : scoped_(parts_), engine_(EngineOptions{.seed = 11}) {
    GameLogic::ResetClassWide();
    LanguageManager::Instance().LoadLanguage("en");
    engine_.scenes().Add("game", [this](Scene& scene) { Build(scene); });
    engine_.LoadScene(0);
    Frame();
  }
  ~GameFixture() override { GameLogic::ResetClassWide(); }

  Template Counting(std::string name, int Spawned::*counter) {
    return Template(name, [this, counter](Node& root) {
      root.SetTag("Enemy");
      ++(spawned_.*counter);
    });
  }

  void Build(Scene& scene) {
    Node& root = scene.CreateNode("GameLogic");
    game_ = &root.AddComponent<GameLogic>();
    game_->Gold = 50;
    game_->level = 0;
    game_->gameOverSound = Clip("game over");
    composer_ = &root.AddComponent<AllMobsSpawn>();

    Node& cave = root.CreateChild("Cave");
    cave_ = &cave.AddComponent<SpawnEnemyy>();
    cave_->EnemyTemplate = Counting("Monster", &Spawned::monster);
    cave_->MonkeyTemplate = Counting("Monkey", &Spawned::monkey);
    Node& second = root.CreateChild("CaveSecond");
    second.transform().SetPosition({1, 0, 5});
    cave_->SecondSpawn = &second;
    composer_->peshera = &cave;

    Node& zombies = root.CreateChild("Zombies");
    zombies_ = &zombies.AddComponent<ZombieSpawn>();
    zombies_->EnemyTemplate = Counting("Zombie", &Spawned::zombie);
    for (int i = 0; i < 6; ++i) {
      zombies_->SpawnPoints.push_back(&zombies.CreateChild("Exit" + std::to_string(i)));
    }
    composer_->Zombie = &zombies;

    Node& helicopters = root.CreateChild("Helicopters");
    helicopters_ = &helicopters.AddComponent<HelicopterSpawn>();
    helicopters_->EnemyTemplate = Counting("Helicopter", &Spawned::helicopter);
    helicopters_->SpawnPoints = &helicopters.CreateChild("HeliExit");
    composer_->Helicopter = &helicopters;

    composer_->ImpTablet = &root.CreateChild("ImpTablet");
    composer_->ZOmbieTablet = &root.CreateChild("ZOmbieTablet");
    composer_->helicopterTablet = &root.CreateChild("helicopterTablet");
    composer_->monkeyTablet = &root.CreateChild("monkeyTablet");

    game_->Wave = &root.CreateChild("Wave");
    game_->WaveCount = &root.CreateChild("WaveCount");
    game_->Enemys = &root.CreateChild("Enemys");
    game_->EnemysCount = &root.CreateChild("EnemysCount");
    game_->goldText = &root.CreateChild("Gold");

    Node& caption = root.CreateChild("NextWave");
    caption_ = &caption.AddComponent<NextWaveText>();
    game_->nextLevelTextObject = &caption;

    Node& castle = scene.CreateNode("PointToGo");
    castle_ = &castle.AddComponent<PointToGo>();
    castle_->textt = &castle.CreateChild("CastleText");
    castle_->audioSource = &castle;
    castle_->damageSound = Clip("hit");

    Node& portal = scene.CreateNode("PortalMob");
    portal_ = &portal.AddComponent<PortalActive>();
    portal_->portalFire = &portal.CreateChild("Fire");

    Node& button = scene.CreateNode("JustButton");
    button_ = &button.AddComponent<ButtonPush>();
    ++builds_;
  }

  void Frame(double dt = kFrame) { engine_.RunFrame(dt); }
  void Run(double seconds, double dt = kFrame) {
    const auto frames = static_cast<int>(seconds / dt + 0.5);
    for (int i = 0; i < frames; ++i) Frame(dt);
  }
  // The button's frame, then the frame in which the game raises the level and the wave is
  // composed.
  void PushButton() {
    button_->allowToPush = true;
    Frame();
    Frame();
  }
  // Lets an enemy of the kind reach the castle.
  void Arrive(bool monkey) {
    Node& enemy = engine_.CreateNode(monkey ? "Monkey" : "Monster");
    enemy.SetTag("Enemy");
    enemy.AddComponent<EnemyHP>().monkey = monkey;
    auto& collider = enemy.AddComponent<ColliderBase>();
    castle_->OnTriggerEnter(collider);
  }
  void StopSpawners() { cave_->SpawnCount = zombies_->SpawnCount = helicopters_->SpawnCount = 0; }

  RecordingParts parts_;
  ScopedSceneParts scoped_;
  Engine engine_;
  LogCapture log_;
  Spawned spawned_;
  int builds_ = 0;
  GameLogic* game_ = nullptr;
  AllMobsSpawn* composer_ = nullptr;
  SpawnEnemyy* cave_ = nullptr;
  ZombieSpawn* zombies_ = nullptr;
  HelicopterSpawn* helicopters_ = nullptr;
  NextWaveText* caption_ = nullptr;
  PointToGo* castle_ = nullptr;
  PortalActive* portal_ = nullptr;
  ButtonPush* button_ = nullptr;
};

}  // namespace cr::game::testing
