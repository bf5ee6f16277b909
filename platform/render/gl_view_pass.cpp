/*
 * Draws the world as one camera sees it: sky, opaque batches, skinned meshes, blended meshes, then
 * billboards, ribbons and texts. Solid things go first so that their depth hides what is blended
 * behind them. Draw stores the eye position and shadow map before it picks a mesh program, because
 * UseMeshProgram sends them, with the lights, to whichever program becomes current. Meshes must
 * already be in the cache, and meshes that are not found there are skipped.
 */
#include "platform/render/gl_view_pass.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <utility>

#include "platform/render/camera_math.h"
#include "platform/render/gl_blend.h"

namespace cr::gl {
namespace {

// Stands in when the scene has no lights, or when the key light's direction has almost no length.
const glm::vec3 kLightDir = glm::normalize(glm::vec3(0.35f, -0.8f, 0.45f));
constexpr float kDefaultKey = 0.65f;

}  // namespace

// The sky takes no vertex attributes, but a core profile still wants a vertex array bound to draw,
// hence the empty skyVao_.
ViewPass::ViewPass(RendererPrograms& programs, GpuCache& cache, const FrameBatches& frame,
                   SpriteStream& sprites)
    : programs_(programs),
      cache_(cache),
      frame_(frame),
      sprites_(sprites),
      skyVao_(MakeVertexArray()) {}

void ViewPass::Draw(const RenderList& list, const CameraItem& cam, const glm::vec3& eyePos,
                    const glm::vec4& vp, const ShadowPass* shadow, RenderStats& stats) {
  // A mask of 5 (binary 101) shows layers 0 and 2. Layers outside 0 to 31 have no bit in the mask
  // and are shown to every camera; testing the range first also avoids an invalid shift.
  auto visible = [&](int layer) {
    return layer < 0 || layer > 31 || (cam.cullingMask >> layer) & 1u;
  };
  glm::mat4 view = ViewMatrix(eyePos, cam.pose.rotation);
  glm::mat4 proj = ProjectionMatrix(cam.pose.fieldOfView, vp.z / std::max(vp.w, 1.0f),
                                    cam.pose.nearClip, cam.pose.farClip);
  glm::mat4 viewProj = proj * view;
  ++stats.cameras;
  // The sky covers the whole view, so a camera that draws over an earlier picture must not have
  // one.
  if (cam.sky && cam.clear) DrawSky(list, viewProj, stats);

  // DrawSky leaves the depth test off, so it is switched on after it.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  eye_ = eyePos;
  shadow_ = shadow;
  UseMeshProgram(programs_.mesh, list, viewProj);

  // 1. Opaque batches, one instanced call each.
  SetBlend(RenderMode::Opaque);
  for (const Batch& b : frame_.batches()) {
    if (!visible(b.layer)) continue;
    const GpuMesh* g = cache_.Find(b.mesh->id());
    if (!g) continue;
    BindMaterial(b.material);
    glBindVertexArray(g->vao.get());
    frame_.BindInstance(b.first);
    glDrawElementsInstanced(g->mode, g->count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.count));
    ++stats.drawCalls;
    ++stats.batches;
    stats.instances += static_cast<int>(b.count);
  }

  // Skinned meshes, each with its bone palette, through the skinned program.
  Program* skinning = nullptr;
  for (const SingleDraw& k : frame_.skinned()) {
    const MeshItem& m = list.meshes[k.item];
    if (!visible(m.layer)) continue;
    const GpuMesh* g = cache_.Find(m.mesh->id());
    if (!g) continue;
    // The skinned program is fetched at the first visible skinned mesh, so a scene without any
    // does not build it.
    if (!skinning) {
      skinning = programs_.Skinned();
      // Without the program no skinned mesh can be drawn. skinning stays null and the plain mesh
      // program is still current.
      if (!skinning) break;
      // Uniforms belong to a program, so the matrix, lights, shadow and fog have to be set again
      // after the switch.
      UseMeshProgram(*skinning, list, viewProj);
    }
    // The shader's palette has a fixed size; matrices past the limit are not sent.
    const size_t bones = std::min(m.palette->size(), Mesh::kMaxBones);
    // Blended skinned meshes are drawn here in the frame's order, not sorted by distance with the
    // blended meshes below.
    SetBlend(m.material ? m.material->renderMode : RenderMode::Opaque);
    BindMaterial(m.material.get());
    glUniformMatrix4fv(skinning->Uniform("uPalette"), static_cast<GLsizei>(bones), GL_FALSE,
                       glm::value_ptr(m.palette->front()));
    glBindVertexArray(g->vao.get());
    frame_.BindInstance(k.instance);
    glDrawElementsInstanced(g->mode, g->count, GL_UNSIGNED_INT, nullptr, 1);
    ++stats.drawCalls;
    ++stats.instances;
  }
  // The blended meshes are not skinned and need the plain program, whose per-material uniforms go
  // through current_.
  if (skinning) UseMeshProgram(programs_.mesh, list, viewProj);
  SetBlend(RenderMode::Opaque);

  // 2. Blended meshes from far to near.
  std::vector<std::pair<float, const SingleDraw*>> sorted;
  for (const SingleDraw& b : frame_.blended()) {
    if (!visible(list.meshes[b.item].layer)) continue;
    glm::vec3 p(list.meshes[b.item].world[3]);
    // The squared distance from the eye to the mesh's origin gives the same order as the distance,
    // without a square root. The origin stands for the whole mesh, so large or crossing meshes can
    // still blend in the wrong order.
    sorted.push_back({glm::dot(p - eyePos, p - eyePos), &b});
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // Blended shapes show their front faces only, so a closed shape is not blended twice.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  for (const auto& [dist, b] : sorted) {
    const MeshItem& m = list.meshes[b->item];
    const GpuMesh* g = cache_.Find(m.mesh->id());
    if (!g) continue;
    // Entries of blended() must have a material; unlike the skinned loop, this one does not check.
    SetBlend(m.material->renderMode);
    BindMaterial(m.material.get());
    glBindVertexArray(g->vao.get());
    frame_.BindInstance(b->instance);
    glDrawElementsInstanced(g->mode, g->count, GL_UNSIGNED_INT, nullptr, 1);
    ++stats.drawCalls;
    ++stats.instances;
  }
  glDisable(GL_CULL_FACE);

  // 3. Camera-facing quads: particles and ribbons, then texts; blended, no depth writes.
  programs_.sprite.Use();
  glUniformMatrix4fv(programs_.sprite.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(programs_.sprite.Uniform("uTex"), 0);
  // Taken from the camera's rotation, not from the direction to each quad, so all billboards lie
  // parallel to the view plane.
  glm::vec3 right = cam.pose.rotation * glm::vec3(1, 0, 0);
  glm::vec3 up = cam.pose.rotation * glm::vec3(0, 1, 0);
  const glm::vec2 fullUV[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const BillboardBatch& bb : list.billboards) {
    if (!visible(bb.layer) || bb.items.empty()) continue;
    scratch_.clear();
    for (const BillboardItem& it : bb.items) {
      float h = it.size * 0.5f;
      float ang = glm::radians(it.rotation);
      // Turns the quad's axes in the view plane. At 90 degrees r becomes up and u becomes minus
      // right, a quarter turn anticlockwise on the screen.
      glm::vec3 r = (right * std::cos(ang) + up * std::sin(ang)) * h;
      glm::vec3 u = (up * std::cos(ang) - right * std::sin(ang)) * h;
      glm::vec3 p[4] = {it.center - r - u, it.center + r - u, it.center + r + u, it.center - r + u};
      AppendQuad(scratch_, p, fullUV,
                 it.color.vec() * (bb.material ? bb.material->color().vec() : glm::vec4(1)));
    }
    // An opaque material is drawn as transparent, so that the soft edges of its texture still
    // blend; with no material the quads add light.
    SetBlend(bb.material ? (bb.material->renderMode == RenderMode::Opaque ? RenderMode::Transparent
                                                                          : bb.material->renderMode)
                         : RenderMode::Additive);
    sprites_.Draw(scratch_, 0, scratch_.size(),
                  cache_.TextureFor(bb.material ? bb.material->mainTexture() : nullptr), false,
                  stats);
  }
  for (const RibbonItem& rb : list.ribbons) {
    // A ribbon needs two points to have a segment.
    if (!visible(rb.layer) || rb.points.size() < 2) continue;
    scratch_.clear();
    glm::vec4 tint = rb.material ? rb.material->color().vec() : glm::vec4(1);
    for (size_t i = 0; i + 1 < rb.points.size(); ++i) {
      glm::vec3 a = rb.points[i], b = rb.points[i + 1];
      glm::vec3 dir = b - a;
      // Points that coincide give no direction, and normalising a zero vector would give invalid
      // numbers.
      if (glm::dot(dir, dir) < 1e-12f) continue;
      glm::vec3 toEye = glm::normalize(eyePos - (a + b) * 0.5f);
      // At right angles to both the segment and the line to the eye, so the strip shows its full
      // width.
      glm::vec3 side = glm::cross(glm::normalize(dir), toEye);
      // A segment that points straight at the eye has no such side; the camera's right is used
      // instead.
      if (glm::dot(side, side) < 1e-12f) side = right;
      side = glm::normalize(side);
      // widths and colors may be shorter than points: a missing width counts as 0.1 and a missing
      // colour as white. Half the width goes to each side.
      float wa = (i < rb.widths.size() ? rb.widths[i] : 0.1f) * 0.5f;
      float wb = (i + 1 < rb.widths.size() ? rb.widths[i + 1] : 0.1f) * 0.5f;
      glm::vec4 ca = (i < rb.colors.size() ? rb.colors[i].vec() : glm::vec4(1)) * tint;
      glm::vec4 cb = (i + 1 < rb.colors.size() ? rb.colors[i + 1].vec() : glm::vec4(1)) * tint;
      // The texture runs once along the whole ribbon by point index, not by length: with 5 points,
      // segment 1 covers 0.25 to 0.5. Skipped segments still use up their share.
      float ua = static_cast<float>(i) / (rb.points.size() - 1);
      float ub = static_cast<float>(i + 1) / (rb.points.size() - 1);
      scratch_.push_back({a - side * wa, {ua, 0}, ca});
      scratch_.push_back({a + side * wa, {ua, 1}, ca});
      scratch_.push_back({b + side * wb, {ub, 1}, cb});
      scratch_.push_back({a - side * wa, {ua, 0}, ca});
      scratch_.push_back({b + side * wb, {ub, 1}, cb});
      scratch_.push_back({b - side * wb, {ub, 0}, cb});
    }
    // Additive is kept; any other mode, or no material, is drawn as transparent.
    SetBlend(rb.material && rb.material->renderMode == RenderMode::Additive
                 ? RenderMode::Additive
                 : RenderMode::Transparent);
    sprites_.Draw(scratch_, 0, scratch_.size(),
                  cache_.TextureFor(rb.material ? rb.material->mainTexture() : nullptr), false,
                  stats);
  }
  SetBlend(RenderMode::Transparent);
  for (const TextRun& run : frame_.textRuns()) {
    if (!visible(run.layer)) continue;
    // Text vertices come ready from the frame plan and are shared by all cameras, so each run is
    // just a range of them. The font texture is read as coverage.
    sprites_.Draw(frame_.textVerts(), run.first, run.count, cache_.FontTexture(run.keep), true,
                  stats);
  }
  SetBlend(RenderMode::Opaque);
}

// Call this before BindMaterial: it sets current_, which the helpers below write through. It also
// needs eye_ and shadow_ to be up to date.
void ViewPass::UseMeshProgram(Program& program, const RenderList& list, const glm::mat4& viewProj) {
  program.Use();
  current_ = &program;
  glUniformMatrix4fv(program.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  SetLights(list);
  SetShadowAndFog(list, eye_, shadow_);
  glUniform1i(program.Uniform("uTex"), 0);
}

void ViewPass::BindMaterial(const Material* m) {
  static const Material kDefault("Default");
  if (!m) m = &kDefault;
  Color c = m->color();
  Color e = m->GetColor(Material::kEmission);
  glUniform4f(current_->Uniform("uColor"), c.r, c.g, c.b,
              m->renderMode == RenderMode::Opaque ? 1.0f : c.a);
  glUniform3f(current_->Uniform("uEmission"), e.r, e.g, e.b);
  glm::vec2 s = m->mainTextureScale(), o = m->mainTextureOffset();
  glUniform4f(current_->Uniform("uTexST"), s.x, s.y, o.x, o.y);
  glUniform1i(current_->Uniform("uLit"), m->shading == Shading::Lit ? 1 : 0);
  // Unit 1 holds the shadow map, so the material's texture goes explicitly to unit 0.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, cache_.TextureFor(m->mainTexture()));
}

void ViewPass::DrawSky(const RenderList& list, const glm::mat4& viewProj, RenderStats& stats) {
  // Without the program the camera's background colour, already cleared, stays visible.
  if (!EnsureSkyProgram(programs_)) return;
  const RenderEnvironment& env = list.environment;
  glDisable(GL_DEPTH_TEST);
  // The sky is drawn first and leaves no depth, so every mesh in range lands in front of it.
  glDepthMask(GL_FALSE);
  SetBlend(RenderMode::Opaque);
  programs_.sky.Use();
  glm::mat4 inv = glm::inverse(viewProj);
  glUniformMatrix4fv(programs_.sky.Uniform("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3f(programs_.sky.Uniform("uZenith"), env.skyZenith.r, env.skyZenith.g, env.skyZenith.b);
  glUniform3f(programs_.sky.Uniform("uHorizon"), env.skyHorizon.r, env.skyHorizon.g,
              env.skyHorizon.b);
  glUniform3f(programs_.sky.Uniform("uGround"), env.skyGround.r, env.skyGround.g, env.skyGround.b);
  glBindVertexArray(skyVao_.get());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  // Depth writes come back here, while the depth test is left for Draw to switch on.
  glDepthMask(GL_TRUE);
}

void ViewPass::SetShadowAndFog(const RenderList& list, const glm::vec3& eyePos,
                               const ShadowPass* shadow) {
  Program& p = *current_;
  const RenderEnvironment& env = list.environment;
  // Set even without shadows: uTex and uShadowMap are samplers of different types, and GL rejects
  // a draw where such samplers share a unit.
  glUniform1i(p.Uniform("uShadowMap"), 1);
  glUniform1i(p.Uniform("uShadow"), shadow ? 1 : 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadow ? shadow->texture() : 0);
  glActiveTexture(GL_TEXTURE0);
  // Without a map these two keep their old values, which the shader does not read when uShadow is
  // 0.
  if (shadow) {
    glUniformMatrix4fv(p.Uniform("uLightViewProj"), 1, GL_FALSE,
                       glm::value_ptr(shadow->viewProj()));
    glUniform1f(p.Uniform("uShadowTexel"), shadow->texel());
  }
  glUniform1i(p.Uniform("uFog"), env.fog ? 1 : 0);
  glUniform3f(p.Uniform("uFogColor"), env.fogColor.r, env.fogColor.g, env.fogColor.b);
  glUniform2f(p.Uniform("uFogRange"), env.fogStart, env.fogEnd);
  glUniform3f(p.Uniform("uEye"), eyePos.x, eyePos.y, eyePos.z);
}

void ViewPass::SetLights(const RenderList& list) {
  // The key light: the first directional light; the default one only when the scene has no
  // light at all (a scene of point lights only gets no key light).
  glm::vec3 dir = kLightDir;
  glm::vec3 key = list.lights.empty() ? glm::vec3(kDefaultKey) : glm::vec3(0.0f);
  glm::vec3 pos[kMaxPointLights], col[kMaxPointLights];
  float range[kMaxPointLights];
  int points = 0;
  bool haveKey = false;
  for (const LightItem& l : list.lights) {
    glm::vec3 c(l.color.r, l.color.g, l.color.b);
    if (l.kind == LightKind::Directional) {
      // Later directional lights are ignored, so they add no light at all.
      if (haveKey) continue;
      haveKey = true;
      float len = glm::length(l.direction);
      // A light with no usable direction still lights the scene from the default one, but
      // ShadowLightDirection gives it no shadow map.
      dir = len > 1e-6f ? l.direction / len : kLightDir;
      key = c;
    } else if (points < kMaxPointLights) {
      // Point lights are taken in list order until the arrays are full; the rest are dropped,
      // however near they are.
      pos[points] = l.position;
      col[points] = c;
      range[points] = l.range;
      ++points;
    }
  }
  glUniform3f(current_->Uniform("uAmbient"), list.ambient.r, list.ambient.g, list.ambient.b);
  glUniform3f(current_->Uniform("uLightDir"), dir.x, dir.y, dir.z);
  glUniform3f(current_->Uniform("uLightColor"), key.x, key.y, key.z);
  glUniform1i(current_->Uniform("uPointCount"), points);
  // Just the filled entries are sent. With no point lights the arrays hold nothing set, and
  // uPointCount = 0 keeps the shader from reading its own.
  if (points > 0) {
    glUniform3fv(current_->Uniform("uPointPos"), points, glm::value_ptr(pos[0]));
    glUniform3fv(current_->Uniform("uPointColor"), points, glm::value_ptr(col[0]));
    glUniform1fv(current_->Uniform("uPointRange"), points, range);
  }
}

}  // namespace cr::gl
