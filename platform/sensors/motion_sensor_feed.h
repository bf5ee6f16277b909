#pragma once
// The phone's sensor services on a desktop machine: at the start of every frame, while the
// gyroscope or the compass is switched on, the motion sensors sample the head's true
// orientation (the headset's, turned by the mouse or a test) over the frame's unscaled time.
// Readings are therefore in place before any behaviour's FixedUpdate or Update reads them.
//
// The first time a sensor switches on after being off, the sample reads no rotation rate.
// Adding the feed gives the process's sensors a phone's noise and gyro bias
// (MotionSensors::UsePhoneCharacteristics), so what reads them does real work.

#include "platform/engine/engine.h"
#include "platform/engine/system.h"

namespace cr {

class MotionSensorFeed : public EngineSystem {
 public:
  std::string_view Name() const override { return "MotionSensorFeed"; }

  // The engine's feed, added on first use.
  static MotionSensorFeed& Of(Engine& engine);

  void FrameBegin(Engine& engine) override;
  // Samples now with dt 0, so that readings exist before the next frame begins.
  void SampleNow();

 private:
  void Sample(float dt);

  bool wasOn_ = false;
};

}  // namespace cr
