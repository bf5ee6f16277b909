// The enemies' models: every face is wound to be seen from outside (the renderer culls the
// others), each model stands on the ground inside its enemy's size, and the palette has a
// pixel per colour its parts name.

#include "scenes/enemy_models.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <ostream>
#include <string>

#include "platform/render/mesh.h"
#include "platform/render/texture.h"
#include "scenes/mesh_builder.h"

namespace scenes {
namespace {

// +1 when triangle i turns the same way around its normal as the renderer's cube does.
int Winding(const cr::Mesh& mesh, size_t i) {
  const auto& v = mesh.vertices();
  const auto& n = mesh.normals();
  const auto& idx = mesh.indices();
  const uint32_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
  const glm::vec3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
  const glm::vec3 normal = n[a] + n[b] + n[c];
  return glm::dot(face, normal) > 0 ? 1 : -1;
}

int CubeWinding() { return Winding(*cr::Mesh::Primitive(cr::PrimitiveType::Cube), 0); }

// The triangles wound against the cube's way (seen from inside only).
int InsideOut(const cr::Mesh& mesh) {
  int wrong = 0;
  for (size_t i = 0; i + 2 < mesh.indices().size(); i += 3) {
    if (Winding(mesh, i) != CubeWinding()) ++wrong;
  }
  return wrong;
}

TEST(MeshBuilder, EveryPartIsSeenFromOutside) {
  MeshBuilder b({cr::Color::white()});
  b.Box({0, 0, 0}, {0.1f, 0.2f, 0.3f}, 0, {10, 20, 30});
  b.Ball({0.3f, 0, 0}, {0.1f, 0.05f, 0.08f}, 0);
  b.Tube({0, 0, 0.4f}, {0.1f, 0.2f, 0.5f}, 0.03f, 0);
  b.Tube({0, 0, 0.6f}, {0, 0.2f, 0.6f}, 0.03f, 0, 0.001f);
  auto mesh = b.Build("Parts");
  ASSERT_FALSE(mesh->indices().empty());
  EXPECT_EQ(InsideOut(*mesh), 0);
}

TEST(MeshBuilder, PartsTakeTheirPaletteCell) {
  MeshBuilder b({cr::Color(1, 0, 0), cr::Color(0, 1, 0), cr::Color(0, 0, 1)});
  b.Box({0, 0, 0}, glm::vec3(0.1f), 2);
  b.Box({0, 0, 0}, glm::vec3(0.1f), 7);  // past the end: the last colour
  auto mesh = b.Build("Cells");
  auto palette = b.Palette();
  ASSERT_EQ(palette->width(), 3);
  EXPECT_EQ(palette->filterMode, cr::FilterMode::Point);
  for (const glm::vec2& uv : mesh->uv()) {
    const int x = static_cast<int>(uv.x * static_cast<float>(palette->width()));
    EXPECT_EQ(palette->GetPixel32(x, 0), cr::Color32(0, 0, 255, 255));
  }
}

struct ModelCase {
  const char* name;
  const EnemyModel& (*model)();
  glm::vec3 size;  // the enemy's collider: width, height, depth
  bool standing;   // feet on y = 0 (the helicopter is centred on its node instead)
  friend void PrintTo(const ModelCase& c, std::ostream* out) { *out << c.name; }
};

class EnemyModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(EnemyModels, StandWithinTheirEnemyAndFaceOutwards) {
  const ModelCase& c = GetParam();
  const EnemyModel& model = c.model();
  ASSERT_TRUE(model.mesh && model.palette);
  EXPECT_EQ(InsideOut(*model.mesh), 0);
  const cr::Bounds& box = model.mesh->bounds();
  // Arms, horns and rotors may reach a little past the collider, not far.
  constexpr float kReach = 1.35f;
  EXPECT_LE(box.size.x, c.size.x * kReach) << c.name;
  EXPECT_LE(box.size.y, c.size.y * kReach) << c.name;
  EXPECT_LE(box.size.z, c.size.z * 2.2f) << c.name;
  EXPECT_GE(box.size.y, c.size.y * 0.6f) << c.name;  // not a speck either
  if (c.standing) {
    EXPECT_NEAR(box.min().y, 0.0f, 0.005f) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EnemyModels,
    ::testing::Values(ModelCase{"monster", MonsterModel, {0.16f, 0.25f, 0.13f}, true},
                      ModelCase{"monkey", MonkeyModel, {0.11f, 0.16f, 0.09f}, true},
                      ModelCase{"zombie", ZombieModel, {0.13f, 0.23f, 0.09f}, true},
                      ModelCase{"helicopter", HelicopterModel, {0.2f, 0.2f, 0.32f}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenes
