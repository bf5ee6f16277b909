/*
 * Registers an engineCreated hook that calls NavigationSystem::Of, which adds the system when the
 * engine lacks one.
 */
#include "platform/navigation/app_hooks.h"

#include "platform/navigation/navigation.h"

namespace cr::navigation {

void InstallAppHooks(cr::AppHooks& hooks) {
  hooks.engineCreated.push_back(
      [](Engine& engine, const AppOptions&) { NavigationSystem::Of(engine); });
}

}  // namespace cr::navigation
