/*
 * Draws small scenes into a 640 by 360 window and checks both the pixels read back and the
 * renderer's counters. Each test starts from a list with one camera and one cube, changes or
 * extends it, and passes it to the fixture's Draw. Pixel rows count from the top, while overlay
 * positions count from the bottom, so overlay checks convert between the two.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "tests/platform/render/gl_fixture.h"

namespace cr {
namespace {

using test::GlFixture;
using test::IsRed;

// The camera stands 5 units back on the Z axis with its default rotation and the unit cube sits at
// the origin, so the cube covers the middle pixel (320, 180).
RenderList CubeScene(Color color, RenderMode mode = RenderMode::Opaque) {
  RenderList list;
  CameraItem cam;
  cam.pose.position = {0, 0, -5};
  cam.background = Color::black();
  list.cameras.push_back(cam);
  auto mat = std::make_shared<Material>("cube", color);
  mat->renderMode = mode;
  list.meshes.push_back({Mesh::Primitive(PrimitiveType::Cube), mat, glm::mat4(1.0f), 0});
  return list;
}

TEST_F(GlFixture, RedCubeAtTheCentreOnTheBackground) {
  RgbaImage img = Draw(CubeScene(Color::red()));
  EXPECT_TRUE(IsRed(img.At(320, 180)));
  EXPECT_EQ(img.At(5, 5).r, 0);
  EXPECT_EQ(renderer_->stats().drawCalls, 1);
}

TEST_F(GlFixture, StereoDrawsTheCubeInBothHalvesWithEyeOffsets) {
  RenderList list = CubeScene(Color::red());
  list.stereo = true;
  RgbaImage img = Draw(list);
  // Each eye gets a half 320 pixels wide, so the middles of the two views are at x 160 and 480.
  EXPECT_TRUE(IsRed(img.At(160, 180)));
  EXPECT_TRUE(IsRed(img.At(480, 180)));
  EXPECT_FALSE(IsRed(img.At(320, 180)));  // the gap between the eyes' cubes
  // The list holds one camera; it is counted once for each eye.
  EXPECT_EQ(renderer_->stats().cameras, 2);
}

TEST_F(GlFixture, SharedMeshAndMaterialIsOneDrawCall) {
  RenderList list = CubeScene(Color::green());
  auto mat = list.meshes[0].material;
  for (int i = 0; i < 99; ++i) {
    // Lays the 99 extra cubes out in rows of ten, behind the first one: i = 98 gives x 3 and y 4.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3((i % 10) - 5.0f, (i / 10) - 5.0f, 10));
    list.meshes.push_back({Mesh::Primitive(PrimitiveType::Cube), mat, m, 0});
  }
  auto other = std::make_shared<Material>("blue", Color::blue());
  list.meshes.push_back({Mesh::Primitive(PrimitiveType::Sphere), other, glm::mat4(1.0f), 0});
  Draw(list);
  EXPECT_EQ(renderer_->stats().batches, 2);
  EXPECT_EQ(renderer_->stats().drawCalls, 2);
  // 100 cubes and one sphere make 101 instances, but only two pairs of mesh and material, hence
  // two batches.
  EXPECT_EQ(renderer_->stats().instances, 101);
}

TEST_F(GlFixture, TransparentAndEmissionAndTexture) {
  // Half-transparent white over black reads grey; emission lifts an unlit black cube.
  RenderList list = CubeScene(Color(1, 1, 1, 0.5f), RenderMode::Transparent);
  // Replaces the lit material with an unlit one, so that only blending sets the result: white at
  // alpha 0.5 over black is about 128.
  list.meshes[0].material = [] {
    auto m = std::make_shared<Material>("glass", Color(1, 1, 1, 0.5f));
    m->renderMode = RenderMode::Transparent;
    m->shading = Shading::Unlit;
    return m;
  }();
  RgbaImage img = Draw(list);
  EXPECT_NEAR(img.At(320, 180).r, 128, 12);

  auto glow = std::make_shared<Material>("glow", Color::black());
  glow->shading = Shading::Unlit;
  glow->SetColor(Material::kEmission, Color(0, 0, 1));
  list.meshes[0].material = glow;
  img = Draw(list);
  EXPECT_GT(img.At(320, 180).b, 240);

  auto tex = std::make_shared<Texture2D>(2, 2, TextureFormat::RGB24);
  // Four pixels of three bytes each need 12 bytes; the green ones are at 1, 4, 7 and 10.
  std::vector<uint8_t> px(12, 0);
  for (int i = 0; i < 4; ++i) px[i * 3 + 1] = 255;  // all green
  ASSERT_TRUE(tex->LoadRawTextureData(px));
  tex->filterMode = FilterMode::Point;
  auto textured = std::make_shared<Material>("tex");
  textured->shading = Shading::Unlit;
  textured->SetMainTexture(tex);
  list.meshes[0].material = textured;
  img = Draw(list);
  EXPECT_GT(img.At(320, 180).g, 240);
  EXPECT_LT(img.At(320, 180).r, 10);
}

TEST_F(GlFixture, OverlayImageFillAndScreenText) {
  RenderList list = CubeScene(Color::red());
  OverlayItem bar;
  bar.rect = {20, 20, 200, 20};
  bar.color = Color(0, 1, 0);
  // The bar spans x 20 to 220, so half of it ends at x 120, between the two pixels checked below.
  bar.fillAmount = 0.5f;
  list.overlays.push_back(bar);
  OverlayText text;
  text.font = Font::Default();
  ASSERT_TRUE(text.font);
  text.layout = text.font->Layout("ЖЖЖ", TextAnchor::LowerLeft);
  text.position = {400, 250};
  text.lineHeight = 60;
  list.overlayTexts.push_back(text);
  RgbaImage img = Draw(list);
  // Rows of the picture count from the top: screen y 30 is row 360 - 1 - 30.
  EXPECT_GT(img.At(60, 329).g, 200);  // inside the filled half
  EXPECT_LT(img.At(180, 329).g, 50);  // the empty half
  int white = 0;
  // The text stands on screen y 250 and is 60 high, which is picture rows 50 to 109. Counting
  // white pixels in that box avoids relying on the exact shape of the glyphs.
  for (int y = 360 - 310; y < 360 - 250; ++y)
    for (int x = 400; x < 560; ++x)
      if (img.At(x, y).r > 200 && img.At(x, y).g > 200 && img.At(x, y).b > 200) ++white;
  EXPECT_GT(white, 100);
}

}  // namespace
}  // namespace cr
