// The level's look: the sun's shadows cover the whole table, the eyes clear to the sky, the
// surfaces carry the build's textures, and the look ends with the level.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "game/castle_shake.h"
#include "game/game_logic.h"
#include "game/gold_pulse.h"
#include "game/wave_composer.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderers.h"
#include "scenes/level_presentation.h"
#include "scenes/register.h"
#include "shell/audio_listener_singleton.h"
#include "shell/gear_vr_settings.h"

namespace scenes {
namespace {

// Builds the whole level through the registered scenes, runs one short frame and then inspects the
// nodes, materials and render settings that result. The fixture loads English first, because the
// captions are compared with that language's textures. The game's class-wide state and the render
// environment live outside the engine, so they are reset around each test. Tests that need a
// changed scene or newly shown nodes run further frames themselves.
class LevelDressing : public ::testing::Test {
 protected:
  LevelDressing() {
    cr::game::GameLogic::ResetClassWide();
    cr::LanguageManager::Instance().LoadLanguage("en");
    RegisterAll(engine_.scenes());
    engine_.LoadScene("level");
    engine_.RunFrame(0.02);
  }
  // This body runs while engine_ still exists, since members are destroyed after it.
  ~LevelDressing() override {
    cr::game::GameLogic::ResetClassWide();
    cr::RenderSettings::RestoreEnvironment();
  }

  // Throws instead of returning null, so callers can chain on the result and a missing node fails
  // the test by name.
  cr::Node& Named(const std::string& name) {
    cr::Node* node = engine_.Find(name);
    if (!node) throw std::runtime_error("no node " + name);
    return *node;
  }

  cr::Engine engine_;
};

TEST_F(LevelDressing, TheSunsShadowSquareCoversEveryPieceOfTheTable) {
  EXPECT_TRUE(Named("Sun").GetComponent<cr::Light>()->shadows);
  EXPECT_EQ(Named("Main Camera").GetComponent<cr::Camera>()->clearFlags,
            cr::CameraClearFlags::Skybox);
  const cr::RenderEnvironment env = cr::RenderSettings::environment();
  EXPECT_TRUE(env.shadows);
  EXPECT_TRUE(env.fog);
  for (const char* table : {"TableFront", "TableLeft", "TableRight"}) {
    SCOPED_TRACE(table);
    auto* shape = Named(table).GetComponentInChildren<cr::MeshRenderer>();
    ASSERT_NE(shape, nullptr);
    const cr::Vec3 centre = shape->transform().position();
    // Half the world scale is the half size for a mesh one unit wide: a scale of 2 puts the edges
    // 1 either side of the centre.
    const cr::Vec3 half = shape->transform().lossyScale() * 0.5f;
    for (float sx : {-1.0f, 1.0f}) {
      for (float sz : {-1.0f, 1.0f}) {
        // Each axis is compared by itself because the shadowed area is a square. With a radius of
        // 2, a corner at (1.9, 1.9) from the centre passes, although it lies about 2.69 away.
        EXPECT_LE(std::abs(centre.x + sx * half.x - env.shadowCenter.x), env.shadowRadius);
        EXPECT_LE(std::abs(centre.z + sz * half.z - env.shadowCenter.z), env.shadowRadius);
      }
    }
  }
}

TEST_F(LevelDressing, SurfacesCarryTheBuildsTextures) {
  for (const char* name : {"TableFront", "RoadPiece0", "Water1", "CastleWalls"}) {
    SCOPED_TRACE(name);
    auto* shape = Named(name).GetComponentInChildren<cr::MeshRenderer>();
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->sharedMaterial(), nullptr);
    auto texture = shape->sharedMaterial()->mainTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_GE(texture->width(), 64);
    // Repeat lets a texture tile where the coordinates run past 1; clamping would smear its edge
    // pixels instead.
    EXPECT_EQ(texture->wrapMode, cr::WrapMode::Repeat);
  }
  // The castle has its flag.
  EXPECT_NE(engine_.Find("Flag"), nullptr);
}

TEST_F(LevelDressing, TheLookEndsWithTheLevel) {
  // Without fog at the start, its absence after the change of scene would prove nothing.
  ASSERT_TRUE(cr::RenderSettings::environment().fog);
  engine_.LoadScene("start");
  engine_.RunFrame(0.02);
  engine_.RunFrame(0.02);
  EXPECT_FALSE(cr::RenderSettings::environment().fog);
}

// The presentation helpers in the level: each enemy sign shows its name in the loaded
// language, one listener hears, and the headset's field of view holds the eyes' own.
TEST_F(LevelDressing, SignsShowTheLoadedLanguagesNames) {
  // The signs are hidden until their kind first comes: reached through the wave composer.
  auto* composer = engine_.FindObjectOfType<cr::game::AllMobsSpawn>(/*includeInactive=*/true);
  ASSERT_NE(composer, nullptr);
  // Fields and signs are paired by index, so the order of kEnemySigns matters here; the node name
  // check below catches a swap.
  const std::pair<cr::Node*, SignKind> signs[] = {
      {composer->ImpTablet.Get(), kEnemySigns[0]},
      {composer->monkeyTablet.Get(), kEnemySigns[1]},
      {composer->ZOmbieTablet.Get(), kEnemySigns[2]},
      {composer->helicopterTablet.Get(), kEnemySigns[3]}};
  // Shown as the composer shows them, and held up for the test while it stands still.
  composer->SetEnabled(false);
  for (const auto& [sign, kind] : signs) {
    ASSERT_NE(sign, nullptr);
    // Shows the ancestors too, since a sign under a hidden parent would stay hidden.
    for (cr::Node* n = sign; n; n = n->parent()) n->SetActive(true);
  }
  engine_.RunFrame(0.02);
  for (const auto& [sign, kind] : signs) {
    SCOPED_TRACE(kind.node);
    EXPECT_EQ(sign->name(), kind.node);
    cr::Node* caption = sign->FindChild("Caption");
    ASSERT_NE(caption, nullptr);
    auto* renderer = caption->GetComponent<cr::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    const auto english = renderer->material().mainTexture();
    const auto englishBoard = renderer->mesh();
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->name(), cr::LanguageManager::Instance().GetTexture(kind.key).value());
    // No frame runs between the language change and the check, so the caption has to swap its
    // texture during the call itself. Going back to English must give the very same texture object
    // as before.
    cr::LanguageManager::Instance().LoadLanguage("ru");
    EXPECT_NE(renderer->material().mainTexture(), english);
    cr::LanguageManager::Instance().LoadLanguage("en");
    EXPECT_EQ(renderer->material().mainTexture(), english);
    // The board is cut to the words: narrower than the whole caption picture.
    EXPECT_LT(englishBoard->bounds().size.x, 0.05f * 4);
  }
}

TEST_F(LevelDressing, OneListenerHearsAndTheFieldOfViewHolds) {
  engine_.RunFrame(0.02);
  int listening = 0;
  for (cr::AudioListener* ear : engine_.FindObjectsOfType<cr::AudioListener>()) {
    // Other listeners may exist in the scene as long as they are disabled or inactive.
    if (ear->isActiveAndEnabled()) ++listening;
  }
  EXPECT_EQ(listening, 1);
  ASSERT_NE(cr::AudioListenerSingleton::instance.Get(), nullptr);
  EXPECT_EQ(cr::AudioListenerSingleton::instance->transform().position(),
            Named("Main Camera").transform().position());
  auto* fov = engine_.FindObjectOfType<cr::GearVRFovOverride>();
  ASSERT_NE(fov, nullptr);
  EXPECT_EQ(fov->c.Get(), Named("Main Camera").GetComponent<cr::Camera>());
  EXPECT_NE(engine_.FindObjectOfType<cr::GearVRCpuGpuSettings>(), nullptr);
}

TEST_F(LevelDressing, TheCastleShakesItsLooksAndTheGoldDisplaySwells) {
  auto* shake = engine_.FindObjectOfType<cr::game::CastleShake>(/*includeInactive=*/true);
  ASSERT_NE(shake, nullptr);
  EXPECT_FALSE(shake->parts.empty());
  for (const auto& part : shake->parts) {
    ASSERT_TRUE(part);
    // The search takes in inactive children. A collider under a shaken part would move with it, so
    // the shake is confined to parts that have none.
    EXPECT_EQ(part->GetComponentInChildren<cr::ColliderBase>(true), nullptr) << part->name();
  }
  auto* pulse = engine_.FindObjectOfType<cr::game::GoldPulse>(/*includeInactive=*/true);
  ASSERT_NE(pulse, nullptr);
  EXPECT_EQ(pulse->name(), "GoldTextObjMoney");
}

}  // namespace
}  // namespace scenes
