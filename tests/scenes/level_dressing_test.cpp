// The level's look: the sun's shadows cover the whole table, the eyes clear to the sky, the
// surfaces carry the build's textures, and the look ends with the level.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "game/game_logic.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderers.h"
#include "scenes/register.h"

namespace scenes {
namespace {

class LevelDressing : public ::testing::Test {
 protected:
  LevelDressing() {
    cr::game::GameLogic::ResetClassWide();
    cr::LanguageManager::Instance().LoadLanguage("en");
    RegisterAll(engine_.scenes());
    engine_.LoadScene("level");
    engine_.RunFrame(0.02);
  }
  ~LevelDressing() override {
    cr::game::GameLogic::ResetClassWide();
    cr::RenderSettings::RestoreEnvironment();
  }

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
    const cr::Vec3 half = shape->transform().lossyScale() * 0.5f;
    for (float sx : {-1.0f, 1.0f}) {
      for (float sz : {-1.0f, 1.0f}) {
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
    EXPECT_EQ(texture->wrapMode, cr::WrapMode::Repeat);
  }
  // The castle has its flag.
  EXPECT_NE(engine_.Find("Flag"), nullptr);
}

TEST_F(LevelDressing, TheLookEndsWithTheLevel) {
  ASSERT_TRUE(cr::RenderSettings::environment().fog);
  engine_.LoadScene("start");
  engine_.RunFrame(0.02);
  engine_.RunFrame(0.02);
  EXPECT_FALSE(cr::RenderSettings::environment().fog);
}

}  // namespace
}  // namespace scenes
