#pragma once
// Game time of the frame loop. Each frame the loop takes the frame time (real time in a
// window, a fixed step in headless runs), clamps it to maximumDeltaTime (1/3 s) and
// multiplies it by timeScale; the unscaled value is kept beside it. Physics steps run at
// fixedDeltaTime (0.02 s) as scaled time accumulates. Inside FixedUpdate (and the physics
// step) deltaTime reads as fixedDeltaTime.

#include <cstdint>

namespace cr {

struct Clock {
  double time = 0;               // scaled seconds since start (sum of deltaTime)
  double unscaledTime = 0;       // unscaled seconds since start
  double deltaTime = 0;          // this frame, clamped and scaled
  double unscaledDeltaTime = 0;  // this frame, clamped, not scaled
  double fixedDeltaTime = 0.02;
  double fixedTime = 0;  // scaled time of the last physics step
  double timeScale = 1;
  double maximumDeltaTime = 1.0 / 3.0;
  int64_t frameCount = 0;    // frames begun (the first frame is 1)
  bool inFixedStep = false;  // true while FixedUpdate and the physics step run
};

// Static-style access to the current engine's clock (see Engine::Current()).
namespace Time {
float deltaTime();  // fixedDeltaTime inside FixedUpdate
float unscaledDeltaTime();
float fixedDeltaTime();
float time();  // scaled seconds since start
float unscaledTime();
float timeSinceLevelLoad();    // scaled seconds since the active scene was loaded
float realtimeSinceStartup();  // wall seconds since the engine was created
float timeScale();
void SetTimeScale(float scale);  // negative values are treated as 0
int64_t frameCount();
}  // namespace Time

}  // namespace cr
