// libmiddleware.so: the marker callback registration. Nothing in the simulator produces
// markers by itself; velkorasim_EmitMarker hands a block to the registered callback at once.

#include <mutex>
#include <vector>

#include "sim/engine/velkora_api.h"

namespace {
std::mutex g_mutex;
velkora_MarkerCallback g_callback = nullptr;
}  // namespace

extern "C" {

void velkora_OnMarkerUpdate(velkora_MarkerCallback callback) {
  std::lock_guard lock(g_mutex);
  g_callback = callback;
}

void velkorasim_EmitMarker(const float* values, int32_t length) {
  velkora_MarkerCallback callback;
  {
    std::lock_guard lock(g_mutex);
    callback = g_callback;
  }
  if (!callback || length < 0 || (length > 0 && !values)) return;
  std::vector<float> copy(values, values + length);  // the callback may keep or change it
  callback(copy.data(), length);
}

}  // extern "C"
