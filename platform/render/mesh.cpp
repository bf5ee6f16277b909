/*
 * Holds triangle or line geometry with optional skinning data, and builds the stock primitive
 * shapes. Shape functions collect vertices and indices in a Builder, whose Finish passes them to a
 * Mesh through the same setters other callers use. Index and bone setters check against the data
 * already stored, so vertices go in before indices, and vertices and bind poses before bone
 * weights. Each accepted edit ends in Changed, which raises the version and refreshes the bounds.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <mutex>

namespace cr {
namespace {

std::atomic<uint64_t> g_nextMeshId{1};

struct Builder {
  std::vector<glm::vec3> v, n;
  std::vector<glm::vec2> uv;
  std::vector<uint32_t> idx;

  // Grows the three arrays together, so one index names a position, a normal and a texture
  // coordinate.
  uint32_t Add(glm::vec3 p, glm::vec3 normal, glm::vec2 t) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(t);
    return static_cast<uint32_t>(v.size() - 1);
  }
  // Triangles are wound clockwise when seen from the side the normal points to (the
  // front-face convention of a left-handed scene); their normal is cross(b - a, c - a).
  void Tri(uint32_t a, uint32_t b, uint32_t c) { idx.insert(idx.end(), {a, b, c}); }
  // With right +X and up +Y the normal is cross(up, right) = -Z, and the triangles a-d-c and a-c-b
  // wind to match it. Swapping the two edges would turn the face around.
  void QuadFace(glm::vec3 origin, glm::vec3 right, glm::vec3 up) {
    glm::vec3 normal = glm::normalize(glm::cross(up, right));  // left-handed: up x right
    uint32_t a = Add(origin, normal, {0, 0});
    uint32_t b = Add(origin + right, normal, {1, 0});
    uint32_t c = Add(origin + right + up, normal, {1, 1});
    uint32_t d = Add(origin + up, normal, {0, 1});
    Tri(a, d, c);
    Tri(a, c, b);
  }
  // Vertices are set before indices because SetIndices refuses any index without a vertex. The
  // arrays are moved out, so a Builder serves for one mesh.
  std::shared_ptr<Mesh> Finish(const char* name, MeshTopology topo = MeshTopology::Triangles) {
    auto m = std::make_shared<Mesh>(name);
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUV(std::move(uv));
    m->SetIndices(std::move(idx), topo);
    return m;
  }
};

// Faces share no corners, giving 24 vertices and 36 indices, so each face keeps its own flat
// normal and full 0..1 texture square.
std::shared_ptr<Mesh> BuildCube() {
  Builder b;
  const float h = 0.5f;
  // Each face: origin at its lower-left corner seen from outside, right and up edges.
  b.QuadFace({-h, -h, -h}, {1, 0, 0}, {0, 1, 0});  // front (-Z), seen from -Z
  b.QuadFace({h, -h, h}, {-1, 0, 0}, {0, 1, 0});   // back (+Z)
  b.QuadFace({h, -h, -h}, {0, 0, 1}, {0, 1, 0});   // right (+X)
  b.QuadFace({-h, -h, h}, {0, 0, -1}, {0, 1, 0});  // left (-X)
  b.QuadFace({-h, h, -h}, {1, 0, 0}, {0, 0, 1});   // top (+Y)
  b.QuadFace({-h, -h, h}, {1, 0, 0}, {0, 0, -1});  // bottom (-Y)
  return b.Finish("Cube");
}

// A surface of revolution around Y: rings from bottom to top, each (radius, y, v).
void Revolve(Builder& b, const std::vector<std::array<float, 5>>& rings, int segments) {
  // ring: radius, y, v, normal radial part, normal y part
  uint32_t base = static_cast<uint32_t>(b.v.size());
  for (const auto& r : rings) {
    // Runs to segments inclusive: the last vertex repeats the first position with u = 1 instead of
    // 0, so the texture does not run backwards across the seam. 24 segments make 25 vertices per
    // ring.
    for (int s = 0; s <= segments; ++s) {
      float u = static_cast<float>(s) / segments;
      float ang = u * glm::two_pi<float>();
      float cx = std::sin(ang), cz = std::cos(ang);
      glm::vec3 n(cx * r[3], r[4], cz * r[3]);
      // Normalizing a zero vector would give NaN.
      if (glm::length(n) > 0) n = glm::normalize(n);
      b.Add({cx * r[0], r[1], cz * r[0]}, n, {u, r[2]});
    }
  }
  uint32_t stride = static_cast<uint32_t>(segments + 1);
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    for (int s = 0; s < segments; ++s) {
      uint32_t a = base + static_cast<uint32_t>(i) * stride + s;
      uint32_t c = a + stride;
      // With a stride of 25, the first cell gives triangles 0-1-25 and 1-26-25. They face outwards
      // only because the rings go from bottom to top.
      b.Tri(a, a + 1, c);
      b.Tri(a + 1, c + 1, c);
    }
  }
}

// A fan around a centre vertex. It has its own rim vertices, so a cap's vertical normals stay
// apart from the wall's horizontal ones and the edge looks sharp.
void Disc(Builder& b, float y, float radius, float ny, int segments) {
  uint32_t centre = b.Add({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
  uint32_t first = static_cast<uint32_t>(b.v.size());
  for (int s = 0; s <= segments; ++s) {
    float ang = static_cast<float>(s) / segments * glm::two_pi<float>();
    float cx = std::sin(ang), cz = std::cos(ang);
    b.Add({cx * radius, y, cz * radius}, {0, ny, 0}, {0.5f + cx * 0.5f, 0.5f + cz * 0.5f});
  }
  for (int s = 0; s < segments; ++s) {
    uint32_t a = first + s;
    // The rim runs from +Z towards +X, which winds correctly for a disc facing up; one facing down
    // needs the order reversed.
    if (ny > 0)
      b.Tri(centre, a, a + 1);
    else
      b.Tri(centre, a + 1, a);
  }
}

// Returns stacks + 1 rings in the layout Revolve reads. For a top half with radius 0.5 around 0,
// the middle ring has t = 0.5 and latitude 45 degrees: radius and y are about 0.354, and both
// normal parts about 0.707.
std::vector<std::array<float, 5>> Hemisphere(float cy, float radius, bool top, int stacks, float v0,
                                             float v1) {
  std::vector<std::array<float, 5>> rings;
  for (int i = 0; i <= stacks; ++i) {
    float t = static_cast<float>(i) / stacks;
    // bottom half goes from the pole (-90 deg) to the equator; top from equator to pole
    float lat =
        top ? t * glm::half_pi<float>() : -glm::half_pi<float>() + t * glm::half_pi<float>();
    float c = std::cos(lat), s = std::sin(lat);
    rings.push_back({radius * c, cy + radius * s, v0 + (v1 - v0) * t, c, s});
  }
  return rings;
}

std::shared_ptr<Mesh> BuildSphere() {
  Builder b;
  auto rings = Hemisphere(0, 0.5f, false, 8, 0.0f, 0.5f);
  auto top = Hemisphere(0, 0.5f, true, 8, 0.5f, 1.0f);
  // Both halves contain the equator, so the second copy is skipped: 9 + 8 = 17 rings.
  rings.insert(rings.end(), top.begin() + 1, top.end());
  Revolve(b, rings, 24);
  return b.Finish("Sphere");
}

std::shared_ptr<Mesh> BuildCapsule() {
  Builder b;
  auto rings = Hemisphere(-0.5f, 0.5f, false, 6, 0.0f, 0.25f);
  auto top = Hemisphere(0.5f, 0.5f, true, 6, 0.75f, 1.0f);
  // Here both equators stay, at y = -0.5 and 0.5. Revolve joins them into the straight wall, over
  // which v runs from 0.25 to 0.75.
  rings.insert(rings.end(), top.begin(), top.end());
  Revolve(b, rings, 24);
  return b.Finish("Capsule");
}

std::shared_ptr<Mesh> BuildCylinder() {
  Builder b;
  Revolve(b, {{0.5f, -1.0f, 0.0f, 1, 0}, {0.5f, 1.0f, 1.0f, 1, 0}}, 24);
  Disc(b, 1.0f, 0.5f, 1.0f, 24);
  Disc(b, -1.0f, 0.5f, -1.0f, 24);
  return b.Finish("Cylinder");
}

// A 10 x 10 unit grid facing up, with 11 x 11 = 121 vertices and 200 triangles.
std::shared_ptr<Mesh> BuildPlane() {
  Builder b;
  const int cells = 10;
  uint32_t first = static_cast<uint32_t>(b.v.size());
  for (int z = 0; z <= cells; ++z) {
    for (int x = 0; x <= cells; ++x) {
      b.Add({-5.0f + x, 0.0f, -5.0f + z}, {0, 1, 0},
            {static_cast<float>(x) / cells, static_cast<float>(z) / cells});
    }
  }
  for (int z = 0; z < cells; ++z) {
    for (int x = 0; x < cells; ++x) {
      uint32_t a = first + z * (cells + 1) + x;
      uint32_t c = a + cells + 1;
      // A row holds 11 vertices, so the first cell gives triangles 0-11-12 and 0-12-1.
      b.Tri(a, c, c + 1);
      b.Tri(a, c + 1, a + 1);
    }
  }
  return b.Finish("Plane");
}

std::shared_ptr<Mesh> BuildQuad() {
  Builder b;
  b.QuadFace({-0.5f, -0.5f, 0.0f}, {1, 0, 0}, {0, 1, 0});
  return b.Finish("Quad");
}

std::shared_ptr<Mesh> BuildLine() {
  Builder b;
  uint32_t a = b.Add({0, 0, -0.5f}, {0, 1, 0}, {0, 0});
  uint32_t c = b.Add({0, 0, 0.5f}, {0, 1, 0}, {1, 0});
  // Written directly, since Tri adds three indices and a line needs two.
  b.idx = {a, c};
  return b.Finish("Line", MeshTopology::Lines);
}

std::shared_ptr<Mesh> Build(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Cube:
      return BuildCube();
    case PrimitiveType::Sphere:
      return BuildSphere();
    case PrimitiveType::Capsule:
      return BuildCapsule();
    case PrimitiveType::Cylinder:
      return BuildCylinder();
    case PrimitiveType::Plane:
      return BuildPlane();
    case PrimitiveType::Quad:
      return BuildQuad();
    case PrimitiveType::Line:
      return BuildLine();
  }
  // Reached only by a value outside the enumerators, which gets a cube rather than a null mesh.
  return BuildCube();
}

}  // namespace

const char* PrimitiveName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Cube:
      return "Cube";
    case PrimitiveType::Sphere:
      return "Sphere";
    case PrimitiveType::Capsule:
      return "Capsule";
    case PrimitiveType::Cylinder:
      return "Cylinder";
    case PrimitiveType::Plane:
      return "Plane";
    case PrimitiveType::Quad:
      return "Quad";
    case PrimitiveType::Line:
      return "Line";
  }
  return "?";
}

Mesh::Mesh() : Mesh("Mesh") {}
Mesh::Mesh(std::string name) : name_(std::move(name)), id_(g_nextMeshId++) {}

// The first call builds all seven shapes, and call_once makes other threads wait until they are
// ready. The result is shared and const; use CreatePrimitive for a mesh to edit.
std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type) {
  static std::once_flag once;
  static std::array<std::shared_ptr<const Mesh>, 7> cache;
  std::call_once(once, [] {
    // The count must match the enum, whose values are used as indices from 0 to 6.
    for (int i = 0; i < 7; ++i) cache[i] = Build(static_cast<PrimitiveType>(i));
  });
  return cache[static_cast<size_t>(type)];
}

std::shared_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) { return Build(type); }

void Mesh::SetVertices(std::vector<glm::vec3> v) {
  vertices_ = std::move(v);
  // Indices that no longer name a vertex are dropped rather than read out of range.
  if (std::any_of(indices_.begin(), indices_.end(),
                  [&](uint32_t i) { return i >= vertices_.size(); })) {
    // One stale index empties the whole list, so set the indices again after shrinking a mesh.
    indices_.clear();
  }
  Changed();
}
void Mesh::SetNormals(std::vector<glm::vec3> n) {
  normals_ = std::move(n);
  Changed();
}
void Mesh::SetUV(std::vector<glm::vec2> uv) {
  uv_ = std::move(uv);
  Changed();
}

bool Mesh::SetIndices(std::vector<uint32_t> indices, MeshTopology topology) {
  size_t per = topology == MeshTopology::Triangles ? 3 : 2;
  // All checks come before the first write, so a refused list leaves the mesh and its version as
  // they were. An empty list is accepted.
  if (indices.size() % per != 0) return false;
  for (uint32_t i : indices) {
    if (i >= vertices_.size()) return false;
  }
  indices_ = std::move(indices);
  topology_ = topology;
  Changed();
  return true;
}

bool Mesh::SetBoneWeights(std::vector<glm::uvec4> indices, std::vector<glm::vec4> weights) {
  if (indices.size() != vertices_.size() || weights.size() != vertices_.size()) return false;
  const auto bones = static_cast<uint32_t>(bindPoses_.size());
  for (const glm::uvec4& i : indices) {
    // All four slots must name a bind pose, even those with zero weight.
    if (i.x >= bones || i.y >= bones || i.z >= bones || i.w >= bones) return false;
  }
  boneIndices_ = std::move(indices);
  boneWeights_ = std::move(weights);
  Changed();
  return true;
}

bool Mesh::SetBindPoses(std::vector<glm::mat4> bindPoses) {
  if (bindPoses.size() > kMaxBones) return false;
  bindPoses_ = std::move(bindPoses);
  const auto bones = static_cast<uint32_t>(bindPoses_.size());
  if (std::any_of(boneIndices_.begin(), boneIndices_.end(), [&](const glm::uvec4& i) {
        return i.x >= bones || i.y >= bones || i.z >= bones || i.w >= bones;
      })) {
    // Going from 20 poses to 10 while some vertex uses bone 12 drops the skinning of the whole
    // mesh.
    boneIndices_.clear();
    boneWeights_.clear();
  }
  Changed();
  return true;
}

// Keeps the name, id and topology.
void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  indices_.clear();
  boneIndices_.clear();
  boneWeights_.clear();
  bindPoses_.clear();
  Changed();
}

void Mesh::RecalculateNormals() {
  std::vector<glm::vec3> n(vertices_.size(), glm::vec3(0.0f));
  if (topology_ == MeshTopology::Triangles) {
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
      glm::vec3 a = vertices_[indices_[i]], b = vertices_[indices_[i + 1]],
                c = vertices_[indices_[i + 2]];
      // Left unnormalized: its length is twice the triangle's area, so larger triangles pull a
      // shared vertex's normal harder.
      glm::vec3 f = glm::cross(b - a, c - a);  // clockwise seen from the front
      for (int k = 0; k < 3; ++k) n[indices_[i + k]] += f;
    }
  }
  for (auto& x : n) {
    float len = glm::length(x);
    // Vertices in no triangle, or whose face normals cancel out, point up; so do those of a line
    // mesh.
    x = len > 0 ? x / len : glm::vec3(0, 1, 0);
  }
  normals_ = std::move(n);
  Changed();
}

// Walks every vertex, so each setter call costs a full pass over the mesh.
void Mesh::Changed() {
  ++version_;
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  glm::vec3 lo = vertices_[0], hi = vertices_[0];
  for (const auto& p : vertices_) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Corners at -1 and 3 on an axis give centre 1 and size 4, the full extent rather than half.
  bounds_.center = (lo + hi) * 0.5f;
  bounds_.size = hi - lo;
}

}  // namespace cr
