#pragma once
// Meshes as plain data: vertex positions, normals, texture coordinates and indices. A mesh
// lives on the CPU and is usable headless; the window's renderer uploads it on first use
// and again whenever its version changes.
//
// Primitive sizes (metres, in the node's local space): cube 1 x 1 x 1; sphere 1 across;
// capsule 2 tall and 1 across; cylinder 2 tall and 1 across; plane 10 x 10 in XZ facing
// +Y; quad 1 x 1 in XY facing -Z (towards a camera that looks along +Z); line from
// (0, 0, -0.5) to (0, 0, 0.5).

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

namespace cr {

enum class PrimitiveType { Cube, Sphere, Capsule, Cylinder, Plane, Quad, Line };

enum class MeshTopology { Triangles, Lines };

struct Bounds {
  glm::vec3 center{0.0f};
  glm::vec3 size{0.0f};
  glm::vec3 min() const { return center - size * 0.5f; }
  glm::vec3 max() const { return center + size * 0.5f; }
};

class Mesh {
 public:
  Mesh();
  explicit Mesh(std::string name);

  // The shared, immutable mesh of a primitive (built once per process).
  static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);
  // A fresh, editable copy of a primitive.
  static std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<glm::vec3>& normals() const { return normals_; }
  const std::vector<glm::vec2>& uv() const { return uv_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  MeshTopology topology() const { return topology_; }

  void SetVertices(std::vector<glm::vec3> v);
  void SetNormals(std::vector<glm::vec3> n);
  void SetUV(std::vector<glm::vec2> uv);
  // Indices must name existing vertices; false (and no change) otherwise.
  bool SetIndices(std::vector<uint32_t> indices, MeshTopology topology = MeshTopology::Triangles);
  void Clear();

  void RecalculateNormals();
  const Bounds& bounds() const { return bounds_; }

  // Skin: up to four bone influences per vertex (indices into the skinned renderer's bone
  // list, weights summing to 1) and one bind pose per bone (the matrix that takes the mesh's
  // local space into the bone's space at bind time). A mesh is skinned once both are set.
  static constexpr size_t kMaxBones = 64;
  const std::vector<glm::uvec4>& boneIndices() const { return boneIndices_; }
  const std::vector<glm::vec4>& boneWeights() const { return boneWeights_; }
  const std::vector<glm::mat4>& bindPoses() const { return bindPoses_; }
  // One entry per vertex, every index below the number of bind poses; false (and no change)
  // otherwise. Set the bind poses first.
  bool SetBoneWeights(std::vector<glm::uvec4> indices, std::vector<glm::vec4> weights);
  // At most kMaxBones; false (and no change) otherwise. Drops weights that name a bone
  // beyond the new list.
  bool SetBindPoses(std::vector<glm::mat4> bindPoses);
  bool skinned() const {
    return !bindPoses_.empty() && !boneWeights_.empty() && boneWeights_.size() == vertices_.size();
  }

  // Process-unique id and a counter bumped by every change, for upload caches.
  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }

 private:
  void Changed();

  std::string name_;
  std::vector<glm::vec3> vertices_;
  std::vector<glm::vec3> normals_;
  std::vector<glm::vec2> uv_;
  std::vector<uint32_t> indices_;
  std::vector<glm::uvec4> boneIndices_;
  std::vector<glm::vec4> boneWeights_;
  std::vector<glm::mat4> bindPoses_;
  MeshTopology topology_ = MeshTopology::Triangles;
  Bounds bounds_;
  uint64_t id_;
  uint64_t version_ = 0;
};

const char* PrimitiveName(PrimitiveType type);

}  // namespace cr
