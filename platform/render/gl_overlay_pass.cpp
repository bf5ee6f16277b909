/*
 * Draws overlay images and texts in one ordered pass with as few draw calls as that order allows.
 * Draw sorts lightweight entries, turns each into triangles in scratch_, and flushes them through
 * the sprite stream whenever the texture or the coverage flag changes. Textures come from the
 * shared cache, which uploads them when needed. The scratch vector is a member so that its memory
 * is reused between calls.
 */
#include "platform/render/gl_overlay_pass.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <tuple>

#include "platform/render/gl_blend.h"

namespace cr::gl {

OverlayPass::OverlayPass(Program& spriteProgram, GpuCache& cache, SpriteStream& sprites)
    : program_(spriteProgram), cache_(cache), sprites_(sprites) {}

void OverlayPass::Draw(const RenderList& list, int width, int height, RenderStats& stats) {
  if (list.overlays.empty() && list.overlayTexts.empty()) return;
  glDisable(GL_DEPTH_TEST);
  SetBlend(RenderMode::Transparent);
  program_.Use();
  glm::mat4 ortho = glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height));
  glUniformMatrix4fv(program_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(ortho));
  glUniform1i(program_.Uniform("uTex"), 0);

  // Images and texts in their order; images before texts of the same order.
  struct Entry {
    int order;
    // 0 is an image and 1 a text, so comparing kinds puts images first within an order.
    int kind;
    size_t index;
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < list.overlays.size(); ++i)
    entries.push_back({list.overlays[i].order, 0, i});
  for (size_t i = 0; i < list.overlayTexts.size(); ++i)
    entries.push_back({list.overlayTexts[i].order, 1, i});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.order, a.kind) < std::tie(b.order, b.kind);
  });

  GLuint currentTex = 0;
  bool currentCoverage = false;
  auto flush = [&] {
    sprites_.Draw(scratch_, 0, scratch_.size(), currentTex, currentCoverage, stats);
    scratch_.clear();
  };
  scratch_.clear();
  for (const Entry& e : entries) {
    GLuint tex;
    bool coverage;
    if (e.kind == 0) {
      tex = cache_.TextureFor(list.overlays[e.index].texture);
      coverage = false;
    } else {
      // Without a font the cache would answer with the white texture, so the text is skipped.
      if (!list.overlayTexts[e.index].font) continue;
      tex = cache_.FontTexture(list.overlayTexts[e.index].font);
      coverage = true;
    }
    // Must run before the two assignments below, because flush draws the collected vertices with
    // the current texture and flag.
    if (!scratch_.empty() && (tex != currentTex || coverage != currentCoverage)) flush();
    currentTex = tex;
    currentCoverage = coverage;
    if (e.kind == 0) {
      const OverlayItem& o = list.overlays[e.index];
      float fill = std::clamp(o.fillAmount, 0.0f, 1.0f);
      if (fill <= 0.0f || o.rect.z <= 0 || o.rect.w <= 0) continue;
      glm::vec4 c = o.color.vec();
      // Maps fractions of the rectangle to a position and its matching texture coordinate, so a
      // partial fill crops the image instead of squeezing it.
      auto at = [&](float fx, float fy) {
        return SpriteVertex{{o.rect.x + fx * o.rect.z, o.rect.y + fy * o.rect.w, 0},
                            {o.uvRect.x + fx * o.uvRect.z, o.uvRect.y + fy * o.uvRect.w},
                            c};
      };
      if (o.fillMethod == FillMethod::Radial360 && fill < 1.0f) {
        // A fan from the centre, clockwise from the top, over fill x 360 degrees.
        const int steps = std::max(2, static_cast<int>(std::ceil(fill * 48)));
        for (int s = 0; s < steps; ++s) {
          float a0 = fill * glm::two_pi<float>() * s / steps;
          float a1 = fill * glm::two_pi<float>() * (s + 1) / steps;
          scratch_.push_back(at(0.5f, 0.5f));
          // Sine drives x and cosine y, so angle 0 points up and grows clockwise. The rim is the
          // ellipse inside the rectangle; a full fill takes the other branch and covers the
          // corners too.
          scratch_.push_back(at(0.5f + 0.5f * std::sin(a0), 0.5f + 0.5f * std::cos(a0)));
          scratch_.push_back(at(0.5f + 0.5f * std::sin(a1), 0.5f + 0.5f * std::cos(a1)));
        }
      } else {
        // With x 100, width 200 and a horizontal fill of 0.25, the right edge falls at 150.
        float fx = o.fillMethod == FillMethod::Horizontal ? fill : 1.0f;
        float fy = o.fillMethod == FillMethod::Vertical ? fill : 1.0f;
        SpriteVertex v0 = at(0, 0), v1 = at(fx, 0), v2 = at(fx, fy), v3 = at(0, fy);
        scratch_.insert(scratch_.end(), {v0, v3, v2, v0, v2, v1});
      }
    } else {
      const OverlayText& t = list.overlayTexts[e.index];
      glm::vec4 c = t.color.vec();
      for (const GlyphQuad& q : t.layout.quads) {
        // Layout units are line heights: a corner at 0.5 with line height 20 lies 10 pixels from
        // the text's position.
        glm::vec3 p[4] = {glm::vec3(t.position + q.min * t.lineHeight, 0),
                          glm::vec3(t.position + glm::vec2(q.max.x, q.min.y) * t.lineHeight, 0),
                          glm::vec3(t.position + q.max * t.lineHeight, 0),
                          glm::vec3(t.position + glm::vec2(q.min.x, q.max.y) * t.lineHeight, 0)};
        glm::vec2 uv[4] = {{q.uvMin.x, q.uvMax.y},
                           {q.uvMax.x, q.uvMax.y},
                           {q.uvMax.x, q.uvMin.y},
                           {q.uvMin.x, q.uvMin.y}};
        AppendQuad(scratch_, p, uv, c);
      }
    }
  }
  // The last group has no following entry to trigger its flush.
  if (!scratch_.empty()) flush();
  // Also turns depth writes back on; with them off, a later depth clear would have no effect.
  SetBlend(RenderMode::Opaque);
}

}  // namespace cr::gl
