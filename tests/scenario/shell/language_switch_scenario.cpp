// Switching the interface language while scenes run: a menu scene and a level scene, each
// with its own language manager, localised signs and captions, the shared sound player and
// listener, run headless frame by frame. The player switches the language in the menu,
// goes on to the level, switches back there, and starts the program again.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/render/ui.h"
#include "shell/audio_listener_singleton.h"
#include "shell/audio_manager.h"
#include "shell/caption_texture.h"
#include "shell/fps_meter.h"
#include "shell/gear_vr_settings.h"
#include "shell/localized_mesh.h"
#include "shell/localized_texture.h"
#include "shell/look_helpers.h"
#include "shell/texture_library.h"
#include "shell/translate_manager.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Stands in for the menu control the language switch is bound to: the key L.
class LanguageKey : public Behaviour {
  CR_TYPE_NAME(LanguageKey)
 public:
  Ref<TranslateManager> manager;
  void Update() override {
    if (Input::GetKeyDown(Key::L) && manager) manager->SwitchLanguage();
  }
};

// Rings once when its scene starts, through the shared sound player.
class Bell : public Behaviour {
  CR_TYPE_NAME(Bell)
 public:
  AudioClipRef clip;
  void Start() override { AudioManager::PlayShared(clip, 0.8f); }
};

// The pictures and models each language has, by the names the tables use.
struct Content {
  std::map<std::string, TexturePtr> textures;
  std::shared_ptr<const Mesh> playEn = std::make_shared<Mesh>("play en");
  std::shared_ptr<const Mesh> playRu = std::make_shared<Mesh>("play ru");
  AudioClipRef bell = audio::GenerateEffect("coin");

  Content() {
    for (auto [name, words] : {std::pair{"logo_en", "Castle Reach"},
                               {"logo_ru", "Замок"},
                               {"sign_monster_en", "Monster"},
                               {"sign_monster_ru", "Монстр"}}) {
      textures[name] = RegisterCaptionTexture(name, words);
    }
  }
  ~Content() { TextureLibrary::Clear(); }
};

TranslateManager& AddLanguage(Scene& scene) {
  auto& translate = scene.CreateNode("TranslateManager").AddComponent<TranslateManager>();
  translate.initOnStart = true;
  scene.CreateNode("LanguageKey").AddComponent<LanguageKey>().manager = &translate;
  return translate;
}

void AddSharedServices(Scene& scene) {
  Node& audio = scene.CreateNode("AudioManager");
  auto& manager = audio.AddComponent<AudioManager>();
  manager.musicSource = &audio.CreateChild("Music").AddComponent<AudioSource>();
  scene.CreateNode("AudioListener").AddComponent<AudioListenerSingleton>();
  scene.CreateNode("HMDPivot").transform().SetPosition(Vec3(0, 1.6f, 0));
}

Node& AddSign(Scene& scene, const char* name, const char* key, Vec3 at) {
  Node& sign = scene.CreateNode(name);
  sign.transform().SetPosition(at);
  sign.AddComponent<MeshRenderer>(PrimitiveType::Quad);
  sign.AddComponent<LocalizedTexture>().localizedKey = key;
  sign.AddComponent<LookAtCAmera>();
  return sign;
}

Node& AddPlayCaption(Scene& scene, const Content& content) {
  Node& caption = scene.CreateNode("PlayCaption");
  caption.AddComponent<MeshRenderer>();
  caption.AddComponent<LocalizedMesh>().meshes = {{"en", content.playEn}, {"ru", content.playRu}};
  return caption;
}

void BuildMenu(Scene& scene, const Content& content) {
  AddLanguage(scene);
  AddSharedServices(scene);
  AddSign(scene, "Logo", "Logo", Vec3(0, 2, 3));
  AddPlayCaption(scene, content);
  Node& fps = scene.CreateNode("FPS");
  fps.AddComponent<FPSMeter>().fpsText = &fps.AddComponent<UIText>();
  Node& rig = scene.CreateNode("Rig");
  auto& levels = rig.AddComponent<GearVRCpuGpuSettings>();
  levels.cpuLevel = 2;
  levels.gpuLevel = 2;
  auto& fov = rig.AddComponent<GearVRFovOverride>();
  fov.l = &rig.CreateChild("LeftEye").AddComponent<Camera>();
  fov.r = &rig.CreateChild("RightEye").AddComponent<Camera>();
  fov.c = &rig.CreateChild("CenterEye").AddComponent<Camera>();
}

void BuildLevel(Scene& scene, const Content& content) {
  AddLanguage(scene);
  AddSharedServices(scene);  // the level's own copies give way to the menu's
  AddSign(scene, "ImpTablet", "SignMonster", Vec3(-1, 1, 4));
  AddPlayCaption(scene, content);
  scene.CreateNode("Bell").AddComponent<Bell>().clip = content.bell;
}

class LanguageSwitchScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    settingsFile_ = std::filesystem::temp_directory_path() /
                    ("cr_language_scenario_" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(settingsFile_);
  }
  void TearDown() override { std::filesystem::remove(settingsFile_); }

  std::unique_ptr<Engine> Start(SystemLanguage system) {
    EngineOptions options;
    options.language = system;
    options.settingsFile = settingsFile_;
    auto engine = std::make_unique<Engine>(options);
    engine->scenes().Add("menu", [this](Scene& s) { BuildMenu(s, content_); });
    engine->scenes().Add("level", [this](Scene& s) { BuildLevel(s, content_); });
    return engine;
  }

  static void Run(Engine& engine, int frames) {
    for (int i = 0; i < frames; ++i) engine.RunFrame(kFrame);
  }

  static void PressL(Engine& engine) {
    engine.input().QueueKey(Key::L, true);
    engine.RunFrame(kFrame);
    engine.input().QueueKey(Key::L, false);
    engine.RunFrame(kFrame);
  }

  TexturePtr ShownTexture(Engine& engine, const char* node) {
    Node* sign = engine.Find(node);
    if (sign == nullptr) return nullptr;
    return sign->GetComponent<MeshRenderer>()->material().mainTexture();
  }

  static std::shared_ptr<const Mesh> ShownMesh(Engine& engine) {
    Node* caption = engine.Find("PlayCaption");
    return caption ? caption->GetComponent<MeshRenderer>()->mesh() : nullptr;
  }

  std::filesystem::path settingsFile_;
  Content content_;
};

TEST_F(LanguageSwitchScenario, SwitchingInTheMenuCarriesIntoTheLevelAndTheNextRun) {
  const LanguageManager& language = LanguageManager::Instance();
  {
    // First run on a Russian system: the menu comes up in Russian.
    std::unique_ptr<Engine> engine = Start(SystemLanguage::Russian);
    LogCapture log;
    engine->LoadScene("menu");
    Run(*engine, 30);
    EXPECT_EQ(engine->settings().GetString("Language"), "ru");
    EXPECT_TRUE(log.Contains("На русский"));
    EXPECT_EQ(language.CurrentLanguageCode(), "ru");
    EXPECT_EQ(ShownTexture(*engine, "Logo"), content_.textures["logo_ru"]);
    EXPECT_EQ(ShownMesh(*engine), content_.playRu);
    EXPECT_EQ(engine->Find("FPS")->GetComponent<UIText>()->text, "60");
    EXPECT_EQ(Headset::Instance().CpuLevel(), 2);
    for (const char* eye : {"LeftEye", "RightEye", "CenterEye"}) {
      EXPECT_FLOAT_EQ(engine->Find("Rig")->FindChild(eye)->GetComponent<Camera>()->fieldOfView,
                      100.0f);
    }
    // The logo turns to the viewer: its back to the head, 1 degree short of half a turn.
    const Vec3 toHead = glm::normalize(engine->Find("HMDPivot")->transform().position() -
                                       engine->Find("Logo")->transform().position());
    EXPECT_LT(glm::dot(engine->Find("Logo")->transform().forward(), toHead), -0.99f);

    // The switch in the menu: the logo follows at once, the caption keeps its model.
    log.Clear();
    PressL(*engine);
    EXPECT_TRUE(log.Contains("Язык сменён на en"));
    EXPECT_EQ(language.CurrentLanguageCode(), "en");
    EXPECT_EQ(engine->settings().GetString("Language"), "en");
    EXPECT_EQ(ShownTexture(*engine, "Logo"), content_.textures["logo_en"]);
    EXPECT_EQ(ShownMesh(*engine), content_.playRu);
    AudioManager* sharedPlayer = AudioManager::instance.Get();
    AudioListenerSingleton* listener = AudioListenerSingleton::instance.Get();
    ASSERT_NE(sharedPlayer, nullptr);
    ASSERT_NE(listener, nullptr);

    // On to the level: it starts in English, with the menu's sound player and listener.
    engine->LoadScene("level");
    engine->RunFrame(kFrame);
    // The level's bell rang through the menu's player.
    ASSERT_TRUE(sharedPlayer->sfxSource);
    EXPECT_TRUE(sharedPlayer->sfxSource->isPlaying());
    Run(*engine, 29);
    EXPECT_EQ(language.CurrentLanguageCode(), "en");
    EXPECT_EQ(ShownTexture(*engine, "ImpTablet"), content_.textures["sign_monster_en"]);
    EXPECT_EQ(ShownMesh(*engine), content_.playEn);
    EXPECT_EQ(engine->FindObjectsOfType<AudioManager>(), std::vector<AudioManager*>{sharedPlayer});
    EXPECT_EQ(engine->FindObjectsOfType<AudioListenerSingleton>(),
              std::vector<AudioListenerSingleton*>{listener});
    // Back to Russian in the level.
    PressL(*engine);
    EXPECT_EQ(language.CurrentLanguageCode(), "ru");
    EXPECT_EQ(ShownTexture(*engine, "ImpTablet"), content_.textures["sign_monster_ru"]);
    EXPECT_EQ(engine->errorCount(), 0);
  }
  {
    // The next run, now on an English system, keeps the player's last choice.
    std::unique_ptr<Engine> engine = Start(SystemLanguage::English);
    engine->LoadScene("level");
    Run(*engine, 5);
    EXPECT_EQ(language.CurrentLanguageCode(), "ru");
    EXPECT_EQ(ShownTexture(*engine, "ImpTablet"), content_.textures["sign_monster_ru"]);
    EXPECT_EQ(ShownMesh(*engine), content_.playRu);
    EXPECT_EQ(engine->errorCount(), 0);
  }
}

}  // namespace
}  // namespace cr
