/*
 * Checks mesh building, path search and crowd movement directly on the navigation backend, without
 * scene nodes. One bent road feeds the tests: its geometry is built into a mesh, a path is
 * searched on it or a crowd is created over it, and agents advance by fixed updates. A mesh has to
 * be built before a crowd can use it, so tests stop early if the build fails.
 */
#include "platform/navigation/nav_mesh.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace cr::navigation {
namespace {

// An L-shaped road: east along z = 0 from x = 0 to 4, then north along x = 4 to z = 4.
NavGeometry BentRoad() {
  NavGeometry g;
  // A centre at -0.05 with height 0.1 puts the top at y = 0. The two boxes overlap around x = 4, z
  // = 0, which joins the legs into one walkable surface.
  g.AddBoxTop(glm::mat4(1.0f), {4.4f, 0.1f, 0.6f}, {2.0f, -0.05f, 0.0f});
  g.AddBoxTop(glm::mat4(1.0f), {0.6f, 0.1f, 4.4f}, {4.0f, -0.05f, 2.0f});
  return g;
}

TEST(NavMeshBackend, BuildsAndFindsAPathAroundTheBend) {
  std::string error;
  auto mesh = NavMesh::Build(BentRoad(), NavMeshSettings{}, &error);
  ASSERT_TRUE(mesh) << error;
  EXPECT_GT(mesh->PolygonCount(), 0);
  auto path = mesh->FindPath({0.2f, 0, 0}, {4, 0, 3.8f});
  ASSERT_GE(path.size(), 3u);  // start, the bend, the end
  EXPECT_NEAR(path.back().x, 4.0f, 0.05f);
  EXPECT_NEAR(path.back().z, 3.8f, 0.05f);
}

TEST(NavMeshBackend, RefusesEmptyOrBrokenGeometry) {
  std::string error;
  EXPECT_FALSE(NavMesh::Build(NavGeometry{}, NavMeshSettings{}, &error));
  EXPECT_FALSE(error.empty());
  NavGeometry bad;
  // The triangle refers to vertices 1 and 2 while just one vertex is given, so the mesh must be
  // refused when it is added.
  EXPECT_FALSE(bad.AddMesh(glm::mat4(1.0f), {{0, 0, 0}}, {0, 1, 2}));
}

TEST(CrowdBackend, AgentWalksTheBendAndStops) {
  auto mesh = NavMesh::Build(BentRoad(), NavMeshSettings{}, nullptr);
  ASSERT_TRUE(mesh);
  Crowd crowd(*mesh, 8);
  AgentParams p;
  p.speed = 1.0f;
  int a = crowd.Add({0.2f, 0, 0}, p);
  ASSERT_GE(a, 0);
  ASSERT_TRUE(crowd.SetDestination(a, {4, 0, 3.8f}));
  // Twelve seconds of updates: the two legs are about 7.6 long together, so at speed 1 some four
  // seconds remain for slowing down and settling.
  for (int i = 0; i < 60 * 12; ++i) crowd.Update(1.0f / 60);
  glm::vec3 at = crowd.Position(a);
  EXPECT_NEAR(at.x, 4.0f, 0.05f);
  EXPECT_NEAR(at.z, 3.8f, 0.05f);
  EXPECT_LT(crowd.RemainingDistance(a), 0.05f);
  EXPECT_LT(glm::length(crowd.Velocity(a)), 0.05f);
}

TEST(CrowdBackend, StoppedAgentStaysAndWarpMovesAtOnce) {
  auto mesh = NavMesh::Build(BentRoad(), NavMeshSettings{}, nullptr);
  ASSERT_TRUE(mesh);
  Crowd crowd(*mesh, 8);
  int a = crowd.Add({0.2f, 0, 0}, AgentParams{});
  crowd.SetDestination(a, {4, 0, 3.8f});
  for (int i = 0; i < 30; ++i) crowd.Update(1.0f / 60);
  crowd.Stop(a);
  glm::vec3 held = crowd.Position(a);
  for (int i = 0; i < 60; ++i) crowd.Update(1.0f / 60);
  EXPECT_LT(glm::distance(crowd.Position(a), held), 1e-4f);
  ASSERT_TRUE(crowd.Warp(a, {4, 0.3f, 2}));
  // No update runs between the warp and these reads, so the new position must be visible at once.
  EXPECT_NEAR(crowd.Position(a).x, 4.0f, 0.01f);
  EXPECT_NEAR(crowd.Position(a).z, 2.0f, 0.01f);
}

}  // namespace
}  // namespace cr::navigation
