#pragma once
// The desktop window of a windowed run: it pumps window events into the engine's input,
// turns the head with the mouse, draws the scene at step 8 of every frame (through an
// engine system it adds) and presents. Closing the window ends the run.
//
// Head: dragging with the secondary (right) mouse button, or moving the mouse while the
// pointer is captured (F10 switches capture on and off), turns the head; its orientation
// goes to the headset as the true head rotation, and once the head has been turned the main
// camera follows the headset's head rotation every frame, as a tracked headset would move it.
// The first turn starts from the way the main camera faces then (a scene's authored view),
// so a small drag moves the view by a little.
//
// Screenshots: a plan of frames whose picture is written to PNG files right after drawing.
//
// Once the first frame is presented it logs "First frame shown after N ms", counted from the
// program's start.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/app_hooks.h"
#include "platform/render/gl_window.h"
#include "platform/render/mouse_look.h"

namespace cr {

struct ScreenshotPlan {
  std::string file;     // empty: no screenshots
  int64_t atFrame = 1;  // the first frame to write (frames count from 1)
  int64_t every = 0;    // 0: only atFrame; N: also every N frames after it
  // The file for a frame: `file` itself for a single shot; for a series the frame number
  // goes before the extension ("shot.png" -> "shot_000120.png").
  std::string FileFor(int64_t frame) const;
  bool Wants(int64_t frame) const;
};

struct WindowHostOptions {
  WindowOptions window;
  ScreenshotPlan screenshots;
  float mouseDegreesPerPixel = 0.2f;
};

class WindowHost : public FrameHost {
 public:
  // Opens the window and its renderer and adds the drawing system to the engine; throws
  // std::runtime_error with the reason when there is no display or no usable OpenGL.
  WindowHost(Engine& engine, const WindowHostOptions& options);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  bool BeginFrame(Engine& engine) override;
  void EndFrame(Engine& engine) override;

  // What the last frame drew (draw calls, batches), for benchmarks and tests.
  struct Stats {
    int drawCalls = 0;
    int batches = 0;
    int screenshots = 0;  // files written so far
  };
  Stats stats() const;

  struct State;

 private:
  void TurnHead(Engine& engine, float dx, float dy);

  std::shared_ptr<State> state_;
  MouseLook look_;
  std::chrono::steady_clock::time_point nextFrame_{};
  bool firstFrameShown_ = false;
};

}  // namespace cr
