#include "platform/render/gl_window.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/log.h"

// The system's graphics stack (X client libraries, D-Bus, the OpenGL driver) keeps a few
// allocations for the life of the process and never frees them. Under the leak checker of
// sanitized builds those are not ours to report; everything else still is.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CR_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(CR_LEAK_CHECKED)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libX11.so\n"
         "leak:libxcb\n"
         "leak:libGLX_mesa.so\n"
         "leak:libGLX.so\n"
         "leak:libGLdispatch.so\n"
         "leak:libglapi.so\n"
         "leak:_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libfontconfig.so\n";
}
#endif

namespace cr {
namespace {

// Keeps the loaded OpenGL driver modules in memory until the process ends. Closing the
// display would unload them, and a leak report at exit could then no longer name the
// driver's frames (nor the suppressions above match them).
void PinDriverModules() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        const char* n = info->dlpi_name;
        if (n && (std::strstr(n, "_dri.so") || std::strstr(n, "libgallium") ||
                  std::strstr(n, "libGLX_mesa") || std::strstr(n, "libLLVM") ||
                  std::strstr(n, "libglapi"))) {
          static_cast<std::vector<std::string>*>(data)->push_back(n);
        }
        return 0;
      },
      &names);
  // RTLD_NOLOAD only adds a reference to a module that is already there; the reference is
  // kept on purpose.
  for (const std::string& n : names)
    (void)dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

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
  PinDriverModules();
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
