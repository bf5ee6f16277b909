/*
 * Computes the bone matrices that pose a skinned mesh, and bounds for the posed result. Skins()
 * decides whether the bones can be used at all, and the other methods rely on it: ComputePalette
 * leaves its output empty and PoseBounds falls back to the mesh's own box. The boxes per bone are
 * cached, so the vertices are read again only when the mesh changes.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/node.h"
#include "platform/render/renderers.h"

namespace cr {
namespace {

Bounds FromMinMax(glm::vec3 lo, glm::vec3 hi) { return {(lo + hi) * 0.5f, hi - lo}; }

// Grows [lo, hi] by the box b carried by the matrix m.
void Carry(const glm::mat4& m, const Bounds& b, glm::vec3& lo, glm::vec3& hi) {
  const glm::vec3 a = b.min(), z = b.max();
  // The three bits of k pick the low or high side on x, y and z: k = 5 takes high x, low y, high
  // z. All eight corners are needed because a rotation can make any of them the outermost.
  for (int k = 0; k < 8; ++k) {
    const glm::vec3 corner((k & 1) ? z.x : a.x, (k & 2) ? z.y : a.y, (k & 4) ? z.z : a.z);
    const glm::vec3 p(m * glm::vec4(corner, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
}

}  // namespace

bool SkinnedMeshRenderer::Skins() const {
  const auto& m = mesh();
  // Spare bones are allowed, but fewer bones than bind poses would leave matrices without a
  // source. Empty bone handles still count here.
  return m && m->skinned() && bones.size() >= m->bindPoses().size();
}

void SkinnedMeshRenderer::ComputePalette(std::vector<glm::mat4>& out) const {
  out.clear();
  if (!Skins()) return;
  const auto& poses = mesh()->bindPoses();
  const glm::mat4 unskinned = transform().localToWorldMatrix();
  out.resize(poses.size());
  for (size_t i = 0; i < poses.size(); ++i) {
    const Node* bone = bones[i].Get();
    // A missing bone gets the renderer's own matrix, so its vertices stay with the node.
    out[i] = bone != nullptr ? bone->transform().localToWorldMatrix() * poses[i] : unskinned;
  }
}

Bounds SkinnedMeshRenderer::PoseBounds() const {
  std::vector<glm::mat4> palette;
  ComputePalette(palette);
  return PoseBounds(palette);
}

Bounds SkinnedMeshRenderer::PoseBounds(const std::vector<glm::mat4>& palette) const {
  const auto& m = mesh();
  if (!m) return {};
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Starting inside out lets the first point set both ends.
  glm::vec3 lo(kInf), hi(-kInf);
  if (!Skins() || palette.size() != m->bindPoses().size()) {
    Carry(transform().localToWorldMatrix(), m->bounds(), lo, hi);
    return FromMinMax(lo, hi);
  }
  // The mesh's id and version together tell whether the cached boxes still belong to its current
  // vertices.
  if (boxesFor_ != m->id() || boxesVersion_ != m->version() ||
      boneBoxes_.size() != m->bindPoses().size()) {
    const auto& poses = m->bindPoses();
    std::vector<glm::vec3> bmin(poses.size(), glm::vec3(kInf)),
        bmax(poses.size(), glm::vec3(-kInf));
    const auto& v = m->vertices();
    for (size_t i = 0; i < v.size(); ++i) {
      const glm::uvec4 idx = m->boneIndices()[i];
      const glm::vec4 w = m->boneWeights()[i];
      for (int k = 0; k < 4; ++k) {
        if (w[k] <= 0) continue;
        const glm::vec3 p(poses[idx[k]] * glm::vec4(v[i], 1.0f));
        bmin[idx[k]] = glm::min(bmin[idx[k]], p);
        bmax[idx[k]] = glm::max(bmax[idx[k]], p);
      }
    }
    boneBoxes_.assign(poses.size(), Bounds{});
    for (size_t b = 0; b < poses.size(); ++b) {
      boneBoxes_[b] =
          bmin[b].x <= bmax[b].x ? FromMinMax(bmin[b], bmax[b]) : Bounds{glm::vec3(kInf), {}};
    }
    boxesFor_ = m->id();
    boxesVersion_ = m->version();
  }
  for (size_t b = 0; b < boneBoxes_.size(); ++b) {
    if (!std::isfinite(boneBoxes_[b].center.x)) continue;  // a bone that moves no vertex
    Carry(palette[b], boneBoxes_[b], lo, hi);
  }
  // Still inside out means that no bone had a box to add.
  if (lo.x > hi.x) return {};
  return FromMinMax(lo, hi);
}

}  // namespace cr
