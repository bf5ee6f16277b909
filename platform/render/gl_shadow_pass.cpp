/*
 * Renders the scene's depth from the key light into a square texture that the mesh shader later
 * compares against. Draw first makes the texture fit the wanted size, then sets the light's
 * matrix, then draws the casters from the same batches and instance data as the views. The
 * texture, matrix and texel size must be read after Draw, as they describe its last map.
 */
#include "platform/render/gl_shadow_pass.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace cr::gl {
namespace {

constexpr int kMinSize = 256;
constexpr int kMaxSize = 4096;

// An item without a material casts like a lit opaque one; unlit and blended materials cast
// nothing.
bool CastsShadow(const Material* m) {
  return !m || (m->shading == Shading::Lit && m->renderMode == RenderMode::Opaque);
}

}  // namespace

glm::mat4 ShadowViewProj(const glm::vec3& center, float radius, const glm::vec3& direction,
                         int resolution) {
  const float r = std::max(radius, 0.01f);
  // lookAt breaks down when the up vector runs along the view, so a nearly vertical light uses z
  // as up.
  const glm::vec3 up = std::abs(direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // The square's corners reach sqrt(2) r from the centre: the depth range covers them and
  // anything up to 2 r above the table that may cast onto it.
  const float depth = r * 4.0f;
  // The light's eye stands half the depth range back, which puts the centre in the middle of it:
  // with r = 3 the range is 12 and the eye is 6 away.
  const glm::mat4 view = glm::lookAt(center - direction * depth * 0.5f, center, up);
  glm::mat4 proj = glm::ortho(-r, r, -r, r, 0.0f, depth);
  glm::mat4 vp = proj * view;
  // Whole texels: the world origin lands on a texel corner, whatever the centre.
  const float half = static_cast<float>(std::max(resolution, 1)) * 0.5f;
  glm::vec4 origin = vp * glm::vec4(0, 0, 0, 1);
  // Clip space runs from -1 to 1 over the map, so half the resolution turns it into texels. With
  // 1024 texels, an origin at x = 0.3 lies at 153.6, rounds to 154 and is moved by 0.4 / 512. The
  // projection is orthographic, so w is 1 and no division is needed.
  glm::vec2 texels = glm::vec2(origin) * half;
  glm::vec2 shift = (glm::round(texels) - texels) / half;
  proj[3][0] += shift.x;
  proj[3][1] += shift.y;
  return proj * view;
}

ShadowPass::ShadowPass(Program& depthProgram, GpuCache& cache)
    : program_(depthProgram), cache_(cache) {}

void ShadowPass::Resize(int size) {
  size = std::clamp(size, kMinSize, kMaxSize);
  // Nothing is remade while the clamped size stays the same, so calling this every frame is cheap.
  if (size == size_ && depth_) return;
  depth_ = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, depth_.get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Makes texture reads return the result of a depth comparison, as sampler2DShadow requires; with
  // the linear filter, neighbouring results are blended.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  fbo_ = MakeFramebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_.get());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_.get(), 0);
  // There is no colour attachment, so drawing and reading colour are turned off to keep the
  // framebuffer complete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  size_ = size;
}

void ShadowPass::Draw(const RenderList& list, const FrameBatches& frame, const glm::vec3& direction,
                      RenderStats& stats) {
  const RenderEnvironment& env = list.environment;
  Resize(env.shadowResolution);
  // Uses the clamped size_, not the requested resolution, so the snapping matches the real texels.
  viewProj_ = ShadowViewProj(env.shadowCenter, env.shadowRadius, direction, size_);

  glBindFramebuffer(GL_FRAMEBUFFER, fbo_.get());
  // The renderer's scissor is set for the window and would cut off part of the map.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, size_, size_);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Pushed back a little by slope, so lit faces do not shadow themselves.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);

  program_.Use();
  glUniformMatrix4fv(program_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj_));
  glUniform1i(program_.Uniform("uSkinned"), 0);
  for (const Batch& b : frame.batches()) {
    // Camera culling masks play no part here, because one map serves every camera: a mesh hidden
    // from a camera can still cast a shadow in its view.
    if (!b.castShadows || !CastsShadow(b.material)) continue;
    const GpuMesh* g = cache_.Find(b.mesh->id());
    if (!g) continue;
    glBindVertexArray(g->vao.get());
    frame.BindInstance(b.first);
    glDrawElementsInstanced(g->mode, g->count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.count));
    ++stats.drawCalls;
    ++stats.shadowDraws;
  }
  for (const SingleDraw& k : frame.skinned()) {
    const MeshItem& m = list.meshes[k.item];
    if (!m.castShadows || !CastsShadow(m.material.get())) continue;
    const GpuMesh* g = cache_.Find(m.mesh->id());
    if (!g) continue;
    const size_t bones = std::min(m.palette->size(), Mesh::kMaxBones);
    glUniform1i(program_.Uniform("uSkinned"), 1);
    // Reads from the palette's first matrix, so a skinned entry must have at least one bone.
    glUniformMatrix4fv(program_.Uniform("uPalette"), static_cast<GLsizei>(bones), GL_FALSE,
                       glm::value_ptr(m.palette->front()));
    glBindVertexArray(g->vao.get());
    frame.BindInstance(k.instance);
    glDrawElementsInstanced(g->mode, g->count, GL_UNSIGNED_INT, nullptr, 1);
    glUniform1i(program_.Uniform("uSkinned"), 0);
    ++stats.drawCalls;
    ++stats.shadowDraws;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace cr::gl
