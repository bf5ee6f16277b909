#pragma once
// The render library's part of the program: the window of windowed runs and its options
//   --stereo                 side-by-side stereo for a phone viewer
//   --screenshot FILE        write a PNG of a frame (with --at-frame N, default 1)
//   --screenshot-every N     also every N frames after that (numbered files)
//   --window WxH             the window's size in pixels (default 1280x720)

namespace cr {
struct AppHooks;
}

namespace cr::render {
void InstallAppHooks(cr::AppHooks& hooks);
}  // namespace cr::render
