// The table of the program's modules; a new module adds one installer call here and its
// library to app/castle-reach/CMakeLists.txt.
#include "app/castle-reach/modules.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <string>

#include "platform/android/android.h"
#include "platform/animation/app_hooks.h"
#include "platform/audio/app_hooks.h"
#include "platform/core/log.h"
#include "platform/navigation/app_hooks.h"
#include "platform/physics/app_hooks.h"
#include "platform/render/app_hooks.h"
#include "scenes/register.h"
#include "tracking/native/native_velkora.h"
#include "tracking/stream/client/stream_skeleton_tracker.h"

namespace cr::app {
namespace {

// A headless run goes as fast as the processor allows, while the simulated sensor paces its
// frames by the wall clock: unless told otherwise, it makes one frame per update instead.
// Returns the engine settings that say so, or nothing.
std::string SteppedSensorWhenHeadless(const AppOptions& options) {
  if (!options.headless || std::getenv("VELKORA_SIM_CONFIG") != nullptr ||
      std::getenv("VELKORA_SIM_CONFIG_TEXT") != nullptr) {
    return {};
  }
  Log("Headless: the simulated sensor makes one frame per update (1/30 s of its time; "
      "--frame-time 0.0333 keeps it in step with the game)");
  return "Simulator.Mode=stepped";
}

// The tracking start-up's stand-in answers and the native tracking engine the scenes'
// tracking manager runs on.
void InstallTracking(AppHooks& hooks) {
  hooks.commandLine.push_back([](CLI::App& app) { android::AddCommandLineOptions(app); });
  hooks.engineCreated.push_back([](Engine&, const AppOptions& options) {
    velkora::InstallNativeBinding(SteppedSensorWhenHeadless(options));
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
