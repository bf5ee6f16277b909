// Component lookups by class, and the list of moved nodes that mirrors of placements read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace cr {
namespace {

// An interface beside Component, as a behaviour that can be knocked down carries one.
class Knockable {
 public:
  virtual ~Knockable() = default;
  virtual int Knocks() const = 0;
};

class Walker : public Behaviour {};
class Crawler : public Walker, public Knockable {
 public:
  int Knocks() const override { return 3; }
};
class Marker : public Component {};

TEST(ComponentLookup, FindsTheClassItsBasesAndItsInterfaces) {
  Engine engine;
  Node& node = engine.CreateNode("Monster");
  Marker& marker = node.AddComponent<Marker>();
  Crawler& crawler = node.AddComponent<Crawler>();
  Walker& walker = node.AddComponent<Walker>();
  // Asked twice each: the second answer comes from what the first one learned.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(node.GetComponent<Crawler>(), &crawler);
    EXPECT_EQ(node.GetComponent<Walker>(), static_cast<Walker*>(&crawler));
    EXPECT_EQ(node.GetComponent<Behaviour>(), static_cast<Behaviour*>(&crawler));
    EXPECT_EQ(node.GetComponent<Component>(), static_cast<Component*>(&marker));
    ASSERT_NE(node.GetComponent<Knockable>(), nullptr);
    EXPECT_EQ(node.GetComponent<Knockable>()->Knocks(), 3);
    EXPECT_EQ(node.GetComponents<Walker>(), (std::vector<Walker*>{&crawler, &walker}));
    EXPECT_EQ(node.GetComponents<Component>().size(), 3u);
    EXPECT_EQ(node.CreateChild("Empty").GetComponent<Marker>(), nullptr);
  }
  engine.Destroy(crawler);
  engine.RunFrame(0.02);
  EXPECT_EQ(node.GetComponent<Walker>(), &walker);
  EXPECT_EQ(node.GetComponent<Knockable>(), nullptr);
}

std::vector<std::string> TakeNames(Engine& engine) {
  std::vector<Ref<Node>> moved;
  engine.TakeMovedNodes(moved);
  std::vector<std::string> names;
  for (const Ref<Node>& n : moved) names.push_back(n->name());
  return names;
}

// Only subtrees with a mirror in them are listed, and only their topmost moved nodes: the
// children moved with them.
TEST(MovedNodes, EachMovedSubtreeWithAMirrorIsListedOnceUntilTaken) {
  Engine engine;
  Node& a = engine.CreateNode("A");
  Node& child = a.CreateChild("Child");
  Node& b = engine.CreateNode("B");
  Node& plain = engine.CreateNode("Plain");
  engine.CountMirror(child, +1);
  engine.CountMirror(b, +1);
  a.transform().SetPosition({1, 0, 0});
  EXPECT_TRUE(TakeNames(engine).empty());  // nobody asked yet

  engine.TrackMoves();
  a.transform().SetPosition({2, 0, 0});
  a.transform().SetRotation(Euler(0, 90, 0));
  child.transform().SetLocalScale({2, 2, 2});
  b.SetLayer(5);
  plain.transform().SetPosition({0, 1, 0});
  EXPECT_EQ(TakeNames(engine), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(TakeNames(engine).empty());

  // The mirror moves along with its node to a new parent.
  child.transform().SetParent(&plain.transform());
  EXPECT_EQ(TakeNames(engine), (std::vector<std::string>{"Child"}));
  a.transform().SetPosition({3, 0, 0});
  plain.transform().SetPosition({0, 2, 0});
  EXPECT_EQ(TakeNames(engine), (std::vector<std::string>{"Plain"}));
  engine.Destroy(plain);
  plain.transform().SetPosition({0, 3, 0});
  engine.RunFrame(0.02);
  EXPECT_TRUE(TakeNames(engine).empty());  // gone
}

}  // namespace
}  // namespace cr
