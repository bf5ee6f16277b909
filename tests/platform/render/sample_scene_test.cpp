// The sample scene in a window: the picture shows the red cube in the middle, the white
// caption at the top left and the half-filled bar at the bottom, mono and stereo.
#include "platform/render/sample_scene.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/scene_view.h"
#include "tests/platform/render/gl_fixture.h"

namespace cr {
namespace {

class SampleScene : public test::GlFixture {
 protected:
  void SetUp() override {
    test::GlFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    engine_ = std::make_unique<Engine>();
    engine_->application().screenWidth = window_->width();
    engine_->application().screenHeight = window_->height();
    engine_->scenes().Add(RenderSample::kSceneName, BuildRenderSample);
    engine_->LoadScene(0);
    engine_->RunFrame(1.0 / 60);
  }
  void TearDown() override {
    Stereo::SetEnabled(false);
    engine_.reset();
    test::GlFixture::TearDown();
  }

  RgbaImage DrawScene() {
    RenderList list;
    CollectRenderList(*engine_, list);
    return Draw(list);
  }

  // White pixels in a box given in picture rows (from the top).
  static int WhiteIn(const RgbaImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test::IsWhite(img.At(x, y));
    return n;
  }

  std::unique_ptr<Engine> engine_;
};

TEST_F(SampleScene, MonoShowsCubeCaptionAndBar) {
  RgbaImage img = DrawScene();
  EXPECT_TRUE(test::IsRed(img.At(320, 180)));
  const int top = static_cast<int>(RenderSample::kCaptionTop);
  const int size = static_cast<int>(RenderSample::kCaptionSize);
  EXPECT_GT(WhiteIn(img, 16, top, 320, top + size), 200);
  EXPECT_EQ(WhiteIn(img, 16, top + size + 10, 240, top + size + 60), 0);  // below it
  auto green = [](RgbaImage::Px p) { return p.g > 200 && p.r < 60 && p.b < 60; };
  EXPECT_TRUE(green(img.At(100, 355)));   // the filled half of the bar
  EXPECT_FALSE(green(img.At(500, 355)));  // the empty half
}

TEST_F(SampleScene, StereoShowsTheCubeInEachEyeAndTheCaptionInBoth) {
  Stereo::SetEnabled(true);
  RgbaImage img = DrawScene();
  EXPECT_TRUE(test::IsRed(img.At(160, 180)));
  EXPECT_TRUE(test::IsRed(img.At(480, 180)));
  const int top = static_cast<int>(RenderSample::kCaptionTop);
  const int size = static_cast<int>(RenderSample::kCaptionSize);
  EXPECT_GT(WhiteIn(img, 8, top, 160, top + size), 100);
  EXPECT_GT(WhiteIn(img, 328, top, 480, top + size), 100);
  EXPECT_EQ(renderer_->stats().cameras, 2);
}

}  // namespace
}  // namespace cr
