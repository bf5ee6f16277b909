// The table of the program's modules; a new module adds one installer call here and its
// library to app/castle-reach/CMakeLists.txt.
#include "app/castle-reach/modules.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/android/android.h"
#include "platform/animation/app_hooks.h"
#include "platform/audio/app_hooks.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/system.h"
#include "platform/navigation/app_hooks.h"
#include "platform/physics/app_hooks.h"
#include "platform/render/app_hooks.h"
#include "scenes/register.h"
#include "tracking/native/native_velkora.h"
#include "tracking/runtime/velkora.h"
#include "tracking/stream/client/stream_skeleton_tracker.h"

namespace cr::app {
namespace {

// A headless run goes as fast as the processor allows, while the simulated sensor paces its
// frames by the wall clock: unless told otherwise, it follows the game's clock instead, each
// update covering one frame time. Returns the engine settings that say so, or nothing.
std::string SteppedSensorWhenHeadless(const AppOptions& options) {
  if (!options.headless || std::getenv("VELKORA_SIM_CONFIG") != nullptr ||
      std::getenv("VELKORA_SIM_CONFIG_TEXT") != nullptr) {
    return {};
  }
  Log("Headless: the simulated sensor follows the game's clock (30 frames per second)");
  return fmt::format("Simulator.Mode=stepped\nSimulator.StepTime={}", options.frameTime);
}

// In a recorded or replayed run the simulated sensor is stepped by the game's clock, window
// or not: every update covers the frame's unscaled time (within what the engine accepts),
// so its frames follow from the recorded frame times alone.
std::string SteppedSensorForRepeatableRun(const AppOptions& options) {
  Log("Recorded or replayed run: the simulated sensor follows the game's clock");
  return fmt::format("Simulator.Mode=stepped\nSimulator.StepTime={}", options.frameTime);
}

class SensorStepFollowsFrames : public EngineSystem {
 public:
  std::string_view Name() const override { return "SensorStepFollowsFrames"; }
  void FrameBegin(Engine& engine) override {
    const double seconds =
        std::clamp(engine.clock().unscaledDeltaTime, kShortestStep, kLongestStep);
    if (!velkora::Velkora::Impl() || !velkora::Velkora::IsNative()) return;
    try {
      velkora::Velkora::SetConfigValue("Simulator.StepTime", fmt::format("{:.17g}", seconds));
    } catch (const std::exception&) {
      // Not initialised yet (or released): the next frame tries again.
    }
  }

 private:
  static constexpr double kShortestStep = 0.001, kLongestStep = 1.0;  // the engine's range
};

// The tracking start-up's stand-in answers and the native tracking engine the scenes'
// tracking manager runs on.
void InstallTracking(AppHooks& hooks) {
  hooks.commandLine.push_back([](CLI::App& app) { android::AddCommandLineOptions(app); });
  hooks.engineCreated.push_back([](Engine& engine, const AppOptions& options) {
    // Stepped only for the tracking engine; a sensor box keeps its own pace.
    std::string config;
    if (options.tracking == TrackingSource::Engine) {
      config = options.repeatableTracking ? SteppedSensorForRepeatableRun(options)
                                          : SteppedSensorWhenHeadless(options);
      if (options.repeatableTracking) engine.AddSystem<SensorStepFollowsFrames>();
    }
    velkora::InstallNativeBinding(config);
    velkora::InstallStreamClient();
  });
}

}  // namespace

void InstallModules(AppHooks& hooks) {
  physics::InstallAppHooks(hooks);
  navigation::InstallAppHooks(hooks);
  animation::InstallAppHooks(hooks);
  audio::InstallAppHooks(hooks);
  render::InstallAppHooks(hooks);
  hooks.registerScenes.push_back(&scenes::RegisterAll);
  scenes::InstallAppHooks(hooks);
  InstallTracking(hooks);
}

}  // namespace cr::app
