#pragma once
// The optional modules built into this program (physics, navigation, animation, audio,
// render, the scenes). Each one present installs its command-line options, engine systems,
// scenes or window into the hooks.

#include "platform/engine/app_hooks.h"

namespace cr::app {

void InstallModules(AppHooks& hooks);

}  // namespace cr::app
