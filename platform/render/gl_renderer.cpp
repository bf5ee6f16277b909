/*
 * Draws a whole frame by running the parts of the forward pass in a fixed order: clear, upload
 * meshes, plan the batches, draw the shadow map, then for one or two eyes the cameras and the
 * overlays. The parts share one set of programs, one GPU cache and one sprite stream, held by
 * reference inside Impl. The shadow map and the frame plan are made once and read by both eyes.
 * Finished frames can be read back from the back buffer as a top-down picture.
 */
#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "platform/render/gl_frame_batches.h"
#include "platform/render/gl_gpu_cache.h"
#include "platform/render/gl_overlay_pass.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/gl_shadow_pass.h"
#include "platform/render/gl_sprites.h"
#include "platform/render/gl_view_pass.h"

namespace cr {
namespace {

// The direction of the key light (the first directional one) when it casts shadows this
// frame (unit length), else none.
std::optional<glm::vec3> ShadowLightDirection(const RenderList& list) {
  if (!list.environment.shadows) return std::nullopt;
  for (const LightItem& l : list.lights) {
    if (l.kind != LightKind::Directional) continue;
    const float len = glm::length(l.direction);
    // The first directional light settles the matter: if it casts no shadow or has almost no
    // length, later ones are not tried. ViewPass::SetLights takes the same first light as its key,
    // so the map and the shading agree.
    if (!l.shadows || len < 1e-6f) return std::nullopt;
    return l.direction / len;
  }
  return std::nullopt;
}

}  // namespace

// The parts of the forward pass. Their GL objects are made in this order: the white
// texture, the instance buffer, the sprite vertex array and buffer.
struct GlRenderer::Impl {
  explicit Impl(gl::RendererPrograms built)
      : programs(std::move(built)),
        sprites(programs.sprite),
        shadows(programs.depth, cache),
        views(programs, cache, frame, sprites),
        overlays(programs.sprite, cache, sprites) {}

  // Declared ahead of the passes because members are built in declaration order and the passes
  // keep references to the programs, cache, frame plan and sprites.
  gl::RendererPrograms programs;
  gl::GpuCache cache;
  gl::FrameBatches frame;
  gl::SpriteStream sprites;
  gl::ShadowPass shadows;
  gl::ViewPass views;
  gl::OverlayPass overlays;
  int frames = 0;
};

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::Create(std::string* error) {
  gl::RendererPrograms programs;
  if (!gl::BuildRendererPrograms(programs, error)) return nullptr;
  // The constructor is private, so make_unique cannot call it. Impl is made after the programs
  // have built, so a failure leaves no half-made renderer.
  return std::unique_ptr<GlRenderer>(new GlRenderer(std::make_unique<Impl>(std::move(programs))));
}

void GlRenderer::Render(const RenderList& list, int width, int height) {
  Render(list, width, height, glm::ivec4(0, 0, width, height));
}

void GlRenderer::Render(const RenderList& list, int windowWidth, int windowHeight,
                        glm::ivec4 target) {
  Impl& d = *impl_;
  stats_ = {};
  // GPU copies whose source is gone are freed now and then.
  if (++d.frames % 120 == 0) d.cache.Evict();
  const int ox = target.x, oy = target.y;
  // At least one pixel each way, so a minimised or empty window still gives a valid viewport.
  const int width = std::max(target.z, 1);
  const int height = std::max(target.w, 1);
  if (ox != 0 || oy != 0 || width != windowWidth || height != windowHeight) {
    // The bars around the game's part of the window.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, std::max(windowWidth, 1), std::max(windowHeight, 1));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CW);  // front faces are clockwise in a left-handed scene
  glViewport(ox, oy, width, height);
  glScissor(ox, oy, width, height);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  // A depth clear has no effect while depth writes are masked off, so the mask is opened first.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Uploads come before both passes, since these just look meshes up in the cache and skip those
  // they do not find.
  for (const MeshItem& m : list.meshes) d.cache.Upload(m.mesh, d.frame.instanceBuffer());
  d.frame.Build(list);

  // The key light's shadow map, once for every eye.
  const gl::ShadowPass* shadow = nullptr;
  std::optional<glm::vec3> dir = ShadowLightDirection(list);
  // If the depth program cannot be built, shadow stays null and the views shade without a map.
  if (dir && gl::EnsureDepthProgram(d.programs)) {
    d.shadows.Draw(list, d.frame, *dir, stats_);
    shadow = &d.shadows;
    stats_.shadowMap = true;
  }

  std::vector<const CameraItem*> cams;
  for (const auto& c : list.cameras) cams.push_back(&c);
  // Lower depths are drawn first and higher ones over them; the stable sort keeps list order among
  // equals.
  std::stable_sort(cams.begin(), cams.end(),
                   [](const CameraItem* a, const CameraItem* b) { return a->depth < b->depth; });
  bool anyBoth = std::any_of(cams.begin(), cams.end(),
                             [](const CameraItem* c) { return c->eye == StereoEye::Both; });

  const int eyes = list.stereo ? 2 : 1;
  for (int e = 0; e < eyes; ++e) {
    // The right eye takes the odd pixel: a width of 1001 gives 500 on the left and 501 on the
    // right.
    glm::ivec4 eyeRect = !list.stereo ? glm::ivec4(ox, oy, width, height)
                         : e == 0     ? glm::ivec4(ox, oy, width / 2, height)
                                      : glm::ivec4(ox + width / 2, oy, width - width / 2, height);
    StereoEye eye = !list.stereo ? StereoEye::Both : e == 0 ? StereoEye::Left : StereoEye::Right;
    bool firstEyeCam = true;
    for (const CameraItem* c : cams) {
      if (list.stereo) {
        if (c->eye != StereoEye::Both && c->eye != eye) continue;
      } else if (c->eye != StereoEye::Both) {
        // A mono view shows eye cameras only when no camera serves both eyes, and then
        // only the first of them.
        if (anyBoth || !firstEyeCam) continue;
        firstEyeCam = false;
      }
      // Camera viewports are fractions of the eye's rectangle, measured from its bottom left.
      glm::vec4 vp(eyeRect.x + c->viewport.x * eyeRect.z, eyeRect.y + c->viewport.y * eyeRect.w,
                   c->viewport.z * eyeRect.z, c->viewport.w * eyeRect.w);
      if (vp.z < 1 || vp.w < 1) continue;
      // With a 1001 pixel wide eye, a viewport starting at 0.5 and 0.5 wide gives 500.5 for both:
      // the start floors to 500, the width rounds to 501, and the right edge is met.
      glm::ivec4 ivp(static_cast<int>(std::floor(vp.x)), static_cast<int>(std::floor(vp.y)),
                     static_cast<int>(std::lround(vp.z)), static_cast<int>(std::lround(vp.w)));
      glViewport(ivp.x, ivp.y, ivp.z, ivp.w);
      // The scissor keeps the clears below inside this camera's rectangle; the viewport alone does
      // not limit glClear.
      glScissor(ivp.x, ivp.y, ivp.z, ivp.w);
      glEnable(GL_SCISSOR_TEST);
      glDepthMask(GL_TRUE);
      if (c->clear) {
        glClearColor(c->background.r, c->background.g, c->background.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      } else {
        // A camera that does not clear draws over the earlier picture, but with fresh depth, so
        // nothing drawn before can hide its meshes.
        glClear(GL_DEPTH_BUFFER_BIT);
      }
      glm::vec3 eyePos = c->pose.position;
      if (list.stereo && c->eye == StereoEye::Both) {
        // The offsets are in the camera's own axes, so they turn with the head. A camera made for
        // one eye uses its position as it is.
        eyePos += c->pose.rotation * (e == 0 ? c->leftEyeOffset : c->rightEyeOffset);
      }
      d.views.Draw(list, *c, eyePos, glm::vec4(ivp), shadow, stats_);
    }
    // The last camera left its own viewport and scissor, so the eye's whole rectangle is put back
    // for the overlays.
    glViewport(eyeRect.x, eyeRect.y, eyeRect.z, eyeRect.w);
    glScissor(eyeRect.x, eyeRect.y, eyeRect.z, eyeRect.w);
    d.overlays.Draw(list, width, height, stats_);
  }
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}

// Reads the back buffer, so call it after Render and before the buffers are swapped, when its
// content is no longer defined.
RgbaImage GlRenderer::ReadPixels(int width, int height) const {
  RgbaImage img;
  img.width = width;
  img.height = height;
  img.pixels.resize(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
  // GL rows run bottom-up; pictures top-down.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from both ends towards the middle. With 5 rows, 0 and 4 then 1 and 3 change places,
  // and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = &img.pixels[y * row];
    uint8_t* b = &img.pixels[(height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  // Blending leaves arbitrary alpha in the framebuffer; the picture is made opaque.
  for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
  return img;
}

}  // namespace cr
