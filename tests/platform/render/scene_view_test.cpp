// What a frame shows, gathered from the scene without a window: the same state a window
// draws, so it can be checked headless.
#include "platform/render/scene_view.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/renderers.h"
#include "platform/render/ui.h"

namespace cr {
namespace {

// Gives each test its own engine. Collect gathers the engine's present state into a new list
// without running a frame, so a test can change a node or component, collect again and compare.
class SceneView : public ::testing::Test {
 protected:
  RenderList Collect() {
    RenderList list;
    CollectRenderList(engine, list);
    return list;
  }
  Engine engine;
};

TEST_F(SceneView, OnlyShownRenderersOfActiveNodesAreDrawn) {
  auto red = std::make_shared<Material>("red", Color::red());
  Node& shown = engine.CreateNode("shown");
  shown.transform().SetPosition({1, 2, 3});
  shown.AddComponent<MeshRenderer>(PrimitiveType::Cube, red);
  Node& parent = engine.CreateNode("parent");
  parent.CreateChild("child").AddComponent<MeshRenderer>(PrimitiveType::Sphere, red);
  parent.SetActive(false);
  Node& off = engine.CreateNode("off");
  off.AddComponent<MeshRenderer>(PrimitiveType::Capsule, red).SetEnabled(false);

  RenderList list = Collect();
  ASSERT_EQ(list.meshes.size(), 1u);
  // Comparing the meshes themselves works because Primitive returns the same mesh each time it is
  // asked for a cube.
  EXPECT_EQ(list.meshes[0].mesh, Mesh::Primitive(PrimitiveType::Cube));
  EXPECT_EQ(list.meshes[0].material.get(), red.get());
  // The matrix is stored by columns, and the fourth column holds the position.
  EXPECT_EQ(glm::vec3(list.meshes[0].world[3]), glm::vec3(1, 2, 3));

  parent.SetActive(true);
  // The child returns with its parent, although nothing was set on the child itself. The disabled
  // capsule still stays out, hence two and not three.
  EXPECT_EQ(Collect().meshes.size(), 2u);
}

TEST_F(SceneView, OwnMaterialLeavesTheSharedOneAlone) {
  auto shared = std::make_shared<Material>("shared", Color::white());
  auto& a = engine.CreateNode("a").AddComponent<MeshRenderer>(PrimitiveType::Cube, shared);
  auto& b = engine.CreateNode("b").AddComponent<MeshRenderer>(PrimitiveType::Cube, shared);
  // Asking for material() gives this renderer its own copy, which then takes the place of the
  // shared one. That is why sharedMaterial() on the same renderer shows the emission below, while
  // the other renderer and the original stay as they were.
  a.material().SetColor(Material::kEmission, Color::blue());
  EXPECT_EQ(b.sharedMaterial().get(), shared.get());
  EXPECT_FALSE(shared->HasProperty(Material::kEmission));
  EXPECT_EQ(a.sharedMaterial()->GetColor(Material::kEmission), Color::blue());
  RenderList list = Collect();
  ASSERT_EQ(list.meshes.size(), 2u);
  EXPECT_NE(list.meshes[0].material, list.meshes[1].material);
}

TEST_F(SceneView, MainCameraIsTheTaggedOneAndItsSettingsReachTheFrame) {
  Node& other = engine.CreateNode("other");
  other.AddComponent<Camera>();
  Node& main = engine.CreateNode("main");
  main.SetTag(Camera::kMainCameraTag);
  Camera& cam = main.AddComponent<Camera>();
  cam.fieldOfView = 40;
  cam.stereoTargetEye = StereoEye::Left;
  // The tag decides, not the order of creation: the untagged camera was made first.
  EXPECT_EQ(Camera::main(), &cam);

  RenderList list = Collect();
  ASSERT_EQ(list.cameras.size(), 2u);
  EXPECT_FLOAT_EQ(list.cameras[1].pose.fieldOfView, 40);
  EXPECT_EQ(list.cameras[1].eye, StereoEye::Left);

  cam.SetEnabled(false);
  // With the tagged camera disabled, the remaining enabled one is used even though it has no tag.
  EXPECT_EQ(Camera::main(), other.GetComponent<Camera>());
}

TEST_F(SceneView, LightsCarryColourTimesIntensityAndDirection) {
  Node& sun = engine.CreateNode("sun");
  sun.transform().SetEulerAngles({90, 0, 0});  // looking straight down
  Light& l = sun.AddComponent<Light>();
  l.color = Color(1, 0.5f, 0);
  l.intensity = 2;
  Node& lamp = engine.CreateNode("lamp");
  lamp.AddComponent<Light>().type = LightType::Spot;
  RenderList list = Collect();
  ASSERT_EQ(list.lights.size(), 2u);
  EXPECT_EQ(list.lights[0].kind, LightKind::Directional);
  EXPECT_NEAR(list.lights[0].direction.y, -1, 1e-5);
  // Intensity scales alpha along with the other channels: (1, 0.5, 0, 1) times 2 is (2, 1, 0, 2).
  EXPECT_EQ(list.lights[0].color, Color(2, 1, 0, 2));
  // A spot light reaches the frame as a point light.
  EXPECT_EQ(list.lights[1].kind, LightKind::Point);
}

TEST_F(SceneView, ScreenTextSitsAtItsAnchorAndImagesKeepSpriteAndFill) {
  Node& canvas = engine.CreateNode("canvas");
  canvas.AddComponent<Canvas>().sortingOrder = 1;
  UIText& text = canvas.CreateChild("text").AddComponent<UIText>();
  text.text = "Калибровка";
  text.rect = {10, 20, 200, 40};
  text.alignment = TextAnchor::MiddleCenter;
  text.color = Color::yellow();

  auto tex = std::make_shared<Texture2D>(64, 32);
  UIImage& image = canvas.CreateChild("image").AddComponent<UIImage>();
  // The sprite is a pixel rectangle in a 64 by 32 texture. As fractions it starts at 16 / 64 =
  // 0.25 and is 32 / 64 = 0.5 wide and 32 / 32 = 1 high, the uvRect checked below.
  image.sprite = Sprite::Create(tex, {16, 0, 32, 32});
  image.color = Color(1, 1, 1, 0.5f);
  image.type = ImageType::Filled;
  image.SetFillAmount(1.7f);  // kept in 0..1
  image.order = 2;

  RenderList list = Collect();
  ASSERT_EQ(list.overlayTexts.size(), 1u);
  // The middle of the rectangle: 10 + 200 / 2 = 110 and 20 + 40 / 2 = 40.
  EXPECT_EQ(list.overlayTexts[0].position, glm::vec2(110, 40));
  EXPECT_EQ(list.overlayTexts[0].color, Color::yellow());
  EXPECT_FLOAT_EQ(list.overlayTexts[0].lineHeight, 24);
  ASSERT_EQ(list.overlays.size(), 1u);
  EXPECT_EQ(list.overlays[0].texture, tex);
  EXPECT_EQ(list.overlays[0].uvRect, glm::vec4(0.25f, 0, 0.5f, 1));
  EXPECT_FLOAT_EQ(list.overlays[0].fillAmount, 1.0f);
  // Both belong to the same canvas, so the image's own order of 2 is what puts it above the text.
  EXPECT_GT(list.overlays[0].order, list.overlayTexts[0].order);

  image.SetEnabled(false);
  EXPECT_TRUE(Collect().overlays.empty());
}

TEST_F(SceneView, WorldCanvasImagesAndTextsBecomeSceneQuads) {
  Node& canvas = engine.CreateNode("canvas");
  Canvas& c = canvas.AddComponent<Canvas>();
  c.renderMode = CanvasRenderMode::WorldSpace;
  // At 100 pixels per unit the 200 by 100 image becomes a quad 2 units wide and 1 high, with its
  // centre at (1, 0.5).
  c.pixelsPerUnit = 100;
  UIImage& image = canvas.CreateChild("image").AddComponent<UIImage>();
  image.rect = {0, 0, 200, 100};
  image.color = Color::green();
  canvas.CreateChild("text").AddComponent<UIText>().text = "12";

  RenderList list = Collect();
  // Images on a world-space canvas are gathered as meshes in the scene, so the overlay list must
  // stay empty.
  EXPECT_TRUE(list.overlays.empty());
  ASSERT_EQ(list.meshes.size(), 1u);
  EXPECT_EQ(list.meshes[0].material->color(), Color::green());
  EXPECT_EQ(glm::vec3(list.meshes[0].world[3]), glm::vec3(1, 0.5f, 0));  // the rect's centre
  EXPECT_FLOAT_EQ(list.meshes[0].world[0][0], 2);                        // 200 px wide
  EXPECT_EQ(list.texts.size(), 1u);
}

TEST_F(SceneView, TextsLinesParticlesAndTrailsAreGathered) {
  Node& n = engine.CreateNode("n");
  n.AddComponent<TextMesh>("Wave 3");
  LineRenderer& line = n.CreateChild("line").AddComponent<LineRenderer>();
  line.positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  line.startWidth = 0.2f;
  line.endWidth = 0.0f;
  ParticleSystem& ps = n.CreateChild("ps").AddComponent<ParticleSystem>();
  ps.Emit(5);
  TrailRenderer& trail = n.CreateChild("trail").AddComponent<TrailRenderer>();
  // No frame runs here, so the trail is advanced by hand: once where it starts and once after
  // moving up, which leaves the two points checked at the end.
  trail.Advance(0.1f);
  trail.transform().SetPosition({0, 1, 0});
  trail.Advance(0.1f);

  RenderList list = Collect();
  ASSERT_EQ(list.texts.size(), 1u);
  EXPECT_FLOAT_EQ(list.texts[0].world[1][1], 0.1f);  // one line is 0.1 m by default
  ASSERT_EQ(list.ribbons.size(), 2u);
  // The width tapers evenly from 0.2 to 0 over three points, so the middle one gets 0.1. The line
  // comes before the trail in the list, as it was created first.
  EXPECT_FLOAT_EQ(list.ribbons[0].widths[1], 0.1f);
  ASSERT_EQ(list.billboards.size(), 1u);
  // One particle system gives one billboard entry, with an item for each emitted particle.
  EXPECT_EQ(list.billboards[0].items.size(), 5u);
  EXPECT_EQ(list.ribbons[1].points.size(), 2u);
}

TEST_F(SceneView, ButtonsTintTheirPictureGreyWhileNotInteractable) {
  Node& n = engine.CreateNode("button");
  UIImage& image = n.AddComponent<UIImage>();
  image.color = Color(1, 0, 0, 1);
  UIButton& button = n.AddComponent<UIButton>();
  // The image and the button share a node, and the tint is already applied in the collected
  // colour. Using at() makes an empty list throw, so a missing image fails the test instead of
  // being read out of bounds.
  EXPECT_EQ(Collect().overlays.at(0).color, Color(1, 0, 0, 1));
  button.interactable = false;
  EXPECT_EQ(Collect().overlays.at(0).color, Color(1, 0, 0, 1) * button.disabledColor);
}

TEST_F(SceneView, StereoSwitchReachesTheFrame) {
  Stereo::SetEnabled(true);
  EXPECT_TRUE(Collect().stereo);
  // The switch is static and outlives this test's engine, so it must be off again at the end or
  // later tests would collect stereo frames.
  Stereo::SetEnabled(false);
  EXPECT_FALSE(Collect().stereo);
}

TEST(AnchorPoint, CornersCentresAndEdgesOfARectangle) {
  // The rectangle is x, y, width and height with y growing upwards. Its right edge is 10 + 100 =
  // 110, its top 20 + 40 = 60 and its centre (60, 40).
  const glm::vec4 r{10, 20, 100, 40};
  struct Case {
    TextAnchor anchor;
    glm::vec2 at;
  } cases[] = {{TextAnchor::UpperLeft, {10, 60}},    {TextAnchor::UpperRight, {110, 60}},
               {TextAnchor::MiddleCenter, {60, 40}}, {TextAnchor::LowerLeft, {10, 20}},
               {TextAnchor::LowerCenter, {60, 20}},  {TextAnchor::MiddleRight, {110, 40}}};
  for (const Case& c : cases) EXPECT_EQ(AnchorPoint(r, c.anchor), c.at) << int(c.anchor);
}

}  // namespace
}  // namespace cr
