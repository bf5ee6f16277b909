#pragma once
// Low-poly models made in code: boxes, balls and tubes put together into one mesh, each
// part coloured by a cell of a small palette texture (so a whole model is one mesh, one
// material and one draw, and the material's colour still tints all of it).

#include <memory>
#include <vector>

#include "platform/engine/math.h"
#include "platform/render/color.h"

namespace cr {
class Mesh;
class Texture2D;
}  // namespace cr

namespace scenes {

class MeshBuilder {
 public:
  // `palette`: the colours the parts may use, by index.
  explicit MeshBuilder(std::vector<cr::Color> palette);

  // A box of edge lengths `size` around `center`, turned by `euler` degrees.
  void Box(cr::Vec3 center, cr::Vec3 size, int colour, cr::Vec3 euler = cr::Vec3(0));
  // An ellipsoid with the given half-axes, turned by `euler` degrees.
  void Ball(cr::Vec3 center, cr::Vec3 radii, int colour, cr::Vec3 euler = cr::Vec3(0));
  // A round tube from `from` to `to`, closed at both ends; `radiusTo` < 0: as wide as at
  // `from` (a cone otherwise).
  void Tube(cr::Vec3 from, cr::Vec3 to, float radius, int colour, float radiusTo = -1);

  // The mesh of every part added so far (normals per face for boxes, smooth for the rest).
  std::shared_ptr<cr::Mesh> Build(const char* name) const;
  // The palette as a texture of one pixel per colour, sampled without blending.
  std::shared_ptr<cr::Texture2D> Palette() const;

  size_t vertexCount() const { return vertices_.size(); }

 private:
  void Triangle(uint32_t a, uint32_t b, uint32_t c);
  uint32_t Vertex(cr::Vec3 position, cr::Vec3 normal, int colour);
  glm::vec2 Cell(int colour) const;

  std::vector<cr::Color> palette_;
  std::vector<cr::Vec3> vertices_;
  std::vector<cr::Vec3> normals_;
  std::vector<glm::vec2> uv_;
  std::vector<uint32_t> indices_;
};

}  // namespace scenes
