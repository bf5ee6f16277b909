#pragma once
// Puts the physics system into every engine the program creates, so that its step runs
// even in scenes that add their colliders later.

#include "platform/engine/app_hooks.h"

namespace cr::physics {

void InstallAppHooks(cr::AppHooks& hooks);

}  // namespace cr::physics
