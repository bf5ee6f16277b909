#pragma once
// What the GL renderer drew in its last frame.

namespace cr {

struct RenderStats {
  int drawCalls = 0;       // per frame, every eye counted
  int batches = 0;         // instanced opaque batches
  int instances = 0;       // mesh instances drawn
  int cameras = 0;         // camera views drawn (eyes counted)
  int shadowDraws = 0;     // draw calls into the shadow map (also counted in drawCalls)
  bool shadowMap = false;  // the frame drew a shadow map
};

}  // namespace cr
