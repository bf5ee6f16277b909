// Physics on scene nodes: contacts reach behaviours, queries find nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/physics.h"

namespace cr {
namespace {

using Trace = std::vector<std::string>;

// Writes "<kind> <other node>" for every contact its node receives.
class ContactLog : public Behaviour {
 public:
  CR_TYPE_NAME(ContactLog)
  explicit ContactLog(Trace* t) : trace(t) {}
  // Not owned: the vector must outlive the node that carries this behaviour.
  Trace* trace;
  void OnTriggerEnter(ColliderBase& o) override {
    trace->push_back("TriggerEnter " + o.node().name());
  }
  void OnTriggerStay(ColliderBase& o) override {
    trace->push_back("TriggerStay " + o.node().name());
  }
  void OnTriggerExit(ColliderBase& o) override {
    trace->push_back("TriggerExit " + o.node().name());
  }
  void OnCollisionEnter(const Collision& c) override {
    trace->push_back("CollisionEnter " + c.node->name());
  }
  void OnCollisionExit(const Collision& c) override {
    trace->push_back("CollisionExit " + c.node->name());
  }
};

// Collapses runs of "TriggerStay x" into one entry, so traces read as enter/stay/exit.
Trace Squash(const Trace& t) {
  Trace out;
  for (const std::string& s : t) {
    // Equal neighbours of any kind are merged, not just stays, so a doubled enter or exit would
    // not show in a squashed trace.
    if (out.empty() || out.back() != s) out.push_back(s);
  }
  return out;
}

struct HandScene {
  // Declared before the engine so that it is destroyed after it: the log on the box keeps a raw
  // pointer to this vector for as long as the nodes live.
  Trace trace;
  Engine engine;
  Node* box = nullptr;
  Node* hand = nullptr;
  ColliderSphere* sphere = nullptr;

  HandScene() {
    box = &engine.CreateNode("Enemy");
    box->AddComponent<ColliderBox>().size = Vec3(0.4f);
    box->AddComponent<ContactLog>(&trace);
    // The hand carries the trigger and a kinematic body, while the log sits on the box. The
    // entries therefore name "Hand", and they show that the event reaches the side that is not a
    // trigger itself.
    hand = &engine.CreateNode("Hand");
    hand->transform().SetPosition({-1, 0, 0});
    sphere = &hand->AddComponent<ColliderSphere>();
    sphere->radius = 0.05f;
    sphere->isTrigger = true;
    hand->AddComponent<RigidBody>().isKinematic = true;
  }
  // Moves the hand by dx per frame of one physics step.
  void Sweep(int frames, float dx) {
    for (int i = 0; i < frames; ++i) {
      hand->transform().Translate({dx, 0, 0}, Space::World);
      engine.RunFrame(0.02);
    }
  }
};

TEST(PhysicsContacts, KinematicSphereEntersStaysAndLeavesABoxTrigger) {
  HandScene s;
  s.Sweep(40, 0.05f);  // from x = -1 to x = 1 through the box at the origin
  EXPECT_EQ(Squash(s.trace), (Trace{"TriggerEnter Hand", "TriggerStay Hand", "TriggerExit Hand"}));
  // Box half-width 0.2 plus radius 0.05 means overlap while |x| is below 0.25. At 0.05 per step
  // that is about nine steps, the first an enter and the rest stays.
  EXPECT_GT(std::count(s.trace.begin(), s.trace.end(), "TriggerStay Hand"), 3);
}

TEST(PhysicsContacts, ExitIsSentWhenTheTriggerIsDisabledOrDestroyed) {
  for (bool destroy : {false, true}) {
    HandScene s;
    s.Sweep(20, 0.05f);  // the hand now sits at the box's centre
    ASSERT_EQ(Squash(s.trace), (Trace{"TriggerEnter Hand", "TriggerStay Hand"}));
    // Drops the entries of the approach, so the trace below holds just how the contact ends.
    s.trace.clear();
    if (destroy) {
      Destroy(*s.hand);
    } else {
      s.sphere->SetEnabled(false);
    }
    s.engine.RunFrame(0.02);
    s.engine.RunFrame(0.02);
    // Disabling ends the contact at once; destruction waits for the end of the frame, so
    // that frame's step still reports the stay.
    Trace expected =
        destroy ? Trace{"TriggerStay Hand", "TriggerExit Hand"} : Trace{"TriggerExit Hand"};
    EXPECT_EQ(Squash(s.trace), expected) << (destroy ? "destroy" : "disable");
  }
}

TEST(PhysicsContacts, FallingBodyReportsCollisionEnterOnGround) {
  Trace trace;
  Engine engine;
  Node& ground = engine.CreateNode("Ground");
  auto mesh = std::make_shared<physics::TriangleMesh>();
  mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  // Both triangles are wound so that the cross product of their edges, taken in index order,
  // points to +Y, the side the crate falls on.
  mesh->indices = {0, 2, 1, 0, 3, 2};
  ground.AddComponent<ColliderMesh>().mesh = mesh;
  Node& crate = engine.CreateNode("Crate");
  crate.transform().SetPosition({0, 1, 0});
  crate.AddComponent<ColliderBox>().size = Vec3(0.2f);
  crate.AddComponent<RigidBody>();
  crate.AddComponent<ContactLog>(&trace);
  // The crate's underside starts 0.9 above the ground, a fall of roughly 0.43 s under Earth
  // gravity, so 1.2 s leaves time to come to rest.
  for (int i = 0; i < 60; ++i) engine.RunFrame(0.02);
  // The whole trace is compared, so a bounce that broke the contact would fail here through an
  // added exit entry.
  EXPECT_EQ(trace, (Trace{"CollisionEnter Ground"}));
  EXPECT_NEAR(crate.transform().position().y, 0.1f, 0.03f);
}

TEST(PhysicsQueries, GazeMaskSkipsLayersTwoAndEleven) {
  Engine engine;
  const std::pair<const char*, int> walls[] = {
      {"IgnoreRaycast", 2}, {"Layer11", 11}, {"Target", 0}};
  float z = 1;
  for (auto [name, layer] : walls) {
    Node& n = engine.CreateNode(name);
    n.SetLayer(layer);
    n.transform().SetPosition({0, 0, z++});
    n.AddComponent<ColliderBox>().size = {1, 1, 0.1f};
  }
  RaycastHit hit;
  // -2053 is the complement of 2052 = 2048 + 4, so bits 11 and 2 are clear and the other layers
  // stay in. The walls stand at z = 1, 2 and 3, and the third has its near face at 3 - 0.05 =
  // 2.95. No frame has run yet, so the query must pick up new nodes by itself.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, kForward, hit, 100, -2053));
  EXPECT_EQ(hit.node->name(), "Target");
  EXPECT_NEAR(hit.distance, 2.95f, 1e-3f);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, kForward, hit));  // default layers skip only 2
  EXPECT_EQ(hit.node->name(), "Layer11");
  // A reach of 2 ends before the target's face at 2.95, and the two nearer walls are masked out.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, kForward, 2.0f, -2053));
}

TEST(PhysicsQueries, OverlapOrderIsStableBetweenRuns) {
  // Each run builds its own engine, so equal lists mean the order does not hang on addresses or on
  // what an earlier world left behind.
  auto run = [] {
    Engine engine;
    for (int i = 0; i < 12; ++i) {
      Node& n = engine.CreateNode("E" + std::to_string(i));
      n.transform().SetPosition({std::sin(i * 1.7f), 0, std::cos(i * 2.3f)});
      n.AddComponent<ColliderSphere>().radius = 0.1f;
    }
    engine.RunFrame(0.02);
    std::vector<std::string> names;
    for (Collider* c : Physics::OverlapSphere({0, 0, 0}, 0.9f)) names.push_back(c->node().name());
    return names;
  };
  auto first = run();
  // Guards the comparison below: two empty or very short lists would match without proving
  // anything about order.
  EXPECT_GT(first.size(), 3u);
  EXPECT_EQ(run(), first);
}

TEST(PhysicsBodies, SteadyForceAndWrittenBackVelocity) {
  Engine engine;
  Node& n = engine.CreateNode("Heli");
  auto& body = n.AddComponent<RigidBody>();
  body.useGravity = false;
  // The force follows the node's own axes, so after the 90 degree turn it pushes along +X. An
  // acceleration of 2 over 1 s gives speed 2 and distance 1; stepping velocity before position
  // gives 1.02, which the tolerance allows for.
  n.AddComponent<SteadyForce>().relativeForce = {0, 0, 2};  // 2 N forward on 1 kg
  n.transform().SetRotation(Euler(0, 90, 0));               // forward is +X
  for (int i = 0; i < 50; ++i) engine.RunFrame(0.02);       // 1 s
  EXPECT_NEAR(body.velocity().x, 2.0f, 0.05f);
  EXPECT_NEAR(n.transform().position().x, 1.0f, 0.05f);
  body.SetVelocity({0, 1, 0});
  EXPECT_EQ(body.velocity(), Vec3(0, 1, 0));
}

TEST(PhysicsQueries, SeeANodeMovedSinceTheLastStep) {
  Engine engine;
  Node& n = engine.CreateNode("Coin");
  n.AddComponent<ColliderSphere>().radius = 0.2f;
  engine.RunFrame(0.02);
  // Moved after the step with no further frame, so the queries must bring the collider up to date
  // themselves. The ray then meets it at 5 - 0.2 = 4.8, and its old place at the origin must be
  // empty.
  n.transform().SetPosition({0, 0, 5});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, kForward, hit));
  EXPECT_NEAR(hit.distance, 4.8f, 1e-3f);
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1).empty());
  // Nothing moved, but the node went to the ignore-raycast layer and its child moved.
  n.SetLayer(2);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, kForward));
  Node& child = n.CreateChild("Shine");
  child.AddComponent<ColliderSphere>().radius = 0.1f;
  // Moving the parent carries the child along to z = 3. The hit at 3 - 0.1 = 2.9 also shows that
  // the parent's larger sphere, whose surface is at 2.8, is still skipped for its layer.
  n.transform().SetPosition({0, 0, 3});
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, kForward, hit));
  EXPECT_EQ(hit.node->name(), "Shine");
  EXPECT_NEAR(hit.distance, 2.9f, 1e-3f);
}

TEST(PhysicsContacts, ChildColliderReportsToItsNodeAndTheBodyNode) {
  Trace childTrace, bodyTrace;
  Engine engine;
  Node& zone = engine.CreateNode("Zone");
  zone.AddComponent<ColliderBox>().size = Vec3(2);
  zone.GetComponent<ColliderBox>()->isTrigger = true;
  Node& tower = engine.CreateNode("Tower");
  tower.transform().SetPosition({0, 5, 0});
  auto& body = tower.AddComponent<RigidBody>();
  body.isKinematic = true;
  tower.AddComponent<ContactLog>(&bodyTrace);
  Node& base = tower.CreateChild("Base");
  base.AddComponent<ColliderBox>().size = Vec3(0.5f);
  base.AddComponent<ContactLog>(&childTrace);
  // In this frame the tower is at height 5, far above the zone's top at y = 1, so the physics
  // knows the pair as apart before they meet.
  engine.RunFrame(0.02);
  tower.transform().SetPosition({0, 0, 0});
  engine.RunFrame(0.02);
  // The collider sits on the child and the body on the parent; each node gets the event once, and
  // one overlapping step yields an enter without a stay.
  EXPECT_EQ(childTrace, (Trace{"TriggerEnter Zone"}));
  EXPECT_EQ(bodyTrace, (Trace{"TriggerEnter Zone"}));
  EXPECT_EQ(body.GetComponentInChildren<ColliderBox>()->attachedRigidbody(), &body);
}

TEST(PhysicsContacts, IgnoredLayerPairsMakeNoContacts) {
  Trace trace;
  Engine engine;
  Physics::IgnoreLayerCollision(8, 9);
  // Asked with the layers swapped: the ignore setting holds for the pair in either order.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  Node& a = engine.CreateNode("A");
  a.SetLayer(8);
  a.AddComponent<ColliderSphere>().isTrigger = true;
  a.AddComponent<ContactLog>(&trace);
  Node& b = engine.CreateNode("B");
  b.SetLayer(9);
  b.AddComponent<ColliderSphere>();
  engine.RunFrame(0.02);
  EXPECT_TRUE(trace.empty());
  // Both spheres have been overlapping at the origin from the start, so the layer change alone
  // must bring the contact to life in the next step.
  b.SetLayer(0);
  engine.RunFrame(0.02);
  EXPECT_EQ(trace, (Trace{"TriggerEnter B"}));
}

// The body a collider moves with is kept between lookups; adding, removing or switching off
// a body and re-parenting the collider each show at once.
TEST(PhysicsBodies, AttachedBodyFollowsAddRemoveAndReparent) {
  Engine engine;
  Node& carrier = engine.CreateNode("Carrier");
  Node& other = engine.CreateNode("Other");
  auto& otherBody = other.AddComponent<RigidBody>();
  otherBody.isKinematic = true;
  Node& hand = carrier.CreateChild("Hand");
  auto& sphere = hand.AddComponent<ColliderSphere>();
  EXPECT_EQ(sphere.attachedRigidbody(), nullptr);
  auto& body = carrier.AddComponent<RigidBody>();
  body.isKinematic = true;
  EXPECT_EQ(sphere.attachedRigidbody(), &body);
  // A disabled body does not count as attached, although it is still on the parent node.
  body.SetEnabled(false);
  EXPECT_EQ(sphere.attachedRigidbody(), nullptr);
  body.SetEnabled(true);
  EXPECT_EQ(sphere.rigidBody(), &body);
  hand.transform().SetParent(&other.transform());
  EXPECT_EQ(sphere.rigidBody(), &otherBody);
  engine.Destroy(otherBody);
  // Destruction is carried out at the end of a frame, so one has to run before the collider can
  // lose its body.
  engine.RunFrame(0.02);
  EXPECT_EQ(sphere.rigidBody(), nullptr);
}

// Two solid colliders that no dynamic body moves never make a contact, but a trigger among
// them does, also once a solid one turns into a trigger while they overlap.
TEST(PhysicsContacts, SolidStaticAndKinematicPairsReportNothingUntilOneIsATrigger) {
  Trace trace;
  Engine engine;
  Node& road = engine.CreateNode("Road");
  road.AddComponent<ColliderBox>().size = {4, 0.1f, 4};
  road.AddComponent<ContactLog>(&trace);
  Node& enemy = engine.CreateNode("Enemy");
  auto& box = enemy.AddComponent<ColliderBox>();
  box.size = Vec3(0.3f);
  enemy.AddComponent<RigidBody>().isKinematic = true;
  // The enemy moves 0.3 in total and stays within the 4 by 4 road, so the boxes overlap in each
  // frame; the silence comes from the kind of pair, not from distance.
  for (int i = 0; i < 3; ++i) {
    enemy.transform().Translate({0.1f, 0, 0}, Space::World);
    engine.RunFrame(0.02);
  }
  EXPECT_TRUE(trace.empty());
  box.isTrigger = true;
  engine.RunFrame(0.02);
  EXPECT_EQ(trace, (Trace{"TriggerEnter Enemy"}));
}

}  // namespace
}  // namespace cr
