#pragma once
// The frame-rate display: the mean rate over the last windowLength frames, shown rounded.

#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/render/ui.h"

namespace cr {

class FPSMeter : public Behaviour {
  CR_TYPE_NAME(FPSMeter)

 public:
  int windowLength = 5;
  std::vector<double> dt_msec;  // the last windowLength frame times, milliseconds
  int pointer = 0;              // the slot the next frame time goes to
  double prevTime = 0.0;        // seconds, the previous frame's time stamp
  float fps = 0.0f;
  Ref<UIText> fpsText;  // the text control showing the rate

  // The last computed frame rate.
  float Fps() const { return fps; }

  void Start() override;
  void Update() override;

  // Starts the window at time now (seconds), and takes the frame that ends at now.
  void Begin(double now);
  void Tick(double now);

 private:
  double Now() const;
};

}  // namespace cr
