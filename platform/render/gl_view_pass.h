#pragma once
// One camera's view in the GL renderer's forward pass, in this order: the sky gradient when
// the camera clears to it, the opaque batches
// (one instanced call each), the skinned meshes with their bone palettes, the blended
// meshes from far to near (front faces only), then the camera-facing quads of particles and
// ribbons, and the world texts. Layers outside the camera's culling mask are skipped. Meshes
// read the frame's shadow map, when one was drawn, and the environment's fog.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "platform/render/gl_frame_batches.h"
#include "platform/render/gl_gpu_cache.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/gl_shadow_pass.h"
#include "platform/render/gl_sprites.h"
#include "platform/render/render_list.h"
#include "platform/render/render_stats.h"

namespace cr::gl {

class ViewPass {
 public:
  // Every argument must outlive the pass.
  ViewPass(RendererPrograms& programs, GpuCache& cache, const FrameBatches& frame,
           SpriteStream& sprites);
  ViewPass(const ViewPass&) = delete;
  ViewPass& operator=(const ViewPass&) = delete;

  // Draws the planned frame of `list` as `cam` sees it from `eyePos` into the viewport
  // `viewportPx` (x, y, width, height in pixels; already set and cleared). `shadow` is the
  // frame's shadow map of the key light, or nullptr for none.
  void Draw(const RenderList& list, const CameraItem& cam, const glm::vec3& eyePos,
            const glm::vec4& viewportPx, const ShadowPass* shadow, RenderStats& stats);

 private:
  // Makes `program` the mesh program being drawn with and sets its view, lights, shadow and
  // fog.
  void UseMeshProgram(Program& program, const RenderList& list, const glm::mat4& viewProj);
  void BindMaterial(const Material* m);
  void SetLights(const RenderList& list);
  void SetShadowAndFog(const RenderList& list, const glm::vec3& eyePos, const ShadowPass* shadow);
  void DrawSky(const RenderList& list, const glm::mat4& viewProj, RenderStats& stats);

  RendererPrograms& programs_;
  GpuCache& cache_;
  const FrameBatches& frame_;
  SpriteStream& sprites_;
  Program* current_ = nullptr;  // the mesh program being drawn with
  VertexArray skyVao_;          // no attributes: the sky's triangle comes from the vertex index
  glm::vec3 eye_{0, 0, 0};      // the eye of the view being drawn
  const ShadowPass* shadow_ = nullptr;  // its shadow map, if any
  std::vector<SpriteVertex> scratch_;
};

}  // namespace cr::gl
