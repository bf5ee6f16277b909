// A small defence scene played headless frame by frame on the real world systems: walkers
// follow a bent road to a castle trigger, a kinematic hand sweeps across the road and
// strikes the walkers it touches, struck walkers play a death clip whose last frame calls
// back, the castle counts arrivals and a crate falls on a pad beside the road. Two runs with the
// same inputs give the same story.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace cr {
namespace {

using Story = std::vector<std::string>;

constexpr double kFrame = 1.0 / 30;

struct World {
  Story story;
  int frame = 0;
  void Tell(const std::string& what) { story.push_back(std::to_string(frame) + " " + what); }
};

// A walker: heads for the castle; the hand strikes it; its death clip ends the walker.
class Walker : public Behaviour {
  CR_TYPE_NAME(Walker)
 public:
  World* world = nullptr;
  Vec3 castle{0, 0, 0};
  bool struck = false;
  void Awake() override {
    RegisterMessage("DeathEnds", [this] {
      world->Tell(name() + " died");
      Destroy(node());
    });
  }
  void Start() override { GetComponent<NavAgent>()->SetDestination(castle); }
  void OnTriggerEnter(ColliderBase& other) override {
    if (struck || other.node().name() != "Hand") return;
    struck = true;
    world->Tell(name() + " struck");
    GetComponent<NavAgent>()->SetStopped(true);
    GetComponentInChildren<AnimationController>()->SetBool("dead", true);
    GetComponent<AudioSource>()->PlayOneShot(LoadSound("hit"));
  }
};

class Castle : public Behaviour {
  CR_TYPE_NAME(Castle)
 public:
  World* world = nullptr;
  int arrived = 0;
  void OnTriggerEnter(ColliderBase& other) override {
    if (!other.node().GetComponent<Walker>()) return;
    ++arrived;
    world->Tell(other.node().name() + " reached the castle");
    Destroy(other.node());
  }
};

class Crate : public Behaviour {
  CR_TYPE_NAME(Crate)
 public:
  World* world = nullptr;
  void OnCollisionEnter(const Collision& c) override {
    world->Tell("crate landed on " + c.node->name());
  }
};

// Sweeps along x over the road's first leg and back, at a fixed speed.
class Sweeper : public Behaviour {
  CR_TYPE_NAME(Sweeper)
 public:
  float speed = 1.5f;
  void Update() override {
    Vec3 p = transform().position();
    p.x += speed * Time::deltaTime();
    if (p.x > 4.5f || p.x < -0.5f) speed = -speed;
    transform().SetPosition(p);
  }
};

ClipRef DeathClip() {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = "dead1";
  clip->length = 0.5f;
  clip->Track("Body").rotation = {{0, kIdentity}, {0.5f, Euler(90, 0, 0)}};
  clip->AddEvent(0.5f, "DeathEnds");
  return clip;
}

ClipRef WalkClip() {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = "walk";
  clip->length = 0.4f;
  clip->loop = true;
  clip->Track("Body").position = {{0, {0, 0, 0}}, {0.2f, {0, 0.02f, 0}}, {0.4f, {0, 0, 0}}};
  return clip;
}

Story Play(int frames, int* arrived, Vec3* cratePosition) {
  World w;
  Engine engine;
  Node& root = engine.CreateNode("Level");
  {
    Engine::BuildScope build(engine);
    // The road: east along z = 0, then north along x = 4.
    Node& east = root.CreateChild("RoadEast");
    east.transform().SetPosition({2, -0.05f, 0});
    east.AddComponent<ColliderBox>().size = {4.6f, 0.1f, 0.8f};
    east.AddComponent<NavWalkable>();
    Node& north = root.CreateChild("RoadNorth");
    north.transform().SetPosition({4, -0.05f, 2.5f});
    north.AddComponent<ColliderBox>().size = {0.8f, 0.1f, 5.4f};
    north.AddComponent<NavWalkable>();

    Node& castle = root.CreateChild("Castle");
    castle.transform().SetPosition({4, 0.25f, 5});
    auto& gate = castle.AddComponent<ColliderBox>();
    gate.size = {1, 0.5f, 0.6f};
    gate.isTrigger = true;
    castle.AddComponent<Castle>().world = &w;

    Node& hand = root.CreateChild("Hand");
    hand.transform().SetPosition({-0.5f, 0.15f, 0});
    auto& palm = hand.AddComponent<ColliderSphere>();
    palm.radius = 0.12f;
    palm.isTrigger = true;
    hand.AddComponent<RigidBody>().isKinematic = true;
    hand.AddComponent<Sweeper>();

    Node& pad = root.CreateChild("Pad");
    pad.transform().SetPosition({2, -0.05f, -2});
    pad.AddComponent<ColliderBox>().size = {1, 0.1f, 1};
    Node& crate = root.CreateChild("Crate");
    crate.transform().SetPosition({2, 2, -2});
    crate.AddComponent<ColliderBox>().size = Vec3(0.2f);
    crate.AddComponent<RigidBody>();
    crate.AddComponent<Crate>().world = &w;

    for (int i = 0; i < 6; ++i) {
      Node& n = root.CreateChild("Walker" + std::to_string(i));
      n.transform().SetPosition({0.1f + 0.3f * (i % 3), 0, -0.2f + 0.2f * (i / 3)});
      n.AddComponent<ColliderCapsule>().radius = 0.08f;
      n.GetComponent<ColliderCapsule>()->height = 0.3f;
      n.GetComponent<ColliderCapsule>()->center = {0, 0.15f, 0};
      n.AddComponent<RigidBody>().isKinematic = true;
      auto& agent = n.AddComponent<NavAgent>();
      agent.speed = 0.6f + 0.1f * i;
      n.AddComponent<AudioSource>();
      auto& walker = n.AddComponent<Walker>();
      walker.world = &w;
      walker.castle = {4, 0, 5};
      Node& model = n.CreateChild("Model");
      model.CreateChild("Body");
      auto& anim = model.AddComponent<AnimationController>();
      anim.AddState("walk", WalkClip());
      anim.AddState("dead1", DeathClip());
      anim.AddParameter("dead", ParameterType::Bool);
      anim.AddTransition({.to = "dead1", .conditions = {{"dead", ConditionMode::If}}});
      // The model relays its animation event to the walker on its parent.
      auto& relay = model.AddComponent<Behaviour>();
      relay.RegisterMessage("DeathEnds", [&n] { n.SendMessage("DeathEnds"); });
    }
  }
  for (w.frame = 0; w.frame < frames; ++w.frame) engine.RunFrame(kFrame);
  EXPECT_EQ(engine.errorCount(), 0);
  *arrived = engine.FindObjectOfType<Castle>()->arrived;
  *cratePosition = engine.Find("Crate")->transform().position();
  return w.story;
}

TEST(WorldScenario, WalkersReachTheCastleOrFallToTheHandAndTheStoryRepeats) {
  int arrived = 0;
  Vec3 crate;
  Story story = Play(30 * 25, &arrived, &crate);
  int struck = 0, died = 0, landed = 0;
  for (const std::string& line : story) {
    struck += line.ends_with(" struck");
    died += line.ends_with(" died");
    landed += line.ends_with("crate landed on Pad");
  }
  // Every walker ends one way or the other; each struck walker dies exactly once.
  EXPECT_GT(struck, 0);
  EXPECT_EQ(died, struck);
  EXPECT_EQ(arrived + struck, 6) << ::testing::PrintToString(story);
  EXPECT_EQ(landed, 1);
  EXPECT_NEAR(crate.y, 0.1f, 0.03f);

  int arrivedAgain = 0;
  Vec3 crateAgain;
  EXPECT_EQ(Play(30 * 25, &arrivedAgain, &crateAgain), story);
  EXPECT_EQ(crateAgain, crate);
}

}  // namespace
}  // namespace cr
