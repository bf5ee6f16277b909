/*
 * Appends an engine-created callback that calls PhysicsSystem::Of just to add the system, ignoring
 * the returned reference.
 */
#include "platform/physics/app_hooks.h"

#include "platform/physics/physics.h"

namespace cr::physics {

void InstallAppHooks(cr::AppHooks& hooks) {
  hooks.engineCreated.push_back(
      [](Engine& engine, const AppOptions&) { PhysicsSystem::Of(engine); });
}

}  // namespace cr::physics
