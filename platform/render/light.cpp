#include "platform/render/light.h"

#include <mutex>

namespace cr {
namespace {
std::mutex g_mutex;
Color g_ambient{0.45f, 0.45f, 0.45f, 1.0f};
}  // namespace

Color RenderSettings::ambientLight() {
  std::lock_guard lock(g_mutex);
  return g_ambient;
}

void RenderSettings::SetAmbientLight(const Color& color) {
  std::lock_guard lock(g_mutex);
  g_ambient = color;
}

}  // namespace cr
