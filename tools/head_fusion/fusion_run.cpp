/*
 * Replays a scripted head motion through the orientation service and measures how far the fused
 * rotation strays from the truth. Each frame sets the true rotation on the shared Headset, runs
 * the engine once so that the sensors and IMURotation work on it, and then stores truth, fusion
 * and error. Summarise reduces such a run to RMS and worst values. The headset, the sensors and
 * Velkora are reached through process-wide state, so the set-up order and the clean-up at the end
 * matter.
 */
#include "tools/head_fusion/fusion_run.h"

#include <cmath>

#include "orientation/imu_rotation.h"
#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/sensors/motion_sensor_feed.h"
#include "platform/sensors/motion_sensors.h"
#include "sim/body/head_motion.h"
#include "tracking/runtime/testing/scripted_engine.h"
#include "tracking/runtime/velkora.h"

namespace cr::tools {
namespace {

// DeltaAngle from 0 brings each angle into -180..180, so 350 degrees reads as -10.
Vec3 Angles(Quat q) {
  const Vec3 e = EulerAngles(q);
  return {DeltaAngle(0, e.x), DeltaAngle(0, e.y), DeltaAngle(0, e.z)};
}

}  // namespace

std::vector<FusionSample> RunHeadFusion(const FusionSettings& settings) {
  const sim::HeadMotion motion(settings.seconds, settings.seed);
  velkora::testing::ScriptedEngine scripted;  // the configuration the service reads
  velkora::Velkora::Init("", velkora::Velkora::RELEASE);
  Headset& headset = Headset::Instance();
  // The head already has its starting pose before the engine exists; the loop therefore begins at
  // frame 1.
  headset.SetTrueHeadRotation(Euler(motion.Angles(0)));

  std::vector<FusionSample> run;
  {
    // The inner scope destroys the engine, and the service with it, before Velkora is reset below.
    Engine engine;
    MotionSensorFeed::Of(engine);                      // the phone's noise and bias
    MotionSensors::Instance().SetSeed(settings.seed);  // the same noise for the same seed
    auto& imu = engine.CreateNode("IMURotation").AddComponent<IMURotation>();
    const auto frames = static_cast<long>(settings.seconds / settings.frameTime);
    run.reserve(static_cast<size_t>(frames));
    for (long i = 1; i <= frames; ++i) {
      // Multiplying the frame number keeps rounding errors from adding up over a long run.
      const double t = static_cast<double>(i) * settings.frameTime;
      const Quat truth = Euler(motion.Angles(t));
      headset.SetTrueHeadRotation(truth);
      engine.RunFrame(settings.frameTime);
      FusionSample s;
      s.time = t;
      s.truth = Angles(truth);
      s.fused = Angles(imu.rotation);
      const Vec3 d = s.fused - s.truth;
      // The difference is wrapped again: fused 179 against true -179 gives 358, which is really
      // -2.
      s.error = {DeltaAngle(0, d.x), DeltaAngle(0, d.y), DeltaAngle(0, d.z)};
      run.push_back(s);
    }
  }
  velkora::Velkora::Reset();
  headset.SetTrueHeadRotation(kIdentity);
  return run;
}

FusionSummary Summarise(const std::vector<FusionSample>& run, double settleSeconds) {
  FusionSummary out;
  Vec3 squares(0);
  for (const FusionSample& s : run) {
    if (s.time < settleSeconds) continue;
    const Vec3 e = glm::abs(s.error);
    squares += e * e;
    out.worst = glm::max(out.worst, e);
    ++out.samples;
  }
  // With no sample after the settling time the division is skipped and both results stay 0.
  if (out.samples > 0) out.rms = glm::sqrt(squares / static_cast<float>(out.samples));
  return out;
}

}  // namespace cr::tools
