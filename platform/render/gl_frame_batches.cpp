/*
 * Sorts a render list into opaque batches, blended and skinned single draws, and runs of ready
 * text vertices. Build empties the last plan, gives every kept mesh a matrix slot, and uploads the
 * matrices in one go. BindInstance then points a draw at its first slot. Batches hold raw
 * pointers, so meshes and materials must stay alive while the plan is in use.
 */
#include "platform/render/gl_frame_batches.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>

namespace cr::gl {

FrameBatches::FrameBatches() : instanceBuffer_(MakeBuffer()) {}

void FrameBatches::Build(const RenderList& list) {
  batches_.clear();
  blended_.clear();
  skinned_.clear();
  instances_.clear();
  textVerts_.clear();
  textRuns_.clear();

  // Opaque items grouped by mesh, material and layer (stable: first-seen order).
  std::vector<size_t> opaque;
  opaque.reserve(list.meshes.size());
  for (size_t i = 0; i < list.meshes.size(); ++i) {
    const MeshItem& m = list.meshes[i];
    if (!m.mesh || m.mesh->indices().empty()) continue;
    // The palette is tested before the render mode, so a skinned mesh with a transparent material
    // lands in skinned_, not blended_. Slot 0 is a placeholder until the opaque matrices are
    // placed.
    if (m.palette && !m.palette->empty()) {
      skinned_.push_back({i, 0});
    } else if (m.material && m.material->renderMode != RenderMode::Opaque) {
      blended_.push_back({i, 0});
    } else {
      opaque.push_back(i);
    }
  }
  // Brings equal keys next to each other, which the loop below needs because it compares only with
  // the last batch. A missing material sorts as id 0.
  std::stable_sort(opaque.begin(), opaque.end(), [&](size_t a, size_t b) {
    const MeshItem& x = list.meshes[a];
    const MeshItem& y = list.meshes[b];
    auto kx =
        std::make_tuple(x.mesh->id(), x.material ? x.material->id() : 0, x.layer, x.castShadows);
    auto ky =
        std::make_tuple(y.mesh->id(), y.material ? y.material->id() : 0, y.layer, y.castShadows);
    return kx < ky;
  });
  for (size_t i : opaque) {
    const MeshItem& m = list.meshes[i];
    if (batches_.empty() || batches_.back().mesh != m.mesh.get() ||
        batches_.back().material != m.material.get() || batches_.back().layer != m.layer ||
        batches_.back().castShadows != m.castShadows) {
      // The batch starts at the slot about to be filled. Sorted meshes A, A, B give A first 0,
      // count 2, and B first 2, count 1.
      batches_.push_back(
          {m.mesh.get(), m.material.get(), m.layer, instances_.size(), 0, m.castShadows});
    }
    instances_.push_back(m.world);
    ++batches_.back().count;
  }
  for (auto& b : blended_) {
    b.instance = instances_.size();
    instances_.push_back(list.meshes[b.item].world);
  }
  for (auto& k : skinned_) {
    k.instance = instances_.size();
    instances_.push_back(list.meshes[k.item].world);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.get());
  // Room for at least one matrix, so the buffer never has size zero.
  size_t bytes = std::max<size_t>(instances_.size(), 1) * sizeof(glm::mat4);
  if (bytes > instanceCapacity_) {
    // Doubling leaves room to grow: 10 matrices need 640 bytes and reserve 1280, enough for 20.
    instanceCapacity_ = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr,
                 GL_STREAM_DRAW);
  } else {
    // Passing no data gives the buffer fresh storage, so the upload need not wait for draws still
    // reading the old matrices.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr,
                 GL_STREAM_DRAW);
  }
  if (!instances_.empty()) {
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(instances_.size() * sizeof(glm::mat4)),
                    instances_.data());
  }

  // World texts: their quads do not depend on the camera, so they are built once.
  std::vector<size_t> order(list.texts.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::make_pair(list.texts[a].font.get(), list.texts[a].layer) <
           std::make_pair(list.texts[b].font.get(), list.texts[b].layer);
  });
  for (size_t i : order) {
    const TextItem& t = list.texts[i];
    if (!t.font || t.layout.quads.empty()) continue;
    if (textRuns_.empty() || textRuns_.back().font != t.font.get() ||
        textRuns_.back().layer != t.layer) {
      // The shared pointer keeps the font alive until the next Build clears the runs.
      textRuns_.push_back({t.font.get(), t.font, t.layer, textVerts_.size(), 0});
    }
    glm::vec4 c = t.color.vec();
    for (const GlyphQuad& q : t.layout.quads) {
      glm::vec3 p[4] = {glm::vec3(t.world * glm::vec4(q.min.x, q.min.y, 0, 1)),
                        glm::vec3(t.world * glm::vec4(q.max.x, q.min.y, 0, 1)),
                        glm::vec3(t.world * glm::vec4(q.max.x, q.max.y, 0, 1)),
                        glm::vec3(t.world * glm::vec4(q.min.x, q.max.y, 0, 1))};
      // Atlas v runs down while text y runs up, so the lower corners take uvMax.y.
      glm::vec2 uv[4] = {{q.uvMin.x, q.uvMax.y},
                         {q.uvMax.x, q.uvMax.y},
                         {q.uvMax.x, q.uvMin.y},
                         {q.uvMin.x, q.uvMin.y}};
      AppendQuad(textVerts_, p, uv, c);
    }
    textRuns_.back().count = textVerts_.size() - textRuns_.back().first;
  }
}

// The mesh's vertex array must be bound first. Attributes 3 to 6 take one matrix column each: slot
// 2, column 1 starts at byte 2 * 64 + 16 = 144.
void FrameBatches::BindInstance(size_t first) const {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.get());
  for (GLuint a = 0; a < 4; ++a) {
    glVertexAttribPointer(
        3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
        reinterpret_cast<void*>(first * sizeof(glm::mat4) + a * sizeof(glm::vec4)));
  }
}

}  // namespace cr::gl
