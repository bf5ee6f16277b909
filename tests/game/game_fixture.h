#pragma once
// A small wave-game scene for the tests: the node "GameLogic" with the composer, the cave,
// zombie and helicopter spawners, the four signs, the captions and the shop as its
// children, the castle "PointToGo", the wave button "JustButton" and the shared sound
// player. Enemy templates are bare nodes that count how often they were made. The texts,
// renderers, animation controllers and sound sources are the real components, run
// headless; the tests read their state.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/castle.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/next_wave_caption.h"
#include "game/portal.h"
#include "game/spawners.h"
#include "game/wave_button.h"
#include "game/wave_composer.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/renderers.h"
#include "shell/audio_manager.h"

namespace cr::game::testing {

struct Spawned {
  int monster = 0, monkey = 0, zombie = 0, helicopter = 0;
};

inline AudioClipRef Clip(std::string name) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  return clip;
}

// Notes every state its node's animation controller starts, in order: each state of a
// test controller marks its first frame with the event "StateEntered".
class StatesPlayed : public Behaviour {
  CR_TYPE_NAME(StatesPlayed)
 public:
  std::vector<std::string> names;

  void Awake() override {
    RegisterMessage("StateEntered", [this](const MessageArg& arg) {
      if (const auto* name = std::get_if<std::string>(&arg)) names.push_back(*name);
    });
  }
};

// An animation controller with the given states (long, holding their last frame) after a
// resting default state, and the given bool parameters.
inline AnimationController& AddAnimator(Node& node, const std::vector<std::string>& states,
                                        const std::vector<std::string>& bools = {}) {
  node.AddComponent<StatesPlayed>();
  auto& anim = node.AddComponent<AnimationController>();
  auto rest = std::make_shared<AnimationClip>();
  rest->name = "Rest";
  rest->loop = true;
  anim.AddState("Rest", rest);
  for (const std::string& state : states) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = state;
    clip->length = 100;
    clip->AddEvent(0, "StateEntered", state);
    anim.AddState(state, clip);
  }
  anim.SetDefaultState("Rest");
  for (const std::string& name : bools) anim.AddParameter(name, ParameterType::Bool);
  return anim;
}

// The states the node's controller started, in order.
inline const std::vector<std::string>& Played(Node& node) {
  return node.GetComponent<StatesPlayed>()->names;
}
inline bool Parameter(Node& node, std::string_view name) {
  return node.GetComponent<AnimationController>()->GetBool(name);
}
inline const std::string& Text(const Ref<Node>& node) {
  return node->GetComponent<TextMesh>()->text;
}
inline float TextAlpha(Node& node) { return node.GetComponent<TextMesh>()->color.a; }
inline Node& WithText(Node& node) {
  node.AddComponent<TextMesh>();
  return node;
}

class GameFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.02;

  GameFixture() : engine_(EngineOptions{.seed = 11}) {
    GameLogic::ResetClassWide();
    LanguageManager::Instance().LoadLanguage("en");
    engine_.scenes().Add("game", [this](Scene& scene) { Build(scene); });
    engine_.LoadScene(0);
    engine_.CreateNode("AudioManager").AddComponent<AudioManager>();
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

    game_->Wave = &WithText(root.CreateChild("Wave"));
    game_->WaveCount = &WithText(root.CreateChild("WaveCount"));
    game_->Enemys = &WithText(root.CreateChild("Enemys"));
    game_->EnemysCount = &WithText(root.CreateChild("EnemysCount"));
    game_->goldText = &WithText(root.CreateChild("Gold"));
    game_->gameOverText = &WithText(root.CreateChild("GameOverText"));

    Node& caption = WithText(root.CreateChild("NextWave"));
    AddAnimator(caption, {"NextWaveTextAnimation", "ExitAnimation"});
    caption_ = &caption.AddComponent<NextWaveText>();
    game_->nextLevelTextObject = &caption;

    Node& castle = scene.CreateNode("PointToGo");
    castle_ = &castle.AddComponent<PointToGo>();
    castle_->textt = &WithText(castle.CreateChild("CastleText"));
    castle.AddComponent<AudioSource>();
    castle_->audioSource = &castle;
    castle_->damageSound = Clip("hit");

    Node& portal = scene.CreateNode("PortalMob");
    portal_ = &portal.AddComponent<PortalActive>();
    portal_->portalFire = &portal.CreateChild("Fire");
    portal_->portalFire->AddComponent<MeshRenderer>(PrimitiveType::Sphere);

    Node& button = scene.CreateNode("JustButton");
    AddAnimator(button, {"Push"});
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
  // The effects source of the shared sound player.
  const AudioSource& SharedSounds() { return *AudioManager::instance->sfxSource; }
  bool FireShown() { return portal_->portalFire->GetComponent<MeshRenderer>()->enabled(); }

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
