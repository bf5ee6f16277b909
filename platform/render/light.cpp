/*
 * Holds the process-wide ambient colour, environment and shadow switch behind one mutex; getters
 * hand out copies taken under the lock.
 */
#include "platform/render/light.h"

#include <mutex>

namespace cr {
namespace {
std::mutex g_mutex;
Color g_ambient{0.45f, 0.45f, 0.45f, 1.0f};
RenderEnvironment g_environment;
bool g_shadows = true;
}  // namespace

Color RenderSettings::ambientLight() {
  std::lock_guard lock(g_mutex);
  return g_ambient;
}

void RenderSettings::SetAmbientLight(const Color& color) {
  std::lock_guard lock(g_mutex);
  g_ambient = color;
}

RenderEnvironment RenderSettings::environment() {
  std::lock_guard lock(g_mutex);
  RenderEnvironment e = g_environment;
  // Only the returned copy is masked, so switching shadows back on brings back what the scene
  // asked for.
  e.shadows = e.shadows && g_shadows;
  return e;
}

void RenderSettings::SetEnvironment(const RenderEnvironment& environment) {
  std::lock_guard lock(g_mutex);
  g_environment = environment;
}

// Takes no lock itself: SetEnvironment does, and std::mutex is not recursive.
void RenderSettings::RestoreEnvironment() { SetEnvironment(RenderEnvironment{}); }

bool RenderSettings::shadowsEnabled() {
  std::lock_guard lock(g_mutex);
  return g_shadows;
}

void RenderSettings::SetShadowsEnabled(bool enabled) {
  std::lock_guard lock(g_mutex);
  g_shadows = enabled;
}

}  // namespace cr
