#pragma once
// The navigation backend: a navigation mesh built from walkable triangles, and a crowd of
// path-following agents on it. Scene components (components.h) sit on top.

#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;

namespace cr::navigation {

struct NavMeshSettings {
  float agentRadius = 0.1f;  // walls are kept this far from agents' centres
  float agentHeight = 0.4f;
  float agentMaxClimb = 0.05f;
  float agentMaxSlope = 45.0f;  // degrees
  float cellSize = 0.0f;        // 0: half the agent radius
  float cellHeight = 0.0f;      // 0: half the cell size
  // How far off the mesh a position may lie and still be placed on it (half extents).
  glm::vec3 placementExtents{2.0f, 4.0f, 2.0f};
};

// Walkable triangles in world space.
struct NavGeometry {
  std::vector<glm::vec3> vertices;
  std::vector<uint32_t> indices;

  // The top face of a box (centre and size in the box's local space).
  void AddBoxTop(const glm::mat4& world, glm::vec3 size, glm::vec3 center = glm::vec3(0.0f));
  // Triangles in a node's local space; bad indices are refused.
  bool AddMesh(const glm::mat4& world, const std::vector<glm::vec3>& vertices,
               const std::vector<uint32_t>& indices);
  bool Empty() const { return indices.empty(); }
};

class NavMesh {
 public:
  // Builds the mesh; on failure returns null and puts the reason in error.
  static std::unique_ptr<NavMesh> Build(const NavGeometry& geometry,
                                        const NavMeshSettings& settings, std::string* error);
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  const NavMeshSettings& Settings() const { return settings_; }
  int PolygonCount() const;
  // The nearest point on the mesh within the placement extents.
  std::optional<glm::vec3> NearestPoint(glm::vec3 position) const;
  // Corner points of the shortest path, start and end included; empty when none.
  std::vector<glm::vec3> FindPath(glm::vec3 from, glm::vec3 to) const;

  dtNavMesh* Detour() const { return mesh_; }
  dtNavMeshQuery* Query() const { return query_; }

 private:
  NavMesh() = default;
  NavMeshSettings settings_;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
};

struct AgentParams {
  float radius = 0.1f;
  float height = 0.4f;
  float speed = 1.0f;
  float acceleration = 8.0f;
  float stoppingDistance = 0.0f;
  bool avoidance = false;  // steer around other agents (costs time); separation is always on
};

// A crowd of agents on one mesh. Agents are slots; -1 means none.
class Crowd {
 public:
  Crowd(const NavMesh& mesh, int maxAgents);
  ~Crowd();
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  // Adds an agent at the nearest mesh point; -1 when off the mesh or the crowd is full.
  int Add(glm::vec3 position, const AgentParams& params);
  void Remove(int agent);
  void SetParams(int agent, const AgentParams& params);
  // Asks for a path; false when the destination lies off the mesh.
  bool SetDestination(int agent, glm::vec3 destination);
  // Stops at once and forgets the path.
  void Stop(int agent);
  // Moves the agent to the nearest mesh point at once; its path request is kept.
  bool Warp(int agent, glm::vec3 position);
  void Update(float dt);

  glm::vec3 Position(int agent) const;
  glm::vec3 Velocity(int agent) const;
  bool HasPath(int agent) const;
  bool PathPending(int agent) const;
  // Remaining distance along the path to the destination (0 without a path).
  float RemainingDistance(int agent) const;
  int ActiveCount() const;

 private:
  struct Slot {
    bool used = false;
    bool moving = false;
    glm::vec3 destination{0.0f};
    AgentParams params;
  };
  void Apply(int agent);
  const NavMesh& mesh_;
  dtCrowd* crowd_ = nullptr;
  std::vector<Slot> slots_;
  int used_ = 0;  // slots in use: ActiveCount is asked before every placement
};

}  // namespace cr::navigation
