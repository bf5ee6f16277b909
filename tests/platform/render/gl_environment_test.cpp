// The frame's environment in the window: the key light's shadow map, the sky gradient and
// the fog, read back as pixels.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/camera_math.h"
#include "platform/render/gl_shadow_pass.h"
#include "tests/platform/render/gl_fixture.h"

namespace cr {
namespace {

using test::GlFixture;

constexpr int kWidth = 640, kHeight = 360;

MaterialPtr Lit(Color c) { return std::make_shared<Material>("lit", c); }

glm::mat4 Box(glm::vec3 centre, glm::vec3 size) {
  return glm::scale(glm::translate(glm::mat4(1.0f), centre), size);
}

// A white table seen from straight above, a cube floating 1 m over it, and a sun shining
// along `light`.
RenderList FloatingCube(glm::vec3 light) {
  RenderList list;
  CameraItem cam;
  cam.pose.position = {0, 6, 0};
  cam.pose.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
  cam.background = Color::black();
  list.cameras.push_back(cam);
  list.ambient = Color(0.3f, 0.3f, 0.3f);
  LightItem sun;
  sun.direction = glm::normalize(light);
  sun.color = Color(0.7f, 0.7f, 0.7f);
  sun.shadows = true;
  list.lights.push_back(sun);
  list.environment.shadowCenter = {0, 0, 0};
  list.environment.shadowRadius = 5;
  auto cube = Mesh::Primitive(PrimitiveType::Cube);
  list.meshes.push_back({cube, Lit(Color::white()), Box({0, -0.05f, 0}, {8, 0.1f, 8}), 0});
  list.meshes.push_back({cube, Lit(Color::red()), Box({0, 1.5f, 0}, {1, 1, 1}), 0});
  return list;
}

// Brightness of the table at a world point, as the camera shows it.
int TableAt(const RgbaImage& img, const CameraItem& cam, glm::vec3 world) {
  glm::vec3 s = WorldToScreenPoint(cam.pose, kWidth, kHeight, world);
  return img.At(static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y)).g;
}

TEST_F(GlFixture, TheShadowFallsAwayFromTheLightOnTheTable) {
  // The cube spans heights 1 to 2: a sun leaning 0.8 m sideways per metre down throws its
  // shadow from 0.3 m to 2.1 m on the side the light travels to.
  struct Case {
    glm::vec3 light;
    float shadowX;  // a table point in the shadow; its mirror is in the light
  };
  for (const Case& c :
       {Case{{0.8f, -1, 0}, 1.6f}, Case{{-0.8f, -1, 0}, -1.6f}, Case{{0, -1, 0.8f}, 0}}) {
    SCOPED_TRACE(c.light.x);
    RenderList list = FloatingCube(c.light);
    RgbaImage img = Draw(list);
    EXPECT_TRUE(renderer_->stats().shadowMap);
    const CameraItem& cam = list.cameras[0];
    glm::vec3 dark = c.light.z != 0 ? glm::vec3(0, 0, 1.6f) : glm::vec3(c.shadowX, 0, 0);
    glm::vec3 lit = -dark;
    const int inShadow = TableAt(img, cam, dark);
    const int inLight = TableAt(img, cam, lit);
    EXPECT_GT(inLight, 180);
    EXPECT_LT(inShadow, 100);
    // Beyond the shadow's far end the table is lit again.
    EXPECT_GT(TableAt(img, cam, dark * 1.7f), 180);
  }
}

TEST_F(GlFixture, NoShadowWhenSwitchedOffOrTheLightCastsNone) {
  for (int variant = 0; variant < 2; ++variant) {
    RenderList list = FloatingCube({0.8f, -1, 0});
    if (variant == 0) list.environment.shadows = false;
    if (variant == 1) list.lights[0].shadows = false;
    RgbaImage img = Draw(list);
    EXPECT_FALSE(renderer_->stats().shadowMap);
    EXPECT_EQ(renderer_->stats().shadowDraws, 0);
    const CameraItem& cam = list.cameras[0];
    EXPECT_NEAR(TableAt(img, cam, {1.6f, 0, 0}), TableAt(img, cam, {-1.6f, 0, 0}), 3);
  }
}

TEST(ShadowViewProj, MovingTheSquareMovesTheMapByWholeTexels) {
  // A point fixed in the world lands on the same place within its texel however little the
  // square moves, so the map's edges do not crawl.
  const glm::vec3 light = glm::normalize(glm::vec3(0.35f, -0.8f, 0.45f));
  const glm::vec3 p(0.37f, 0.2f, -1.13f);
  auto fraction = [&](glm::vec3 centre) {
    glm::vec4 s = gl::ShadowViewProj(centre, 2.0f, light, 1024) * glm::vec4(p, 1);
    glm::vec2 texels = (glm::vec2(s) * 0.5f + 0.5f) * 1024.0f;
    return texels - glm::floor(texels);
  };
  const glm::vec2 first = fraction({0, 0, 0});
  for (float dx : {0.0013f, 0.01f, 0.37f}) {
    glm::vec2 f = fraction({dx, 0, dx * 0.5f});
    EXPECT_NEAR(f.x, first.x, 2e-3f) << dx;
    EXPECT_NEAR(f.y, first.y, 2e-3f) << dx;
  }
}

TEST_F(GlFixture, SkyGradientFromGroundThroughHorizonToZenith) {
  RenderList list;
  CameraItem cam;
  cam.pose.position = {0, 1, 0};
  cam.sky = true;
  list.cameras.push_back(cam);
  list.environment.skyZenith = Color(0, 0, 1);
  list.environment.skyHorizon = Color(1, 0, 0);
  list.environment.skyGround = Color(0, 1, 0);
  RgbaImage img = Draw(list);
  RgbaImage::Px middle = img.At(320, 180), top = img.At(320, 2), bottom = img.At(320, 357);
  EXPECT_GT(middle.r, 230);
  EXPECT_GT(top.b, top.r);
  EXPECT_EQ(top.g, 0);
  EXPECT_GT(bottom.g, bottom.r);
  EXPECT_EQ(bottom.b, 0);
}

TEST_F(GlFixture, FogFadesADistantMeshIntoTheFogColour) {
  RenderList list;
  CameraItem cam;
  cam.pose.position = {0, 0, -5};
  cam.background = Color::black();
  list.cameras.push_back(cam);
  auto white = std::make_shared<Material>("white", Color::white());
  white->shading = Shading::Unlit;
  list.meshes.push_back({Mesh::Primitive(PrimitiveType::Cube), white, glm::mat4(1.0f), 0});
  list.environment.fogColor = Color::black();
  list.environment.fogStart = 1;
  list.environment.fogEnd = 10;
  EXPECT_GT(Draw(list).At(320, 180).r, 250);
  list.environment.fog = true;
  // The front face is 4.5 m away: (4.5 - 1) / 9 of the way into the fog.
  EXPECT_NEAR(Draw(list).At(320, 180).r, 255 * (1 - 3.5f / 9), 8);
}

}  // namespace
}  // namespace cr
