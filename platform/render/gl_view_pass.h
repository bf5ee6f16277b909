#pragma once
// One camera's view in the GL renderer's forward pass, in this order: the opaque batches
// (one instanced call each), the skinned meshes with their bone palettes, the blended
// meshes from far to near (front faces only), then the camera-facing quads of particles and
// ribbons, and the world texts. Layers outside the camera's culling mask are skipped.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "platform/render/gl_frame_batches.h"
#include "platform/render/gl_gpu_cache.h"
#include "platform/render/gl_shaders.h"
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
  // `viewportPx` (x, y, width, height in pixels; already set and cleared).
  void Draw(const RenderList& list, const CameraItem& cam, const glm::vec3& eyePos,
            const glm::vec4& viewportPx, RenderStats& stats);

 private:
  // Makes `program` the mesh program being drawn with and sets its view and lights.
  void UseMeshProgram(Program& program, const RenderList& list, const glm::mat4& viewProj);
  void BindMaterial(const Material* m);
  void SetLights(const RenderList& list);

  RendererPrograms& programs_;
  GpuCache& cache_;
  const FrameBatches& frame_;
  SpriteStream& sprites_;
  Program* current_ = nullptr;  // the mesh program being drawn with
  std::vector<SpriteVertex> scratch_;
};

}  // namespace cr::gl
