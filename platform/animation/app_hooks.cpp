/*
 * Appends a creation hook; Of adds the animation system when the engine has none.
 */
#include "platform/animation/app_hooks.h"

#include "platform/animation/animation.h"

namespace cr::animation {

void InstallAppHooks(cr::AppHooks& hooks) {
  hooks.engineCreated.push_back(
      [](Engine& engine, const AppOptions&) { AnimationSystem::Of(engine); });
}

}  // namespace cr::animation
