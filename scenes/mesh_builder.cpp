/*
 * Collects boxes, balls and tubes in shared vertex, normal, texture coordinate and index arrays,
 * then hands them out as one mesh. Each part appends its own vertices and indexes them from where
 * the arrays ended before it, so parts can be added in any order and share no vertices. Colour
 * travels as a texture coordinate, which is right only with the texture that Palette makes from
 * the same builder.
 */
#include "scenes/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace scenes {

using cr::Vec3;

namespace {

// These set the cost of each part: a ball has 7 * 11 = 77 vertices and 100 triangles, a tube 18
// for the wall plus 9 per cap, 36 in all, and 32 triangles.
constexpr int kBallRings = 6;
constexpr int kBallSegments = 10;
constexpr int kTubeSides = 8;

cr::Quat Turn(Vec3 euler) { return cr::Euler(euler.x, euler.y, euler.z); }

// Any unit vector at right angles to `axis`.
Vec3 Across(Vec3 axis) {
  // The helper axis must not run along `axis`: their cross product would be zero and could not be
  // normalized. An upright axis therefore takes X instead of Y.
  const Vec3 other = std::abs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  return glm::normalize(glm::cross(axis, other));
}

}  // namespace

MeshBuilder::MeshBuilder(std::vector<cr::Color> palette) : palette_(std::move(palette)) {
  // Keeps at least one colour, since Cell divides by the palette's size and clamps to size - 1.
  if (palette_.empty()) palette_.push_back(cr::Color::white());
}

// Aims at the middle of the colour's pixel: index 2 of 4 colours gives (2 + 0.5) / 4 = 0.625. An
// index out of range takes the nearest end of the palette.
glm::vec2 MeshBuilder::Cell(int colour) const {
  const int n = static_cast<int>(palette_.size());
  const int i = std::clamp(colour, 0, n - 1);
  return {(static_cast<float>(i) + 0.5f) / static_cast<float>(n), 0.5f};
}

// The only place that grows the three vertex arrays, which keeps them equally long; the returned
// index is valid for all of them.
uint32_t MeshBuilder::Vertex(Vec3 position, Vec3 normal, int colour) {
  vertices_.push_back(position);
  normals_.push_back(normal);
  uv_.push_back(Cell(colour));
  return static_cast<uint32_t>(vertices_.size() - 1);
}

void MeshBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c) {
  indices_.insert(indices_.end(), {a, b, c});
}

// Corners are not shared between faces, because each face needs its own flat normal: 6 * 4 = 24
// vertices.
void MeshBuilder::Box(Vec3 center, Vec3 size, int colour, Vec3 euler) {
  const cr::Quat turn = Turn(euler);
  const Vec3 half = size * 0.5f;
  // Each face: its outward axis and two axes along it, wound clockwise seen from outside
  // (the scene is left-handed).
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a) {
    for (float sign : {1.0f, -1.0f}) {
      const Vec3 n = axes[a] * sign;
      // The sign flips n and u but not v. Two flips keep the handedness of the three axes, so the
      // same corner order winds both opposite faces outward.
      const Vec3 u = axes[(a + 1) % 3] * sign;
      const Vec3 v = axes[(a + 2) % 3];
      const Vec3 world = turn * n;
      uint32_t corner[4];
      const float us[4] = {-1, -1, 1, 1}, vs[4] = {-1, 1, 1, -1};
      for (int k = 0; k < 4; ++k) {
        // Before scaling, each component is 1 or -1; the +X face's first corner is (1, -1, -1) *
        // half. The turn comes after the scaling, so the edges stay at right angles.
        const Vec3 local = (n + u * us[k] + v * vs[k]) * half;
        corner[k] = Vertex(center + turn * local, world, colour);
      }
      Triangle(corner[0], corner[2], corner[1]);
      Triangle(corner[0], corner[3], corner[2]);
    }
  }
}

// All half-axes must be nonzero, as the normal divides by them. For a point unit * radii, dividing
// by the squared half-axes leaves unit / radii.
void MeshBuilder::Ball(Vec3 center, Vec3 radii, int colour, Vec3 euler) {
  const cr::Quat turn = Turn(euler);
  const auto first = static_cast<uint32_t>(vertices_.size());
  constexpr float kPi = std::numbers::pi_v<float>;
  for (int ring = 0; ring <= kBallRings; ++ring) {
    const float polar = kPi * static_cast<float>(ring) / kBallRings;
    // The last vertex of a ring repeats the position of the first, so the indices below can use
    // seg + 1 without wrapping round.
    for (int seg = 0; seg <= kBallSegments; ++seg) {
      const float around = 2 * kPi * static_cast<float>(seg) / kBallSegments;
      const Vec3 unit(std::sin(polar) * std::cos(around), std::cos(polar),
                      std::sin(polar) * std::sin(around));
      // The normal of an ellipsoid divides by the squared half-axes.
      const Vec3 normal = glm::normalize(unit / radii);
      Vertex(center + turn * (unit * radii), turn * normal, colour);
    }
  }
  constexpr uint32_t kRow = kBallSegments + 1;
  for (uint32_t ring = 0; ring < kBallRings; ++ring) {
    for (uint32_t seg = 0; seg < kBallSegments; ++seg) {
      // a and b are neighbours on one ring, c and d lie under them on the next. With `first` = 0,
      // ring 1 and seg 2 give 13, 14, 24 and 25.
      const uint32_t a = first + ring * kRow + seg, b = a + 1, c = a + kRow, d = c + 1;
      // The rings at the poles shrink to a point: one triangle per segment there.
      if (ring != 0) Triangle(a, b, d);
      if (ring != kBallRings - 1) Triangle(a, d, c);
    }
  }
}

void MeshBuilder::Tube(Vec3 from, Vec3 to, float radius, int colour, float radiusTo) {
  const float length = glm::length(to - from);
  // Equal ends give no direction to divide out, so such a tube adds nothing.
  if (length <= 0) return;
  if (radiusTo < 0) radiusTo = radius;
  const Vec3 axis = (to - from) / length;
  const Vec3 side = Across(axis);
  const Vec3 up = glm::cross(axis, side);
  constexpr float kPi = std::numbers::pi_v<float>;
  // Tilts the wall's normals toward the narrower end: going from 0.2 to 0.1 over a length of 0.5
  // gives a slope of 0.2 along the axis. Equal radii give 0, normals straight outward.
  const float slope = (radius - radiusTo) / length;
  const auto first = static_cast<uint32_t>(vertices_.size());
  for (int s = 0; s <= kTubeSides; ++s) {
    const float a = 2 * kPi * static_cast<float>(s) / kTubeSides;
    const Vec3 out = side * std::cos(a) + up * std::sin(a);
    const Vec3 normal = glm::normalize(out + axis * slope);
    Vertex(from + out * radius, normal, colour);
    Vertex(to + out * radiusTo, normal, colour);
  }
  for (uint32_t s = 0; s < kTubeSides; ++s) {
    // The wall's vertices alternate between the ends: a and c lie at `from`, b and d at `to`.
    const uint32_t a = first + 2 * s, b = a + 1, c = a + 2, d = a + 3;
    Triangle(a, d, b);
    Triangle(a, c, d);
  }
  // The two caps, as fans around their centres.
  for (int end = 0; end < 2; ++end) {
    const Vec3 at = end ? to : from;
    const float r = end ? radiusTo : radius;
    const Vec3 normal = end ? axis : -axis;
    // The caps repeat the rim's positions because their normals point along the axis, not outward
    // like the wall's.
    const uint32_t centre = Vertex(at, normal, colour);
    const auto rim = static_cast<uint32_t>(vertices_.size());
    for (int s = 0; s < kTubeSides; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / kTubeSides;
      Vertex(at + (side * std::cos(a) + up * std::sin(a)) * r, normal, colour);
    }
    for (uint32_t s = 0; s < kTubeSides; ++s) {
      // A cap's rim has no repeated closing vertex, unlike the wall, so the last segment wraps
      // back to the first.
      const uint32_t p = rim + s, q = rim + (s + 1) % kTubeSides;
      if (end) {
        // The caps face opposite ways, so their fans run in opposite directions.
        Triangle(centre, p, q);
      } else {
        Triangle(centre, q, p);
      }
    }
  }
}

// Leaves the collected parts as they are, so more can be added and another mesh built later.
std::shared_ptr<cr::Mesh> MeshBuilder::Build(const char* name) const {
  auto mesh = std::make_shared<cr::Mesh>(name);
  mesh->SetVertices(vertices_);
  mesh->SetNormals(normals_);
  mesh->SetUV(uv_);
  mesh->SetIndices(indices_);
  return mesh;
}

std::shared_ptr<cr::Texture2D> MeshBuilder::Palette() const {
  auto texture = std::make_shared<cr::Texture2D>(static_cast<int>(palette_.size()), 1);
  for (size_t i = 0; i < palette_.size(); ++i) {
    texture->SetPixel(static_cast<int>(i), 0, palette_[i]);
  }
  // Point filtering and clamping keep neighbouring colours from mixing, so each part shows exactly
  // its own cell.
  texture->filterMode = cr::FilterMode::Point;
  texture->wrapMode = cr::WrapMode::Clamp;
  texture->SetName("Palette");
  texture->Apply();
  return texture;
}

}  // namespace scenes
