// The system's graphics stack (the X client libraries, D-Bus and the software OpenGL driver)
// keeps a few process-lifetime allocations that it never frees; leak reports of the window
// tests name only those libraries. They are kept out of the leak check here, and the driver
// modules are pinned in memory so that their frames can still be named at exit.

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/render/graphics_leaks.h"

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
         "leak:libSDL2\n"
         "leak:libfontconfig.so\n";
}

namespace cr::test {

void PinGraphicsDrivers() {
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
  for (const std::string& n : names) {
    // RTLD_NOLOAD only takes a reference to what is already there; the handle is kept on
    // purpose (the module stays until the process ends).
    (void)dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

}  // namespace cr::test
