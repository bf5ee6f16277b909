#pragma once
// Puts the navigation system into every engine the program creates.

#include "platform/engine/app_hooks.h"

namespace cr::navigation {

void InstallAppHooks(cr::AppHooks& hooks);

}  // namespace cr::navigation
