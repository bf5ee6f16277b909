// The hands' shadows on the level's table, read back as pixels: a hand held over the table
// darkens the table where the sun's direction carries its outline, and nowhere else.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/game_logic.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/camera_math.h"
#include "platform/render/light.h"
#include "platform/render/renderers.h"
#include "platform/render/scene_view.h"
#include "scenes/level_player.h"
#include "scenes/level_presentation.h"
#include "scenes/register.h"
#include "tests/platform/render/gl_fixture.h"

namespace scenes {
namespace {

constexpr float kHandAbove = 0.2f;  // metres over the table top

class LevelShadow : public cr::test::GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    cr::game::GameLogic::ResetClassWide();
    cr::LanguageManager::Instance().LoadLanguage("en");
    RegisterAll(engine_.scenes());
    engine_.LoadScene("level");
    engine_.RunFrame(0.02);
  }
  void TearDown() override {
    cr::game::GameLogic::ResetClassWide();
    cr::RenderSettings::RestoreEnvironment();
    GlFixture::TearDown();
  }

  // The level's frame, seen straight down from above `look`.
  cr::RgbaImage DrawFromAbove(glm::vec3 look, cr::CameraItem& camera) {
    cr::RenderList list;
    cr::CollectRenderList(engine_, list);
    camera = {};
    camera.pose.position = look + glm::vec3(0, 1.2f, 0);
    camera.pose.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    camera.pose.nearClip = 0.05f;
    camera.pose.fieldOfView = 50;
    list.cameras = {camera};
    list.overlays.clear();
    list.overlayTexts.clear();
    return Draw(list);
  }

  // Mean brightness of a small patch of the picture around a world point.
  static int Brightness(const cr::RgbaImage& img, const cr::CameraItem& cam, glm::vec3 world) {
    const glm::vec3 s = cr::WorldToScreenPoint(cam.pose, img.width, img.height, world);
    int sum = 0, n = 0;
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const auto p =
            img.At(static_cast<int>(s.x) + dx, img.height - 1 - static_cast<int>(s.y) + dy);
        sum += p.r + p.g + p.b;
        ++n;
      }
    }
    return sum / (3 * n);
  }

  cr::Engine engine_;
};

TEST_F(LevelShadow, AHandOverTheTableShadowsItAlongTheSunlight) {
  // The hands wait hidden until the body is tracked.
  cr::Node* hand = FindEvenHidden(engine_, LevelPlayer::kRightHandName);
  cr::Node* sun = engine_.Find("Sun");
  cr::Node* table = engine_.Find("TableFront");
  ASSERT_TRUE(hand && sun && table);
  auto* top = table->GetComponentInChildren<cr::MeshRenderer>();
  ASSERT_NE(top, nullptr);
  const glm::vec3 centre = top->transform().position();
  const float tableTop = centre.y + top->transform().lossyScale().y * 0.5f;
  const glm::vec3 light = glm::normalize(sun->transform().forward());
  ASSERT_LT(light.y, -0.1f);

  // Over the open grass of the table's front part, near the player.
  const glm::vec3 held(centre.x + 1.2f, tableTop + kHandAbove, centre.z);
  const glm::vec3 below(held.x, tableTop, held.z);
  const glm::vec3 shadow = held + light * ((tableTop - held.y) / light.y);
  // As far the other way: lit whether the hand is there or not.
  const glm::vec3 mirror = below - (shadow - below);
  const glm::vec3 look = (shadow + mirror) * 0.5f;
  ASSERT_GT(glm::length(shadow - below), 0.08f);  // the sun is slanted enough to tell

  cr::CameraItem camera;
  hand->SetActive(false);
  const cr::RgbaImage without = DrawFromAbove(look, camera);
  hand->SetActive(true);
  hand->transform().SetPositionAndRotation(held, cr::kIdentity);
  const cr::RgbaImage with = DrawFromAbove(look, camera);

  const int bare = Brightness(without, camera, shadow);
  EXPECT_GT(bare, 60) << "the spot is lit without the hand";
  EXPECT_LT(Brightness(with, camera, shadow), bare * 3 / 4);
  EXPECT_NEAR(Brightness(with, camera, mirror), Brightness(without, camera, mirror), 4);
}

}  // namespace
}  // namespace scenes
