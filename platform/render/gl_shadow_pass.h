#pragma once
// The shadow map of the key light: the depth of every lit opaque and skinned mesh as the
// directional light sees it, drawn once a frame before the eyes' views, which then read it.
// The map covers a fixed square of the world (the environment's shadow square), not the
// camera's view, so turning or moving the head never moves it; its projection is also
// snapped to whole texels so a moved square steps the map by texels, without shimmer.
// Needs a current context for its whole life.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/render/gl_frame_batches.h"
#include "platform/render/gl_gpu_cache.h"
#include "platform/render/gl_objects.h"
#include "platform/render/render_list.h"
#include "platform/render/render_stats.h"

namespace cr::gl {

// The light's view and projection over the square around `center` (half side `radius`)
// for a light shining along `direction`, snapped to the texels of a `resolution` map.
glm::mat4 ShadowViewProj(const glm::vec3& center, float radius, const glm::vec3& direction,
                         int resolution);

class ShadowPass {
 public:
  // `depthProgram` draws depth only; both must outlive the pass.
  ShadowPass(Program& depthProgram, GpuCache& cache);
  ShadowPass(const ShadowPass&) = delete;
  ShadowPass& operator=(const ShadowPass&) = delete;

  // Draws the map for the light shining along `direction` (unit length), from the planned
  // `frame` of `list`; the framebuffer and viewport are left unbound and unset afterwards.
  void Draw(const RenderList& list, const FrameBatches& frame, const glm::vec3& direction,
            RenderStats& stats);

  // The map's depth texture (compare mode, linear filter) and the matrix from world to the
  // map's clip space, as of the last Draw.
  GLuint texture() const { return depth_.get(); }
  const glm::mat4& viewProj() const { return viewProj_; }
  // One texel's width in map coordinates (0..1).
  float texel() const { return 1.0f / static_cast<float>(size_); }

 private:
  void Resize(int size);

  Program& program_;
  GpuCache& cache_;
  Texture depth_;
  Framebuffer fbo_;
  int size_ = 0;
  glm::mat4 viewProj_{1.0f};
};

}  // namespace cr::gl
