#pragma once
// The desktop window: SDL2 video with an OpenGL 3.3 core context (functions through
// libepoxy). One object owns SDL's video subsystem, the window and the context, and
// releases them in reverse order.

#include <memory>
#include <string>

struct SDL_Window;

namespace cr {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  std::string title = "Castle Reach";
  bool hidden = false;  // for off-screen tests and benchmarks
  bool vsync = false;
};

class GlWindow {
 public:
  // Opens the window; nullptr with the reason in *error when there is no display or no
  // OpenGL 3.3 core context.
  static std::unique_ptr<GlWindow> Open(const WindowOptions& options, std::string* error);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  // The drawable size in pixels.
  int width() const;
  int height() const;
  void Swap();
  void SetTitle(const std::string& title);
  // Captured pointer: the cursor is hidden and only relative motion arrives.
  void SetPointerCaptured(bool captured);
  bool pointerCaptured() const { return captured_; }
  SDL_Window* sdl() const { return window_; }
  const std::string& glRenderer() const { return renderer_; }

 private:
  GlWindow() = default;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool videoInit_ = false;
  bool captured_ = false;
  std::string renderer_;
};

}  // namespace cr
