/*
 * Checks the physics world on its own, through ids and poses instead of nodes. Tests create
 * colliders, attach some to bodies, step the world and read the contact events of that step;
 * contacts ended by disabling or destroying a collider are fetched through a separate call. Ray,
 * sphere and overlap queries run straight after creation, without a step. Expected ids are those
 * returned at creation, so the order in which colliders are made matters to several checks.
 */
#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

namespace cr::physics {
namespace {

Pose At(glm::vec3 p) {
  Pose pose;
  pose.position = p;
  return pose;
}

std::shared_ptr<TriangleMesh> GroundQuad(float half) {
  auto m = std::make_shared<TriangleMesh>();
  m->vertices = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
  // Wound so that the edge cross products point to +Y, making the upper side the front; half is
  // the distance from the centre to an edge, so 5 gives a 10 by 10 ground.
  m->indices = {0, 2, 1, 0, 3, 2};
  return m;
}

std::vector<ContactPhase> Phases(const std::vector<ContactEvent>& events) {
  std::vector<ContactPhase> out;
  for (const auto& e : events) out.push_back(e.phase);
  return out;
}

TEST(PhysicsWorld, KinematicTriggerSphereEntersStaysAndLeavesABox) {
  PhysicsWorld w;
  ColliderId box = w.CreateCollider(Shape::Box({1, 1, 1}), At({0, 0, 0}), false, 0);
  BodyId hand = w.CreateBody(At({-2, 0, 0}), BodySettings{1, true, false});
  ColliderId sphere = w.CreateCollider(Shape::Sphere(0.1f), At({-2, 0, 0}), true, 0);
  w.AttachCollider(sphere, hand);
  std::vector<ContactPhase> seen;
  for (int i = 0; i <= 40; ++i) {
    glm::vec3 p(-2.0f + i * 0.1f, 0, 0);
    // Body and collider are given the same pose before each step, as the test moves them itself. x
    // runs from -2 to 2, and the shapes overlap while |x| is below 0.5 + 0.1 = 0.6.
    w.SetBodyPose(hand, At(p));
    w.SetColliderPose(sphere, At(p));
    w.Step(0.02f);
    for (const auto& e : w.StepEvents()) {
      EXPECT_EQ(e.kind, ContactKind::Trigger);
      EXPECT_EQ(e.a, box);
      EXPECT_EQ(e.b, sphere);
      seen.push_back(e.phase);
    }
  }
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), ContactPhase::Enter);
  EXPECT_EQ(seen.back(), ContactPhase::Exit);
  // Writing the bound as i + 1 < size leaves out the last event without subtracting from an
  // unsigned size.
  for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], ContactPhase::Stay);
}

TEST(PhysicsWorld, DisablingOrDestroyingEndsContacts) {
  for (bool destroy : {false, true}) {
    PhysicsWorld w;
    ColliderId box = w.CreateCollider(Shape::Box({1, 1, 1}), At({0, 0, 0}), true, 0);
    ColliderId ball = w.CreateCollider(Shape::Sphere(0.2f), At({0, 0, 0}), false, 0);
    w.Step(0.02f);
    ASSERT_EQ(Phases(w.StepEvents()), std::vector<ContactPhase>{ContactPhase::Enter});
    if (destroy)
      w.DestroyCollider(ball);
    else
      w.SetColliderEnabled(ball, false);
    // The exit is available here without another step, and the step below must not report that
    // contact again.
    auto ended = w.TakeEndedContacts();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].phase, ContactPhase::Exit);
    EXPECT_EQ(ended[0].a, box);
    EXPECT_EQ(ended[0].b, ball);
    w.Step(0.02f);
    EXPECT_TRUE(w.StepEvents().empty());
  }
}

TEST(PhysicsWorld, FallingBodyHitsGroundMesh) {
  PhysicsWorld w;
  ColliderId ground = w.CreateCollider(Shape::Mesh(GroundQuad(5)), At({0, 0, 0}), false, 0);
  BodyId body = w.CreateBody(At({0, 1, 0}), BodySettings{});
  ColliderId cube = w.CreateCollider(Shape::Box({0.2f, 0.2f, 0.2f}), At({0, 1, 0}), false, 0);
  w.AttachCollider(cube, body);
  int enters = 0;
  for (int i = 0; i < 100; ++i) {
    w.Step(0.02f);
    for (const auto& e : w.StepEvents()) {
      EXPECT_EQ(e.kind, ContactKind::Collision);
      if (e.phase == ContactPhase::Enter) {
        ++enters;
        EXPECT_EQ(e.a, ground);
        EXPECT_EQ(e.b, cube);
      }
    }
  }
  // One enter in two seconds means the cube settled without losing touch; its centre then rests at
  // half its 0.2 edge.
  EXPECT_EQ(enters, 1);
  EXPECT_NEAR(w.BodyPose(body).position.y, 0.1f, 0.03f);
}

TEST(PhysicsWorld, RaycastMaskSkipsLayersTwoAndEleven) {
  PhysicsWorld w;
  w.CreateCollider(Shape::Box({1, 1, 0.1f}), At({0, 0, 1}), false, 2);
  w.CreateCollider(Shape::Box({1, 1, 0.1f}), At({0, 0, 2}), false, 11);
  ColliderId wall = w.CreateCollider(Shape::Box({1, 1, 0.1f}), At({0, 0, 3}), false, 0);
  // The mask clears bits 2 and 11 (2052 = 4 + 2048, and its complement is -2053), so the ray
  // passes two walls and stops at 3 - 0.05 = 2.95. With no layer masked it stops at the first one,
  // at 0.95.
  auto hit = w.Raycast({0, 0, 0}, {0, 0, 1}, 100, -2053);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, wall);
  EXPECT_NEAR(hit->distance, 2.95f, 1e-3);
  auto plain = w.Raycast({0, 0, 0}, {0, 0, 1}, 100, kAllLayers);
  ASSERT_TRUE(plain);
  EXPECT_NEAR(plain->distance, 0.95f, 1e-3);
  EXPECT_FALSE(w.Raycast({0, 0, 0}, {0, 0, 1}, 2.0f, -2053));
}

TEST(PhysicsWorld, QueriesIgnoreShapesAroundTheirStart) {
  PhysicsWorld w;
  w.CreateCollider(Shape::Box({1, 1, 1}), At({0, 0, 0}), false, 0);
  ColliderId ground = w.CreateCollider(Shape::Box({10, 0.1f, 10}), At({0, -2, 0}), false, 0);
  // The start lies inside the unit box, which must not count as a hit at distance zero.
  auto ray = w.Raycast({0, 0, 0}, {0, -1, 0});
  ASSERT_TRUE(ray);
  EXPECT_EQ(ray->collider, ground);
  auto sweep = w.SphereCast({0, 0, 0}, 0.05f, {0, -1, 0});
  ASSERT_TRUE(sweep);
  EXPECT_EQ(sweep->collider, ground);
  // The ground's top is at -2 + 0.05 = -1.95, and the sphere touches it one radius earlier, after
  // travelling 1.9.
  EXPECT_NEAR(sweep->distance, 1.9f, 0.01f);
}

TEST(PhysicsWorld, OverlapReturnsIdOrderAndHonoursTriggersFlag) {
  PhysicsWorld w;
  std::vector<ColliderId> ids;
  for (int i = 0; i < 5; ++i) {
    // Later ids sit further left, at x = 1.2, 0.9, 0.6, 0.3 and 0, so a result in id order cannot
    // be mistaken for one sorted by x. The middle sphere is the trigger that the second query
    // leaves out.
    ids.push_back(w.CreateCollider(Shape::Sphere(0.2f), At({0.3f * (4 - i), 0, 0}), i == 2, 0));
  }
  auto all = w.OverlapSphere({0.6f, 0, 0}, 1.0f);
  EXPECT_EQ(all, ids);
  auto solid = w.OverlapSphere({0.6f, 0, 0}, 1.0f, kAllLayers, QueryTriggers::Ignore);
  EXPECT_EQ(solid.size(), 4u);
  auto box = w.OverlapBox({0, 0, 0}, {0.1f, 0.1f, 0.1f});
  EXPECT_EQ(box, std::vector<ColliderId>{ids[4]});
}

// Colliders wholly inside a probe, across its edge, and outside it though within its bounds
// (beside a turned box's corner, beside a sphere's bounding cube), each alone in the world.
TEST(PhysicsWorld, OverlapFindsWhatIsInsideOrAcrossTheEdgeOnly) {
  struct Case {
    const char* name;
    glm::vec3 at;
    bool box;  // the probe: a turned box, else a sphere
    bool found;
  };
  // The box has half extents of 1 and is turned by 45 degrees, so its faces lie at distance 1
  // along the diagonals and its corners reach 1.414 on the axes. The point (0.95, 0.95) is 1.34
  // out on the diagonal, and less the radius 0.1 still outside. For the sphere, (0.85, 0.85) is
  // 1.20 from the centre, outside as well, though inside the bounding cube.
  const Case cases[] = {
      {"deep inside the box", {0.1f, 0, 0}, true, true},
      {"across the box's face", {0.7071f, 0.7071f, 0}, true, true},
      {"beside the turned box's corner", {0.95f, 0.95f, 0}, true, false},
      {"deep inside the sphere", {0, 0.2f, 0}, false, true},
      {"across the sphere's surface", {0.95f, 0, 0}, false, true},
      {"in the corner of the sphere's bounds", {0.85f, 0.85f, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    const ColliderId id = w.CreateCollider(Shape::Sphere(0.1f), At(c.at), false, 0);
    const std::vector<ColliderId> found =
        c.box ? w.OverlapBox({0, 0, 0}, {1, 1, 1}, glm::angleAxis(0.785398f, glm::vec3(0, 0, 1)))
              : w.OverlapSphere({0, 0, 0}, 1.0f);
    EXPECT_EQ(found, c.found ? std::vector<ColliderId>{id} : std::vector<ColliderId>{});
  }
}

}  // namespace
}  // namespace cr::physics
