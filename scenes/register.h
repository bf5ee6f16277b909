#pragma once
// The program's scenes, in the order of their indices, and the options and development
// drivers the scenes bring to the program.

namespace cr {
class SceneList;
struct AppHooks;
}  // namespace cr

namespace scenes {

// Adds every scene to the list, lowest index first (see scene_order.cpp).
void RegisterAll(cr::SceneList& list);

// Adds the scenes' command-line options (--auto-wave, --autoplay).
void InstallAppHooks(cr::AppHooks& hooks);

}  // namespace scenes
