#pragma once
// The screen overlays of the GL renderer, drawn over every view of an eye: images (with
// their fill: horizontal, vertical or a clockwise fan from the top) and texts, in order of
// `order`, an image before a text of the same order. Drawn in pixels from the bottom left
// of the game's part of the window, blended, without depth.

#include <vector>

#include "platform/render/gl_gpu_cache.h"
#include "platform/render/gl_objects.h"
#include "platform/render/gl_sprites.h"
#include "platform/render/render_list.h"
#include "platform/render/render_stats.h"

namespace cr::gl {

class OverlayPass {
 public:
  // `spriteProgram` is the sprite program; every argument must outlive the pass.
  OverlayPass(Program& spriteProgram, GpuCache& cache, SpriteStream& sprites);
  OverlayPass(const OverlayPass&) = delete;
  OverlayPass& operator=(const OverlayPass&) = delete;

  // Draws the list's overlays over a game view of width x height pixels.
  void Draw(const RenderList& list, int width, int height, RenderStats& stats);

 private:
  Program& program_;
  GpuCache& cache_;
  SpriteStream& sprites_;
  std::vector<SpriteVertex> scratch_;
};

}  // namespace cr::gl
