// Skinned meshes: the palette, the bounds that follow the pose, and the GPU drawing the
// vertices where their bones put them.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"
#include "platform/render/renderers.h"
#include "platform/render/scene_view.h"
#include "tests/platform/render/gl_fixture.h"

namespace cr {
namespace {

// A unit cube whose upper half (y > 0) hangs from bone 1 and lower half from bone 0; both
// bones sit at the origin in the bind pose.
std::shared_ptr<Mesh> TwoBoneCube() {
  auto mesh = Mesh::CreatePrimitive(PrimitiveType::Cube);
  std::vector<glm::uvec4> indices;
  std::vector<glm::vec4> weights;
  for (const glm::vec3& v : mesh->vertices()) {
    indices.push_back(glm::uvec4(v.y > 0 ? 1u : 0u, 0, 0, 0));
    weights.push_back(glm::vec4(1, 0, 0, 0));
  }
  EXPECT_TRUE(mesh->SetBindPoses({glm::mat4(1.0f), glm::mat4(1.0f)}));
  EXPECT_TRUE(mesh->SetBoneWeights(std::move(indices), std::move(weights)));
  return mesh;
}

TEST(SkinningTest, MeshRejectsWeightsNamingMissingBonesAndTooManyBones) {
  auto mesh = TwoBoneCube();
  EXPECT_TRUE(mesh->skinned());
  std::vector<glm::uvec4> bad(mesh->vertices().size(), glm::uvec4(2, 0, 0, 0));
  EXPECT_FALSE(
      mesh->SetBoneWeights(bad, std::vector<glm::vec4>(bad.size(), glm::vec4(1, 0, 0, 0))));
  EXPECT_FALSE(mesh->SetBoneWeights({}, {}));
  EXPECT_FALSE(mesh->SetBindPoses(std::vector<glm::mat4>(Mesh::kMaxBones + 1, glm::mat4(1.0f))));
  EXPECT_TRUE(mesh->skinned());
}

TEST(SkinningTest, PaletteAndBoundsFollowTheBones) {
  Engine engine;
  Node& holder = engine.CreateNode("Body");
  Node& hips = holder.CreateChild("Hips");
  Node& chest = holder.CreateChild("Chest");
  auto& renderer = holder.AddComponent<SkinnedMeshRenderer>(TwoBoneCube(), nullptr);
  renderer.bones = {Ref<Node>(&hips), Ref<Node>(&chest)};
  ASSERT_TRUE(renderer.Skins());

  Bounds rest = renderer.PoseBounds();
  EXPECT_NEAR(rest.max().y, 0.5f, 1e-5f);
  EXPECT_NEAR(rest.min().y, -0.5f, 1e-5f);

  // The chest rises by 1 m and the body walks 2 m forward: the box grows upwards and moves.
  chest.transform().SetLocalPosition({0, 1, 0});
  holder.transform().SetPosition({0, 0, 2});
  std::vector<glm::mat4> palette;
  renderer.ComputePalette(palette);
  ASSERT_EQ(palette.size(), 2u);
  EXPECT_NEAR(palette[1][3].y, 1.0f, 1e-5f);
  const Bounds posed = renderer.PoseBounds(palette);
  EXPECT_NEAR(posed.max().y, 1.5f, 1e-5f);
  EXPECT_NEAR(posed.min().y, -0.5f, 1e-5f);
  EXPECT_NEAR(posed.center.z, 2.0f, 1e-5f);

  // A destroyed bone leaves its vertices where the renderer's node puts them.
  Destroy(chest);
  engine.RunFrame(1.0 / 60.0);
  renderer.ComputePalette(palette);
  EXPECT_EQ(palette[1], holder.transform().localToWorldMatrix());

  // The render list carries the palette, with the world in it.
  RenderList list;
  CollectRenderList(engine, list);
  ASSERT_EQ(list.meshes.size(), 1u);
  ASSERT_TRUE(list.meshes[0].palette);
  EXPECT_EQ(list.meshes[0].palette->size(), 2u);
  EXPECT_EQ(list.meshes[0].world, glm::mat4(1.0f));
}

using test::GlFixture;
using test::IsRed;

TEST_F(GlFixture, SkinnedVerticesAreDrawnWhereTheirBonesAre) {
  RenderList list;
  CameraItem cam;
  cam.pose.position = {0, 0, -5};
  cam.background = Color::black();
  list.cameras.push_back(cam);
  auto mat = std::make_shared<Material>("skin", Color::red());
  // Both halves lifted 1.5 m by their bones: the centre of the view is empty, above it red.
  auto palette = std::make_shared<std::vector<glm::mat4>>(
      2, glm::translate(glm::mat4(1.0f), glm::vec3(0, 1.5f, 0)));
  list.meshes.push_back({TwoBoneCube(), mat, glm::mat4(1.0f), 0, palette});
  RgbaImage img = Draw(list);
  EXPECT_FALSE(IsRed(img.At(320, 180)));
  EXPECT_TRUE(IsRed(img.At(320, 180 - 110)));
  EXPECT_EQ(renderer_->stats().drawCalls, 1);
}

}  // namespace
}  // namespace cr
