#pragma once
// Puts the animation system into every engine the program creates.

#include "platform/engine/app_hooks.h"

namespace cr::animation {

void InstallAppHooks(cr::AppHooks& hooks);

}  // namespace cr::animation
