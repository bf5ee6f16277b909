// The interface language: the first-run choice, its persistence, the switch, and the meshes
// and textures that follow the loaded language.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/renderers.h"
#include "shell/localized_mesh.h"
#include "shell/localized_texture.h"
#include "shell/texture_library.h"
#include "shell/translate_manager.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Fixes the system language, so the results do not depend on the machine that runs the tests.
EngineOptions OnSystem(SystemLanguage language) {
  EngineOptions options;
  options.language = language;
  return options;
}

TranslateManager& AddTranslateManager(Engine& engine, bool initOnStart) {
  // The flag is set while this scope is still open, so that the component's start-up sees it.
  // Callers read the loaded language as soon as this function returns, without running a frame.
  Engine::BuildScope build(engine);
  auto& manager = engine.CreateNode("TranslateManager").AddComponent<TranslateManager>();
  manager.initOnStart = initOnStart;
  return manager;
}

TEST(TranslateManager, FirstRunChoosesFromTheSystemLanguage) {
  struct Case {
    SystemLanguage system;
    const char* stored;
    bool russianLine;
  };
  for (const Case& c : {Case{SystemLanguage::Russian, "ru", true},
                        {SystemLanguage::English, "en", false},
                        {SystemLanguage::German, "en", false},
                        {SystemLanguage::Unknown, "en", false}}) {
    // Each case needs a fresh engine: a choice stored by the case before would win over the system
    // language.
    Engine engine(OnSystem(c.system));
    // Capturing has to begin before the manager is added, because the choice is made and logged
    // during that call.
    LogCapture log;
    TranslateManager& manager = AddTranslateManager(engine, true);
    EXPECT_EQ(engine.settings().GetString("Language"), c.stored);
    EXPECT_EQ(manager.lang, c.stored);
    EXPECT_EQ(LanguageManager::Instance().CurrentLanguageCode(), c.stored);
    EXPECT_EQ(log.Contains("На русский"), c.russianLine);
  }
}

TEST(TranslateManager, StoredChoiceWinsOverTheSystemLanguage) {
  Engine engine(OnSystem(SystemLanguage::Russian));
  // Stored before the manager exists, since it reads the setting as it starts up.
  engine.settings().SetString("Language", "en");
  LogCapture log;
  TranslateManager& manager = AddTranslateManager(engine, true);
  EXPECT_EQ(manager.lang, "en");
  EXPECT_EQ(LanguageManager::Instance().CurrentLanguageCode(), "en");
  EXPECT_FALSE(log.Contains("На русский"));
}

TEST(TranslateManager, FirstRunChoiceSurvivesARestartOnAnotherSystemLanguage) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("cr_shell_language_" + std::to_string(::getpid()) + ".json");
  // A file left by an earlier run would already hold a choice, and the first engine would then not
  // count as a first run.
  std::filesystem::remove(file);
  {
    // The block ends this engine's life before the next one opens the same settings file, as a
    // real restart would.
    EngineOptions options = OnSystem(SystemLanguage::Russian);
    options.settingsFile = file;
    Engine engine(options);
    AddTranslateManager(engine, true);
  }
  {
    EngineOptions options = OnSystem(SystemLanguage::English);
    options.settingsFile = file;
    Engine engine(options);
    TranslateManager& manager = AddTranslateManager(engine, true);
    // The system now says English, so "ru" can only have come from the file.
    EXPECT_EQ(manager.lang, "ru");
    EXPECT_EQ(LanguageManager::Instance().CurrentLanguageCode(), "ru");
  }
  std::filesystem::remove(file);
}

TEST(TranslateManager, WithoutInitOnStartLoadsItsLangAndStoresNothing) {
  Engine engine(OnSystem(SystemLanguage::Russian));
  TranslateManager& manager = AddTranslateManager(engine, false);
  EXPECT_EQ(manager.lang, "en");
  EXPECT_EQ(LanguageManager::Instance().CurrentLanguageCode(), "en");
  // With no key stored, a later start with initOnStart still counts as a first run.
  EXPECT_FALSE(engine.settings().HasKey("Language"));
}

TEST(TranslateManager, SwitchFlipsAtOnceAndChangeOnlyStores) {
  Engine engine(OnSystem(SystemLanguage::English));
  TranslateManager& manager = AddTranslateManager(engine, true);
  struct Case {
    const char* before;
    const char* after;
  };
  // The switch goes by the manager's lang, set by hand here. The "de" case shows that a code
  // outside the pair goes to Russian.
  for (const Case& c : {Case{"en", "ru"}, {"ru", "en"}, {"de", "ru"}}) {
    manager.lang = c.before;
    LogCapture log;
    manager.SwitchLanguage();
    EXPECT_EQ(manager.lang, c.after);
    EXPECT_TRUE(log.Contains(std::string("Язык сменён на ") + c.after));
    EXPECT_EQ(LanguageManager::Instance().CurrentLanguageCode(), c.after);
    EXPECT_EQ(engine.settings().GetString("Language"), c.after);
  }
  // ChangeLanguage stores the code; the loaded language changes at the next Init.
  manager.ChangeLanguage("en");
  EXPECT_EQ(engine.settings().GetString("Language"), "en");
  // Still "ru" from the last case of the loop, because storing a code does not load its tables.
  EXPECT_EQ(LanguageManager::Instance().CurrentLanguageCode(), "ru");
  manager.Init();
  EXPECT_EQ(LanguageManager::Instance().CurrentLanguageCode(), "en");
  EXPECT_EQ(LanguageManager::Instance().GetText("Wave"), "Wave");
}

TEST(LocalizedMesh, TakesTheLoadedLanguagesMeshAtStartAndKeepsItsOwnWithoutAMatch) {
  Engine engine(OnSystem(SystemLanguage::English));
  TranslateManager& translate = AddTranslateManager(engine, false);
  auto english = std::make_shared<Mesh>("caption en");
  auto russian = std::make_shared<Mesh>("caption ru");
  auto own = std::make_shared<Mesh>("own");
  // The holder gets its own mesh first, so a test can tell a replaced mesh from one left alone.
  // The entries are filled in after the component is added, which works because the choice waits
  // for the first frame.
  auto addCaption = [&](const char* name, std::vector<MeshDictionary> meshes) -> MeshRenderer& {
    Node& node = engine.CreateNode(name);
    MeshRenderer& holder = node.AddComponent<MeshRenderer>();
    holder.SetMesh(own);
    node.AddComponent<LocalizedMesh>().meshes = std::move(meshes);
    return holder;
  };
  MeshRenderer& caption = addCaption("Caption", {{"en", english}, {"ru", russian}});
  MeshRenderer& germanOnly = addCaption("German", {{"de", english}});

  // Starts after the translate manager has loaded, so that the count below covers the captions'
  // first frame and nothing earlier.
  LogCapture log;
  engine.RunFrame(kFrame);
  EXPECT_EQ(caption.mesh(), english);
  EXPECT_EQ(germanOnly.mesh(), own);
  // Caption matches on its first entry and stops, which logs once; German compares its single
  // entry without a match, which logs once more, giving 2.
  EXPECT_EQ(log.Count("en"), 2u);  // the code is logged for each entry compared, up to a match

  // The choice is made once: a switch shows on captions started after it.
  translate.SwitchLanguage();
  engine.RunFrame(kFrame);
  EXPECT_EQ(caption.mesh(), english);
  MeshRenderer& later = addCaption("Later", {{"en", english}, {"ru", russian}});
  engine.RunFrame(kFrame);
  EXPECT_EQ(later.mesh(), russian);
}

TEST(LocalizedTexture, SetsTheKeysTextureOnItsOwnAndTheAdditionalMaterials) {
  Engine engine(OnSystem(SystemLanguage::English));
  TranslateManager& translate = AddTranslateManager(engine, false);
  auto english = std::make_shared<Texture2D>(2, 2);
  auto russian = std::make_shared<Texture2D>(2, 2);
  TextureLibrary::Register("sign_monster_en", english);
  TextureLibrary::Register("sign_monster_ru", russian);
  auto extra = std::make_shared<Material>("extra");
  auto shared = std::make_shared<Material>("shared");

  Node& sign = engine.CreateNode("Sign");
  MeshRenderer& renderer = sign.AddComponent<MeshRenderer>();
  // Both signs start from this one material, so a texture written straight into it would show up
  // on the unkeyed sign as well.
  renderer.SetSharedMaterial(shared);
  auto& localized = sign.AddComponent<LocalizedTexture>();
  localized.localizedKey = "SignMonster";
  // The null entry checks that an empty slot in the list is skipped.
  localized.additionalMats = {extra, nullptr};
  Node& unkeyed = engine.CreateNode("Unkeyed");
  MeshRenderer& plain = unkeyed.AddComponent<MeshRenderer>();
  plain.SetSharedMaterial(shared);
  unkeyed.AddComponent<LocalizedTexture>();  // "INSERT_KEY_HERE" has no texture

  engine.RunFrame(kFrame);
  EXPECT_EQ(localized.textObject.Get(), &renderer);
  EXPECT_EQ(renderer.material().mainTexture(), english);
  EXPECT_EQ(extra->mainTexture(), english);
  EXPECT_EQ(shared->mainTexture(), nullptr);  // the sign took its own copy
  EXPECT_EQ(plain.material().mainTexture(), nullptr);

  // No frame runs between the switch and the checks, so the textures must be set from within the
  // language change itself.
  translate.SwitchLanguage();
  EXPECT_EQ(renderer.material().mainTexture(), russian);
  EXPECT_EQ(extra->mainTexture(), russian);

  // A texture name nothing registered is an error and changes nothing.
  TextureLibrary::Clear();
  LogCapture log;
  // Switches from Russian back to English with the library empty, so the English name is looked up
  // and not found, and both the old texture and an error remain.
  translate.SwitchLanguage();
  EXPECT_EQ(renderer.material().mainTexture(), russian);
  EXPECT_TRUE(log.Contains(
      "Sign/LocalizedTexture: no texture named \"sign_monster_en\" for key \"SignMonster\""));

  // Destroyed signs no longer listen.
  const size_t listeners = LanguageManager::Instance().onLanguageChanged.Count();
  engine.Destroy(sign);
  engine.Destroy(unkeyed);
  engine.RunFrame(kFrame);
  // Two fewer, one for each sign: the unkeyed one listens as well, although its key has no
  // texture. The count is read after a frame, so the destruction has taken effect by then.
  EXPECT_EQ(LanguageManager::Instance().onLanguageChanged.Count(), listeners - 2);
}

}  // namespace
}  // namespace cr
