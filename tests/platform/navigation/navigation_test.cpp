// Path-following agents on scene nodes.
#include "platform/navigation/navigation.h"

#include <gtest/gtest.h>

#include "platform/physics/physics.h"

namespace cr {
namespace {

// An L-shaped road of two boxes whose tops are at y = 0: east from x = 0 to 4, then north
// along x = 4 to z = 4. The first box is walkable through its collider, the second
// through its own box.
struct RoadScene {
  Engine engine;
  Node* walker = nullptr;
  NavAgent* agent = nullptr;

  RoadScene() {
    Node& east = engine.CreateNode("East");
    east.transform().SetPosition({2, -0.05f, 0});
    east.AddComponent<ColliderBox>().size = {4.4f, 0.1f, 0.6f};
    east.AddComponent<NavWalkable>();
    Node& north = engine.CreateNode("North");
    north.transform().SetPosition({4, -0.05f, 2});
    auto& w = north.AddComponent<NavWalkable>();
    w.size = {0.6f, 0.1f, 4.4f};
    walker = &engine.CreateNode("Zombie");
    walker->transform().SetPosition({0.2f, 0, 0});
    agent = &walker->AddComponent<NavAgent>();
    agent->speed = 1.0f;
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.RunFrame(1.0 / 60);
  }
};

TEST(NavAgent, WalksTheBentRoadToItsDestinationAndStops) {
  RoadScene s;
  ASSERT_TRUE(s.agent->SetDestination({4, 0, 3.8f}));
  s.Run(90);  // 1.5 s: on the first leg, facing east
  Vec3 mid = s.walker->transform().position();
  EXPECT_GT(mid.x, 0.8f);
  EXPECT_LT(mid.x, 3.9f);
  EXPECT_NEAR(mid.z, 0.0f, 0.15f);
  EXPECT_GT(Dot(s.walker->transform().forward(), kRight), 0.9f);
  s.Run(60 * 10);
  Vec3 end = s.walker->transform().position();
  EXPECT_NEAR(end.x, 4.0f, 0.05f);
  EXPECT_NEAR(end.z, 3.8f, 0.05f);
  EXPECT_LT(s.agent->remainingDistance(), 0.05f);
  EXPECT_LT(Magnitude(s.agent->velocity()), 0.05f);
  EXPECT_GT(Dot(s.walker->transform().forward(), kForward), 0.9f);  // turned north at the bend
}

TEST(NavAgent, StoppedAgentStaysAndResumes) {
  RoadScene s;
  s.agent->SetDestination({4, 0, 3.8f});
  s.Run(30);
  s.agent->SetStopped(true);
  Vec3 held = s.walker->transform().position();
  s.Run(120);
  EXPECT_EQ(s.walker->transform().position(), held);
  EXPECT_TRUE(s.agent->hasPath());
  s.agent->SetStopped(false);
  s.Run(60);
  EXPECT_GT(Distance(s.walker->transform().position(), held), 0.5f);
}

TEST(NavAgent, MovedNodeCarriesTheAgentAndStoppedNodeMovesFreely) {
  RoadScene s;
  s.agent->SetDestination({4, 0, 3.8f});
  s.Run(5);
  // Moved onto the second leg from elsewhere: the agent walks on from there.
  s.walker->transform().SetPosition({4, 0, 1});
  s.Run(60);
  Vec3 p = s.walker->transform().position();
  EXPECT_NEAR(p.x, 4.0f, 0.1f);
  EXPECT_GT(p.z, 1.5f);
  // A stopped agent leaves its node to whoever moves it (a fall off the road).
  s.agent->SetStopped(true);
  s.walker->transform().SetPosition({3, -2, 3});
  s.Run(10);
  EXPECT_EQ(s.walker->transform().position(), Vec3(3, -2, 3));
}

TEST(NavAgent, WithoutWalkableGroundTheAgentIsOffTheMesh) {
  Engine engine;
  Node& n = engine.CreateNode("Lost");
  auto& agent = n.AddComponent<NavAgent>();
  EXPECT_FALSE(agent.SetDestination({1, 0, 1}));
  engine.RunFrame(1.0 / 60);
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_EQ(n.transform().position(), kZero);
}

// An agent beyond the mesh's reach stays off it while it stands there, and joins it as soon
// as its node is moved within reach.
TEST(NavAgent, AnAgentOffTheMeshJoinsItOnceMovedWithinReach) {
  RoadScene s;
  s.walker->transform().SetPosition({2, 0, 9});
  s.Run(3);
  EXPECT_FALSE(s.agent->isOnNavMesh());
  s.walker->transform().SetPosition({1, 0, 0.1f});
  s.Run(1);
  EXPECT_TRUE(s.agent->isOnNavMesh());
  EXPECT_TRUE(s.agent->SetDestination({4, 0, 3.8f}));
}

TEST(NavAgent, ManyAgentsGrowTheCrowdAndDisabledAgentsLeaveIt) {
  RoadScene s;
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 100; ++i) {
    Node& n = s.engine.CreateNode("E" + std::to_string(i));
    n.transform().SetPosition({0.1f + 0.035f * i, 0, 0});
    agents.push_back(&n.AddComponent<NavAgent>());
  }
  s.Run(1);
  for (NavAgent* a : agents) EXPECT_TRUE(a->isOnNavMesh());
  agents[3]->SetEnabled(false);
  EXPECT_FALSE(agents[3]->isOnNavMesh());
  Destroy(agents[4]->node());
  s.Run(2);
  EXPECT_TRUE(agents[5]->SetDestination({4, 0, 3}));
}

}  // namespace
}  // namespace cr
