#pragma once
// The forward renderer of the window: draws a RenderList with OpenGL 3.3 core. Opaque
// meshes that share a mesh and a material are drawn as one instanced call; transparent
// ones follow from far to near; particles, trails and texts are camera-facing quads;
// screen overlays come last. Needs a current context (GlWindow) for its whole life.
// Its parts, a file each: the programs (gl_shaders), the GPU copies of meshes, textures
// and fonts (gl_gpu_cache), the frame's plan of batches and instances (gl_frame_batches),
// one camera's view (gl_view_pass), the screen overlays (gl_overlay_pass), and the streamed
// quads and blend modes that both passes use (gl_sprites, gl_blend).

#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "platform/render/image_file.h"
#include "platform/render/render_list.h"
#include "platform/render/render_stats.h"

namespace cr {

class GlRenderer {
 public:
  // nullptr with the reason when the shaders cannot be built.
  static std::unique_ptr<GlRenderer> Create(std::string* error);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Draws one frame into the default framebuffer of width x height pixels.
  void Render(const RenderList& list, int width, int height);
  // As above, into the part `target` (x, y from the bottom left, width, height) of the
  // framebuffer; the rest is cleared to black.
  void Render(const RenderList& list, int width, int height, glm::ivec4 target);
  const RenderStats& stats() const { return stats_; }

  // The framebuffer as a picture (first row at the top).
  RgbaImage ReadPixels(int width, int height) const;

 private:
  struct Impl;
  explicit GlRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
};

}  // namespace cr
