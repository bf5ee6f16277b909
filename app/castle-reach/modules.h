#pragma once
// The program's modules: physics, navigation, animation, audio, render, the scenes, and the
// tracking the scenes' tracking manager runs on. Each one installs its command-line
// options, engine systems, scenes or window into the hooks; tests that run a scene as the
// program does install the same table.

#include "platform/engine/app_hooks.h"

namespace cr::app {

void InstallModules(AppHooks& hooks);

}  // namespace cr::app
