/*
 * Checks mesh data without drawing it: the built-in shapes, and the rules a hand-made mesh keeps
 * as its vertices, indices and normals are set. One parameterised test covers the shapes made of
 * triangles, and the line has its own because it has none. Winding links the tests: a triangle is
 * clockwise seen from its front, and the cross product of its edges, taken in index order, points
 * to that side.
 */
#include "platform/render/mesh.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace cr {
namespace {

// A shape and the size its bounds should have; flat shapes have a zero on one axis.
struct PrimitiveCase {
  PrimitiveType type;
  glm::vec3 size;
};

class Primitives : public ::testing::TestWithParam<PrimitiveCase> {};

// Every triangle faces the way its vertex normals point (clockwise seen from the front),
// and closed shapes face outwards: what a lit, back-face-culled draw needs.
TEST_P(Primitives, TrianglesFaceOutwardsAndSizeMatches) {
  auto mesh = Mesh::Primitive(GetParam().type);
  ASSERT_TRUE(mesh);
  EXPECT_NEAR(mesh->bounds().size.x, GetParam().size.x, 1e-4);
  EXPECT_NEAR(mesh->bounds().size.y, GetParam().size.y, 1e-4);
  EXPECT_NEAR(mesh->bounds().size.z, GetParam().size.z, 1e-4);
  // Normals are looked up by vertex index in the loop below, so the counts must match before it
  // runs.
  ASSERT_EQ(mesh->normals().size(), mesh->vertices().size());
  ASSERT_EQ(mesh->uv().size(), mesh->vertices().size());
  const auto& v = mesh->vertices();
  const auto& n = mesh->normals();
  const auto& idx = mesh->indices();
  ASSERT_FALSE(idx.empty());
  ASSERT_EQ(idx.size() % 3, 0u);
  for (size_t i = 0; i < idx.size(); i += 3) {
    glm::vec3 face = glm::cross(v[idx[i + 1]] - v[idx[i]], v[idx[i + 2]] - v[idx[i]]);
    // A triangle without area has no facing direction, and its zero product would fail the strict
    // comparisons below.
    if (glm::length(face) < 1e-6f) continue;  // degenerate pole triangles
    glm::vec3 avg = n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]];
    EXPECT_GT(glm::dot(face, avg), 0.0f) << PrimitiveName(GetParam().type) << " triangle " << i / 3;
    glm::vec3 centre = (v[idx[i]] + v[idx[i + 1]] + v[idx[i + 2]]) / 3.0f;
    // The closed shapes are convex and surround the origin, so the vector to a triangle's centre
    // points outwards. Plane and quad pass through the origin, where this product would be zero.
    if (GetParam().type != PrimitiveType::Plane && GetParam().type != PrimitiveType::Quad) {
      EXPECT_GT(glm::dot(face, centre), 0.0f) << PrimitiveName(GetParam().type);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Mesh, Primitives,
                         ::testing::Values(PrimitiveCase{PrimitiveType::Cube, {1, 1, 1}},
                                           PrimitiveCase{PrimitiveType::Sphere, {1, 1, 1}},
                                           PrimitiveCase{PrimitiveType::Capsule, {1, 2, 1}},
                                           PrimitiveCase{PrimitiveType::Cylinder, {1, 2, 1}},
                                           PrimitiveCase{PrimitiveType::Plane, {10, 0, 10}},
                                           PrimitiveCase{PrimitiveType::Quad, {1, 1, 0}}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, and each must be unique.
                           return std::string(PrimitiveName(info.param.type));
                         });

TEST(Mesh, QuadFacesACameraLookingAlongPlusZ) {
  auto quad = Mesh::Primitive(PrimitiveType::Quad);
  for (const auto& n : quad->normals()) EXPECT_EQ(n, glm::vec3(0, 0, -1));
}

TEST(Mesh, LineIsOneSegmentAlongZ) {
  auto line = Mesh::Primitive(PrimitiveType::Line);
  EXPECT_EQ(line->topology(), MeshTopology::Lines);
  ASSERT_EQ(line->indices().size(), 2u);
  EXPECT_EQ(line->vertices()[0], glm::vec3(0, 0, -0.5f));
  EXPECT_EQ(line->vertices()[1], glm::vec3(0, 0, 0.5f));
}

TEST(Mesh, IndicesOutOfRangeAreRefused) {
  Mesh m;
  m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  uint64_t before = m.version();
  // Index 3 is one past the last of three vertices; the next call is refused because two indices
  // do not fill a triangle. Neither attempt may change the version.
  EXPECT_FALSE(m.SetIndices({0, 1, 3}));
  EXPECT_FALSE(m.SetIndices({0, 1}));
  EXPECT_EQ(m.version(), before);
  EXPECT_TRUE(m.SetIndices({0, 2, 1}));
  // Shrinking the vertices drops indices that would point past the end.
  m.SetVertices({{0, 0, 0}});
  EXPECT_TRUE(m.indices().empty());
}

TEST(Mesh, RecalculatedNormalsFollowTheWinding) {
  Mesh m;
  // The edges (0, 1, 0) and (1, 1, 0) have the cross product (0, 0, -1), which is the normal
  // expected at all three corners.
  m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});  // clockwise seen from -Z
  ASSERT_TRUE(m.SetIndices({0, 1, 2}));
  m.RecalculateNormals();
  for (const auto& n : m.normals()) EXPECT_EQ(n, glm::vec3(0, 0, -1));
}

}  // namespace
}  // namespace cr
