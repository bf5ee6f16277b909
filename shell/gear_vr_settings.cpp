#include "shell/gear_vr_settings.h"

#include "platform/headset/headset.h"

namespace cr {

void GearVRCpuGpuSettings::Start() {
  Headset& headset = Headset::Instance();
  headset.SetCpuLevel(cpuLevel);
  headset.SetGpuLevel(gpuLevel);
}

void GearVRFovOverride::Apply() {
  for (const Ref<CameraLink>& camera : {l, r, c}) {
    if (CameraLink* cam = camera.Get()) SetVerticalFov(*cam, newFov);
  }
}

}  // namespace cr
