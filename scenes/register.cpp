#include "scenes/register.h"

#include <CLI/CLI.hpp>

#include "platform/android/android.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/scene.h"
#include "platform/engine/world.h"
#include "scenes/dev_driver.h"
#include "scenes/scene_order.h"
#include "tracking/native/native_velkora.h"
#include "tracking/stream/client/stream_skeleton_tracker.h"

namespace scenes {

void RegisterAll(cr::SceneList& list) {
  for (const SceneDefinition& scene : SceneOrder()) list.Add(scene.name, scene.build);
}

void InstallAppHooks(cr::AppHooks& hooks) {
  hooks.commandLine.push_back([](CLI::App& app) {
    app.add_flag("--auto-wave", CurrentDevOptions().autoWave,
                 "with --dev: push the wave button whenever the game waits for it");
  });
  // The tracking start-up's stand-in answers and the native tracking engine the scenes'
  // tracking manager runs on.
  hooks.commandLine.push_back([](CLI::App& app) { cr::android::AddCommandLineOptions(app); });
  hooks.engineCreated.push_back([](cr::Engine&, const cr::AppOptions& options) {
    CurrentDevOptions().dev = options.dev;
    velkora::InstallNativeBinding();
    velkora::InstallStreamClient();
  });
}

}  // namespace scenes
