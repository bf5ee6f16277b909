#pragma once
// Puts the audio system into every engine the program creates; windowed runs open the
// sound device, headless runs stay silent.

#include "platform/engine/app_hooks.h"

namespace cr::audio {

void InstallAppHooks(cr::AppHooks& hooks);

}  // namespace cr::audio
