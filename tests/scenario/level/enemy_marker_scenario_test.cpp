// The off-screen marker of the level, headless with the development driver pushing the
// waves, the player turning away from the diorama: while the wave's first enemy is out of the
// camera's view the marker shows, inside the screen; while it is in view, or no enemy is about, the
// marker is hidden.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/render/camera.h"
#include "platform/render/ui.h"
#include "platform/sensors/motion_sensors.h"
#include "tests/scenario/level/level_run.h"

namespace scenes {
namespace {

constexpr double kFrame = 1.0 / 60.0;

TEST(EnemyMarker, ShowsWhileTheFirstEnemyIsOutOfViewAndStaysOnTheScreen) {
  cr::Headset::Instance().SetTrueHeadRotation(cr::kIdentity);
  cr::MotionSensors::Instance().SetSeed(7);
  testing::LevelRun run(7);
  cr::Engine& engine = *run.engine;
  engine.RunFrame(kFrame);
  cr::Node* gui = engine.Find("EnemyMarker");
  ASSERT_NE(gui, nullptr);
  auto* overlay = gui->GetComponent<cr::OverlayImage>();
  ASSERT_NE(overlay, nullptr);

  int outOfView = 0, inView = 0, none = 0, wrong = 0;
  for (double t = 0; t < 60; t += kFrame) {
    cr::Camera* camera = cr::Camera::main();
    ASSERT_NE(camera, nullptr);
    // The player looks over the diorama, then turns round in a second, then a quarter back;
    // the head's sensors carry the turn to the camera.
    float turn = 0;
    if (t >= 30 && t < 31) turn = 180;
    if (t >= 45 && t < 45.5) turn = -180;
    if (turn != 0) {
      cr::Headset& head = cr::Headset::Instance();
      head.SetTrueHeadRotation(cr::Euler(0, turn * static_cast<float>(kFrame), 0) *
                               head.TrueHeadRotation());
    }
    engine.RunFrame(kFrame);
    cr::Node* enemy = engine.FindWithTag("Enemy");
    if (enemy == nullptr) {
      ++none;
      if (overlay->enabled()) ++wrong;
      continue;
    }
    const cr::Vec3 s = camera->WorldToScreenPoint(enemy->transform().position());
    const float w = static_cast<float>(cr::Screen::width());
    const float h = static_cast<float>(cr::Screen::height());
    const bool visible = s.z > 0 && s.x > 0 && s.x < w && s.y > 0 && s.y < h;
    if (visible) {
      ++inView;
      if (overlay->enabled()) ++wrong;
    } else {
      ++outOfView;
      const cr::Vec4 r = overlay->pixelInset;
      const float cx = r.x + r.z / 2, cy = r.y + r.w / 2;
      if (!overlay->enabled() || cx < 0 || cx > w || cy < 0 || cy > h) ++wrong;
    }
  }
  EXPECT_GT(none, 0);
  EXPECT_GT(inView, 0);
  EXPECT_GT(outOfView, 60);
  EXPECT_EQ(wrong, 0) << "out of view " << outOfView << ", in view " << inView;
  cr::Headset::Instance().SetTrueHeadRotation(cr::kIdentity);
}

}  // namespace
}  // namespace scenes
