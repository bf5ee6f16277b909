#pragma once
// Navigation on scene nodes: walkable ground and path-following agents.
//
//   ground.AddComponent<cr::NavWalkable>();          // its box or mesh collider is walkable
//   auto& agent = enemy.AddComponent<cr::NavAgent>();
//   agent.speed = 0.3f;
//   agent.SetDestination(castle.transform().position());
//
// The navigation mesh is built from every active walkable node the first time an agent
// needs it, and again after the set of walkable nodes changed (a scene load). An agent
// moves its node along the mesh once per frame, after the behaviours' Update, and turns
// it to face its motion. Moving an agent's node from elsewhere puts the agent there (on
// the nearest mesh point); a stopped agent leaves its node alone.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh.h"

namespace cr {

class NavAgent;

// Marks its node as walkable ground. The shape is the node's box or mesh collider when it
// has one; otherwise the box or triangles given here (in the node's local space).
class NavWalkable : public Component {
  CR_TYPE_NAME(NavWalkable)
 public:
  Vec3 center{0, 0, 0};
  Vec3 size{0, 0, 0};  // a box when no collider and no triangles; zero: none
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;

  void OnEnable() override;
  void OnDisable() override;

  // Adds this node's walkable triangles in world space; false when it has none.
  bool AddTo(navigation::NavGeometry& geometry) const;
};

class NavAgent : public Component {
  CR_TYPE_NAME(NavAgent)
 public:
  float speed = 1.0f;             // metres per second
  float acceleration = 8.0f;      // metres per second squared
  float angularSpeed = 360.0f;    // degrees per second, turning to face the motion
  float stoppingDistance = 0.0f;  // arrival when this close to the destination
  float radius = 0.0f;            // 0: the mesh's agent radius
  float height = 0.0f;            // 0: the mesh's agent height
  float baseOffset = 0.0f;        // the node sits this high above the mesh point
  bool avoidance = false;         // steer around other agents
  bool updateRotation = true;

  // Asks for a path; false (and a warning) when the agent is not on a mesh or the point is
  // far off it.
  bool SetDestination(Vec3 destination);
  Vec3 destination() const { return destination_; }
  // A stopped agent keeps its path and stands still until resumed.
  bool isStopped() const { return stopped_; }
  void SetStopped(bool stopped);
  void ResetPath();
  bool hasPath() const;
  bool pathPending() const;
  // Distance left along the path (0 without one).
  float remainingDistance() const;
  Vec3 velocity() const;
  bool isOnNavMesh() const { return slot_ >= 0; }
  // Puts the agent (and its node) on the nearest mesh point at once; false when off it.
  bool Warp(Vec3 position);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationSystem;
  navigation::AgentParams Params(const navigation::NavMeshSettings& mesh) const;
  void WriteBack(float dt);

  int slot_ = -1;
  bool stopped_ = false;
  bool hasDestination_ = false;
  bool warnedOffMesh_ = false;
  // Where the node stood when it last failed to join this mesh: not tried again every frame,
  // only once the node has moved.
  std::optional<Vec3> unplacedAt_;
  Vec3 destination_{0, 0, 0};
  Vec3 written_{0, 0, 0};
  navigation::AgentParams sent_;
};

class NavigationSystem : public EngineSystem {
 public:
  static NavigationSystem& Of(Engine& engine);
  std::string_view Name() const override { return "Navigation"; }
  void AfterUpdate(Engine& engine, float dt) override;
  void SceneChanged(Engine&) override { dirty_ = true; }

  // Mesh settings; changing them rebuilds the mesh at its next use.
  const navigation::NavMeshSettings& settings() const { return settings_; }
  void SetSettings(const navigation::NavMeshSettings& settings);
  // The current mesh, built now if the walkable set changed; null without walkable ground.
  const navigation::NavMesh* mesh();
  // Nearest point on the mesh within the placement extents.
  std::optional<Vec3> SamplePosition(Vec3 position);

  void Register(NavWalkable& w);
  void Unregister(NavWalkable& w);
  void Register(NavAgent& a);
  void Unregister(NavAgent& a);

 private:
  friend class NavAgent;
  void EnsureMesh();
  void Place(NavAgent& a);
  void Release(NavAgent& a);

  navigation::NavMeshSettings settings_;
  std::unique_ptr<navigation::NavMesh> mesh_;
  std::unique_ptr<navigation::Crowd> crowd_;
  int capacity_ = 0;
  std::vector<Ref<NavWalkable>> walkables_;
  std::vector<Ref<NavAgent>> agents_;  // creation order of enabling
  bool dirty_ = true;
  bool building_ = false;
};

}  // namespace cr
