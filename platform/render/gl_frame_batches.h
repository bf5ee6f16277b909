#pragma once
// The GL renderer's plan of one frame, made once and shared by every view: opaque meshes
// grouped into instanced batches, blended and skinned meshes one by one, the world texts'
// glyph quads grouped by font and layer, and every mesh instance's matrix in one instance
// buffer. Needs a current context for its whole life.

#include <cstddef>
#include <glm/mat4x4.hpp>
#include <memory>
#include <vector>

#include "platform/render/gl_objects.h"
#include "platform/render/gl_sprites.h"
#include "platform/render/render_list.h"

namespace cr::gl {

// Opaque instances of one mesh, material, layer and shadow casting; their matrices sit at
// `first` in the instance buffer.
struct Batch {
  const Mesh* mesh;
  const Material* material;
  int layer;
  size_t first, count;
  bool castShadows = true;
};

// A mesh drawn on its own (blended, or skinned with its bone palette).
struct SingleDraw {
  size_t item;      // index in RenderList::meshes
  size_t instance;  // slot in the instance buffer
};

// World texts of one font and layer: `count` vertices from `first` in textVerts().
struct TextRun {
  const Font* font;
  std::shared_ptr<const Font> keep;
  int layer;
  size_t first, count;
};

class FrameBatches {
 public:
  FrameBatches();  // makes the instance buffer
  FrameBatches(const FrameBatches&) = delete;
  FrameBatches& operator=(const FrameBatches&) = delete;

  // Plans the frame of `list` and fills the instance buffer. Meshes without indices are
  // left out.
  void Build(const RenderList& list);
  // Points the bound vertex array's instance attributes at slot `first`.
  void BindInstance(size_t first) const;
  GLuint instanceBuffer() const { return instanceBuffer_.get(); }

  // Opaque batches in first-seen order of mesh, material and layer.
  const std::vector<Batch>& batches() const { return batches_; }
  // Blended meshes in list order.
  const std::vector<SingleDraw>& blended() const { return blended_; }
  // Skinned meshes in list order.
  const std::vector<SingleDraw>& skinned() const { return skinned_; }
  const std::vector<SpriteVertex>& textVerts() const { return textVerts_; }
  const std::vector<TextRun>& textRuns() const { return textRuns_; }

 private:
  Buffer instanceBuffer_;
  size_t instanceCapacity_ = 0;
  std::vector<Batch> batches_;
  std::vector<SingleDraw> blended_;
  std::vector<SingleDraw> skinned_;
  std::vector<glm::mat4> instances_;
  std::vector<SpriteVertex> textVerts_;
  std::vector<TextRun> textRuns_;
};

}  // namespace cr::gl
