/*
 * Hooks engine creation to fetch the audio system, then opens its device unless options.headless
 * is set.
 */
#include "platform/audio/app_hooks.h"

#include "platform/audio/audio.h"

namespace cr::audio {

void InstallAppHooks(cr::AppHooks& hooks) {
  hooks.engineCreated.push_back([](Engine& engine, const AppOptions& options) {
    AudioSystem& sound = AudioSystem::Of(engine);
    if (!options.headless) sound.OpenDevice();
  });
}

}  // namespace cr::audio
