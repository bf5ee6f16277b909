// Camera conversions (what the gaze and the pointer rays use), UI controls and particle
// emitters, in a headless engine.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/ui.h"

namespace cr {
namespace {

class CameraAndControls : public ::testing::Test {
 protected:
  CameraAndControls() {
    // A view of 800 by 400 has its centre at (400, 200), the numbers the screen checks below rely
    // on.
    engine.application().screenWidth = 800;
    engine.application().screenHeight = 400;
  }
  Camera& MakeCamera(Vec3 at, Vec3 euler) {
    Node& n = engine.CreateNode("cam");
    n.SetTag(Camera::kMainCameraTag);
    n.transform().SetPosition(at);
    n.transform().SetEulerAngles(euler);
    return n.AddComponent<Camera>();
  }
  Engine engine;
};

TEST_F(CameraAndControls, ScreenCentreRayIsTheCameraForward) {
  Camera& cam = MakeCamera({1, 2, 3}, {0, 90, 0});  // looking along +X
  Ray r = cam.ScreenPointToRay(Vec2(400, 200));
  EXPECT_NEAR(r.direction.x, 1, 1e-5);
  // The ray starts on the near plane, not at the camera's own position, so the near distance is
  // added along the view direction +X.
  EXPECT_NEAR(r.origin.x, 1 + cam.nearClipPlane, 1e-4);
  Vec3 s = cam.WorldToScreenPoint({11, 2, 3});
  EXPECT_NEAR(s.x, 400, 1e-3);
  EXPECT_NEAR(s.y, 200, 1e-3);
  // The third screen coordinate is the depth in front of the camera: 11 - 1 = 10.
  EXPECT_NEAR(s.z, 10, 1e-4);
}

TEST_F(CameraAndControls, ScreenPointsRoundTripAndFollowTheFieldOfView) {
  Camera& cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  struct Case {
    Vec3 world;
  } cases[] = {{{1, 0.5f, 4}}, {{-2, -1, 8}}, {{0, 0, 1}}};
  for (const Case& c : cases) {
    Vec3 s = cam.WorldToScreenPoint(c.world);
    // Works back from the depth kept in s.z; x and y alone would fix just a ray, not a point.
    Vec3 back = cam.ScreenToWorldPoint(s);
    EXPECT_NEAR(Distance(back, c.world), 0, 1e-4) << c.world.x;
    Ray r = cam.ScreenPointToRay(Vec2(s));
    EXPECT_NEAR(Magnitude(glm::cross(r.direction, Normalized(c.world - r.origin))), 0, 1e-4);
  }
  // The top edge of the view at distance 1 sits at tan(fov / 2).
  cam.fieldOfView = 90;
  // tan(45 degrees) = 1, so a point 1 up at distance 1 lands on the top edge, at 400. With 60
  // degrees the edge sits at 0.577 and the same point falls above the screen.
  EXPECT_NEAR(cam.WorldToScreenPoint({0, 1, 1}).y, 400, 1e-3);
  cam.fieldOfView = 60;
  EXPECT_GT(cam.WorldToScreenPoint({0, 1, 1}).y, 400);
  // Right of the camera is right on the screen (left-handed, +X right).
  EXPECT_GT(cam.WorldToScreenPoint({1, 0, 5}).x, 400);
  EXPECT_NEAR(cam.WorldToViewportPoint({0, 0, 5}).x, 0.5f, 1e-5);
  // In stereo a camera's view is one eye's half of the screen.
  Stereo::SetEnabled(true);
  // One eye gets 800 / 2 = 400 pixels of width, and with the full height of 400 the aspect is 1.
  EXPECT_FLOAT_EQ(cam.pixelWidth(), 400);
  EXPECT_FLOAT_EQ(cam.aspect(), 1);
  // The switch is static rather than part of the fixture's engine, so it is turned off again to
  // keep later tests on the full screen.
  Stereo::SetEnabled(false);
}

TEST_F(CameraAndControls, ButtonsClickInsideTheirRectangleWhileInteractable) {
  auto script = std::make_shared<ScriptedInput>();
  script->Click(2, {50, 50});   // inside
  script->Click(4, {500, 50});  // outside
  script->Click(6, {50, 50});   // inside, but not interactable by then
  engine.input().AddSource(script);
  Node& n = engine.CreateNode("button");
  n.AddComponent<UIImage>().rect = {0, 0, 100, 100};
  UIButton& button = n.AddComponent<UIButton>();
  int clicks = 0;
  button.onClick.Add(Event<>::Handler::FromCallable(&clicks, [&] { ++clicks; }));
  // Counting from 1 lines f up with the frame numbers of the script. The button is switched off
  // before frame 5, ahead of the click at 6, so just the click at 2 counts.
  for (int f = 1; f <= 7; ++f) {
    if (f == 5) button.interactable = false;
    engine.RunFrame(1.0 / 60);
  }
  EXPECT_EQ(clicks, 1);
}

TEST_F(CameraAndControls, ToggleShowsItsCheckMarkExactlyWhileOn) {
  Node& n = engine.CreateNode("toggle");
  UIImage& mark = n.CreateChild("mark").AddComponent<UIImage>();
  UIToggle& toggle = n.AddComponent<UIToggle>();
  toggle.graphic = &mark;
  std::vector<bool> changes;
  toggle.onValueChanged.Add(
      Event<bool>::Handler::FromCallable(&changes, [&](bool on) { changes.push_back(on); }));
  engine.RunFrame(1.0 / 60);
  EXPECT_FALSE(mark.enabled());
  toggle.Click();
  EXPECT_TRUE(mark.enabled());
  // The toggle is already on, so setting it again must add nothing to the list of changes, and the
  // click on the switched-off toggle after it must neither flip nor report.
  toggle.SetIsOn(true);  // no change, no event
  toggle.interactable = false;
  toggle.Click();
  EXPECT_TRUE(toggle.isOn());
  EXPECT_EQ(changes, std::vector<bool>{true});
}

TEST_F(CameraAndControls, ParticlesAreBoundedAndDieAfterTheirLifetime) {
  ParticleSystem& ps = engine.CreateNode("ps").AddComponent<ParticleSystem>();
  ps.playOnAwake = false;
  // Stops and clears the emitter, so the particles counted below come from the explicit call to
  // Emit alone.
  ps.Stop(true);
  ps.maxParticles = 10;
  ps.startLifetime = 0.5f;
  // 25 are asked for but the cap of 10 holds. They are still alive at 0.4 s and gone at 0.6 s,
  // past their lifetime of 0.5 s.
  ps.Emit(25);
  EXPECT_EQ(ps.particleCount(), 10);
  ps.Simulate(0.4f);
  EXPECT_EQ(ps.particleCount(), 10);
  ps.Simulate(0.2f);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.isAlive());

  ps.Play();
  ps.rateOverTime = 20;
  ps.Simulate(0.25f);
  // 20 per second over 0.25 s makes 5, none of them old enough to have died.
  EXPECT_EQ(ps.particleCount(), 5);
}

TEST(GameViewport, PortraitIsAnUprightStripOfALandscapeWindow) {
  struct Case {
    int w, h;
    ScreenOrientation orientation;
    PixelRect expected;
  };
  // Portrait in a 1280 by 720 window keeps the height and takes 720 * 9 / 16 = 405 of width,
  // centred at (1280 - 405) / 2 = 437.5, cut to 437. A window that is already upright is used
  // whole, and an empty one still gives a 1 by 1 view, so neither side becomes zero.
  const Case cases[] = {
      {1280, 720, ScreenOrientation::LandscapeLeft, {0, 0, 1280, 720}},
      {1280, 720, ScreenOrientation::Portrait, {437, 0, 405, 720}},
      {1280, 720, ScreenOrientation::PortraitUpsideDown, {437, 0, 405, 720}},
      {720, 1280, ScreenOrientation::Portrait, {0, 0, 720, 1280}},
      {0, 0, ScreenOrientation::Portrait, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GameViewport(c.w, c.h, c.orientation), c.expected) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace cr
