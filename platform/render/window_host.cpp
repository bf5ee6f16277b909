#include "platform/render/window_host.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/program_clock.h"
#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/scene_view.h"
#include "platform/render/window_services.h"

namespace cr {

// Shared by the window and its drawing system: the engine may drop the system before or
// after the window goes, and the system draws only while the window lives.
struct WindowHost::State {
  std::unique_ptr<GlWindow> window;
  std::unique_ptr<GlRenderer> renderer;
  RenderList list;
  ScreenshotPlan screenshots;
  bool headTurned = false;
  bool reportedNoCamera = false;
  int screenshotsWritten = 0;
};

namespace {

// Draws the scene at step 8 and writes the planned screenshots.
class WindowRenderSystem : public EngineSystem {
 public:
  explicit WindowRenderSystem(std::shared_ptr<WindowHost::State> state)
      : state_(std::move(state)) {}
  std::string_view Name() const override { return "WindowRenderSystem"; }

  void FrameBegin(Engine& engine) override {
    // A turned head moves the main camera, as head tracking does on a headset.
    if (!state_->headTurned || Headset::Instance().CameraFollowsFusedHead()) return;
    if (Camera* cam = Camera::main(); cam && &cam->engine() == &engine) {
      cam->transform().SetLocalRotation(Headset::Instance().HeadRotation());
    }
  }

  void Render(Engine& engine) override {
    State& s = *state_;
    if (!s.window || !s.renderer) return;
    CollectRenderList(engine, s.list);
    // Said once each time the view goes empty, so a scene without a camera is not a
    // silent black window.
    const bool noCamera = s.list.cameras.empty();
    if (noCamera && !s.reportedNoCamera) {
      LogWarning("No enabled camera in the loaded scenes: the window shows only overlays");
    }
    s.reportedNoCamera = noCamera;
    const int w = s.window->width(), h = s.window->height();
    const PixelRect game = GameViewport(w, h, Screen::orientation());
    s.renderer->Render(s.list, w, h, {game.x, game.y, game.width, game.height});
    const int64_t frame = engine.clock().frameCount;
    if (s.screenshots.Wants(frame)) {
      const std::string file = s.screenshots.FileFor(frame);
      if (WritePng(file, s.renderer->ReadPixels(w, h))) {
        ++s.screenshotsWritten;
        Log("Screenshot of frame {} written to {}", frame, file);
      }
    }
  }

 private:
  using State = WindowHost::State;
  std::shared_ptr<State> state_;
};

std::optional<Key> MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_AC_BACK:
      return Key::Escape;  // a phone's Back key
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
      return Key::Return;
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LCTRL:
      return Key::LeftControl;
    case SDLK_RCTRL:
      return Key::RightControl;
    case SDLK_LALT:
      return Key::LeftAlt;
    case SDLK_RALT:
      return Key::RightAlt;
    case SDLK_UP:
      return Key::UpArrow;
    case SDLK_DOWN:
      return Key::DownArrow;
    case SDLK_LEFT:
      return Key::LeftArrow;
    case SDLK_RIGHT:
      return Key::RightArrow;
    default:
      return std::nullopt;
  }
}

int MapButton(uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

std::string ScreenshotPlan::FileFor(int64_t frame) const {
  if (every <= 0) return file;
  std::filesystem::path p(file);
  char number[32];
  std::snprintf(number, sizeof number, "_%06lld", static_cast<long long>(frame));
  std::filesystem::path named =
      p.parent_path() / (p.stem().string() + number + p.extension().string());
  return named.string();
}

bool ScreenshotPlan::Wants(int64_t frame) const {
  if (file.empty() || frame < atFrame) return false;
  if (frame == atFrame) return true;
  return every > 0 && (frame - atFrame) % every == 0;
}

WindowHost::WindowHost(Engine& engine, const WindowHostOptions& options)
    : state_(std::make_shared<State>()), look_(options.mouseDegreesPerPixel) {
  std::string error;
  state_->window = GlWindow::Open(options.window, &error);
  if (!state_->window) throw std::runtime_error(error);
  state_->renderer = GlRenderer::Create(&error);
  if (!state_->renderer) {
    state_->window.reset();
    throw std::runtime_error(error);
  }
  state_->screenshots = options.screenshots;
  Log("Window {} x {} ({})", state_->window->width(), state_->window->height(),
      state_->window->glRenderer());
  engine.application().screenWidth = state_->window->width();
  engine.application().screenHeight = state_->window->height();
  engine.AddSystem<WindowRenderSystem>(state_);
  engine.SetRendering(true);
  InstallBrowser(engine);
}

WindowHost::~WindowHost() {
  // GL objects go while the context is still current, then the window and its context.
  state_->renderer.reset();
  state_->window.reset();
}

WindowHost::Stats WindowHost::stats() const {
  Stats s;
  if (state_->renderer) {
    s.drawCalls = state_->renderer->stats().drawCalls;
    s.batches = state_->renderer->stats().batches;
  }
  s.screenshots = state_->screenshotsWritten;
  return s;
}

void WindowHost::TurnHead(Engine& engine, float dx, float dy) {
  Headset& headset = Headset::Instance();
  if (!look_.started()) {
    // The true head rotation under which the headset reports the camera's present
    // orientation (the headset takes the recenter yaw off); without a camera, the head's.
    // A camera that follows a fused head estimate shows the head through the room's base
    // rotation; the true head is where the look goes on from.
    Quat head = headset.TrueHeadRotation();
    Camera* cam = headset.CameraFollowsFusedHead() ? nullptr : Camera::main();
    if (cam && &cam->engine() == &engine) {
      head = AngleAxis(headset.RecenterYawDegrees(), kUp) * cam->transform().localRotation();
    }
    look_.StartFrom(head);
  }
  headset.SetTrueHeadRotation(look_.Turn(dx, dy));
  state_->headTurned = true;
}

bool WindowHost::BeginFrame(Engine& engine) {
  GlWindow& window = *state_->window;
  InputState& input = engine.input();
  int winW = 1, winH = 1;
  SDL_GetWindowSize(window.sdl(), &winW, &winH);
  const float sx = static_cast<float>(window.width()) / static_cast<float>(std::max(winW, 1));
  const float sy = static_cast<float>(window.height()) / static_cast<float>(std::max(winH, 1));
  // Pointer positions are in the game's part of the window (the portrait strip).
  const PixelRect game = UpdateGameViewport(engine, window.width(), window.height());
  const float px = static_cast<float>(game.x), py = static_cast<float>(game.y);
  ApplyScreenSleep(engine);
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat) break;
        const bool down = e.type == SDL_KEYDOWN;
        if (down && e.key.keysym.sym == SDLK_F10) {
          window.SetPointerCaptured(!window.pointerCaptured());
        }
        if (auto key = MapKey(e.key.keysym.sym)) input.QueueKey(*key, down);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (int b = MapButton(e.button.button); b >= 0) {
          input.QueuePointer({e.button.x * sx - px, window.height() - e.button.y * sy - py});
          input.QueueButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
      case SDL_MOUSEMOTION: {
        const float dx = static_cast<float>(e.motion.xrel), dy = static_cast<float>(e.motion.yrel);
        if (!window.pointerCaptured()) {
          input.QueuePointer({e.motion.x * sx - px, window.height() - e.motion.y * sy - py});
        }
        input.QueuePointerDelta({dx, -dy});
        if (window.pointerCaptured() || (e.motion.state & SDL_BUTTON_RMASK)) {
          TurnHead(engine, dx, dy);
        }
        break;
      }
      default:
        break;
    }
  }
  UpdateGameViewport(engine, window.width(), window.height());
  return open;
}

void WindowHost::EndFrame(Engine& engine) {
  state_->window->Swap();
  if (!firstFrameShown_) {
    firstFrameShown_ = true;
    Log("First frame shown after {} ms", MillisecondsSinceProgramStart());
  }
  // Pace to the game's target frame rate when it asks for one.
  const int fps = engine.application().targetFrameRate;
  if (fps > 0) {
    const auto now = std::chrono::steady_clock::now();
    nextFrame_ = std::max(nextFrame_ + std::chrono::nanoseconds(1'000'000'000LL / fps), now);
    std::this_thread::sleep_until(nextFrame_);
  }
}

}  // namespace cr
