// libmiddleware.so: the marker callback registration. Nothing in the simulator produces
// markers by itself; velkorasim_EmitMarker hands a block to the registered callback at once.

#include <mutex>
#include <vector>

#include "sim/engine/exports.h"

using velkora::native::MarkerCallback;

namespace {
std::mutex g_mutex;
MarkerCallback g_callback = nullptr;
}  // namespace

extern "C" {

void velkora_OnMarkerUpdate(MarkerCallback callback) {
  std::lock_guard lock(g_mutex);
  g_callback = callback;
}

void velkorasim_EmitMarker(const float* values, int32_t length) {
  MarkerCallback callback;
  {
    std::lock_guard lock(g_mutex);
    callback = g_callback;
  }
  if (!callback || length < 0 || (length > 0 && !values)) return;
  std::vector<float> copy(values, values + length);  // the callback may keep or change it
  callback(copy.data(), length);
}

}  // extern "C"
