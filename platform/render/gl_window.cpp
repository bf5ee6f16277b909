#include "platform/render/gl_window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "platform/core/log.h"

namespace cr {

std::unique_ptr<GlWindow> GlWindow::Open(const WindowOptions& options, std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<GlWindow> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  std::unique_ptr<GlWindow> w(new GlWindow());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return fail(std::string("no display: ") + SDL_GetError());
  w->videoInit_ = true;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!w->window_) return fail(std::string("cannot open a window: ") + SDL_GetError());
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
  if (epoxy_gl_version() < 33) return fail("OpenGL 3.3 is not available");
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  if (const GLubyte* r = glGetString(GL_RENDERER)) w->renderer_ = reinterpret_cast<const char*>(r);
  return w;
}

GlWindow::~GlWindow() {
  if (captured_) SDL_SetRelativeMouseMode(SDL_FALSE);
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }
}

int GlWindow::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int GlWindow::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

void GlWindow::Swap() { SDL_GL_SwapWindow(window_); }

void GlWindow::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void GlWindow::SetPointerCaptured(bool captured) {
  if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) == 0) captured_ = captured;
}

}  // namespace cr
