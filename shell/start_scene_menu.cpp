/*
 * Loads scene 1 or scene 2 by index through the scene manager.
 */
#include "shell/start_scene_menu.h"

#include "platform/engine/engine.h"

namespace cr {

void StartSceneMenu::LoadScene1() { SceneManager::LoadScene(1); }

void StartSceneMenu::LoadScene2() { SceneManager::LoadScene(2); }

}  // namespace cr
