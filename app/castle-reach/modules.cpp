// The table of optional modules. The build defines CR_WITH_<MODULE> for every library that
// is built and offers its installer (app/castle-reach/CMakeLists.txt); a new module adds
// one entry here and one line to that list.
#include "app/castle-reach/modules.h"

#if CR_WITH_PHYSICS
#include "platform/physics/app_hooks.h"
#endif
#if CR_WITH_NAVIGATION
#include "platform/navigation/app_hooks.h"
#endif
#if CR_WITH_ANIMATION
#include "platform/animation/app_hooks.h"
#endif
#if CR_WITH_AUDIO
#include "platform/audio/app_hooks.h"
#endif
#if CR_WITH_RENDER
#include "platform/render/app_hooks.h"
#endif
#if CR_WITH_SCENES
#include "scenes/register.h"
#endif

namespace cr::app {

void InstallModules([[maybe_unused]] AppHooks& hooks) {
#if CR_WITH_PHYSICS
  cr::physics::InstallAppHooks(hooks);
#endif
#if CR_WITH_NAVIGATION
  cr::navigation::InstallAppHooks(hooks);
#endif
#if CR_WITH_ANIMATION
  cr::animation::InstallAppHooks(hooks);
#endif
#if CR_WITH_AUDIO
  cr::audio::InstallAppHooks(hooks);
#endif
#if CR_WITH_RENDER
  cr::render::InstallAppHooks(hooks);
#endif
#if CR_WITH_SCENES
  hooks.registerScenes.push_back(&scenes::RegisterAll);
  scenes::InstallAppHooks(hooks);
#endif
}

}  // namespace cr::app
