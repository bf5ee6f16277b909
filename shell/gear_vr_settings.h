#pragma once
// Headset settings of a scene: the CPU and GPU performance levels, and the cameras' vertical
// field of view.

#include "platform/engine/behaviour.h"
#include "platform/render/camera.h"

namespace cr {

class GearVRCpuGpuSettings : public Behaviour {
  CR_TYPE_NAME(GearVRCpuGpuSettings)

 public:
  int cpuLevel = 1;
  int gpuLevel = 1;

  void Start() override;
};

class GearVRFovOverride : public Behaviour {
  CR_TYPE_NAME(GearVRFovOverride)

 public:
  Ref<Camera> l;
  Ref<Camera> r;
  Ref<Camera> c;
  float newFov = 100.0f;  // degrees

  void Start() override { Apply(); }
  void Update() override { Apply(); }

 private:
  void Apply();
};

}  // namespace cr
