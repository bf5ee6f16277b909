/*
 * Sets blend and depth-mask state for a render mode; it stays in force until the next call changes
 * it.
 */
#include "platform/render/gl_blend.h"

#include <epoxy/gl.h>

namespace cr::gl {

void SetBlend(RenderMode mode) {
  if (mode == RenderMode::Opaque) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, mode == RenderMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  }
}

}  // namespace cr::gl
