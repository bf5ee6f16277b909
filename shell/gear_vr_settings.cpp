/*
 * Start sends the performance levels once, while Apply rewrites the field of view each frame,
 * overriding changes made in between.
 */
#include "shell/gear_vr_settings.h"

#include "platform/headset/headset.h"

namespace cr {

void GearVRCpuGpuSettings::Start() {
  Headset& headset = Headset::Instance();
  headset.SetCpuLevel(cpuLevel);
  headset.SetGpuLevel(gpuLevel);
}

void GearVRFovOverride::Apply() {
  for (const Ref<Camera>& camera : {l, r, c}) {
    if (Camera* cam = camera.Get()) cam->fieldOfView = newFov;
  }
}

}  // namespace cr
