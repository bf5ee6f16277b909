/*
 * Start reads the tracking state and InitCallback turns it into the sensor flag and one of two
 * routines. Both end in LoadAfterWait, which differs only in the scene index it is given.
 */
#include "shell/load_next_scene_timed.h"

#include "platform/engine/engine.h"
#include "services/velkora_loader.h"
#include "shell/game_version.h"

namespace cr {

void LoadNextSceneTimed::Start() {
  if (Node* logo = otherLogo.Get()) logo->SetActive(false);
  Screen::SetSleepTimeout(kSleepNever);
  InitCallback(VelkoraLoader::initState());
}

void LoadNextSceneTimed::InitCallback(VelkoraInitState state) {
  if (state == INIT_OK) {
    GameVersion::usedSensaro = true;
    StartRoutine(GotoNextScene());
  } else {
    GameVersion::usedSensaro = false;
    StartRoutine(GotoCardBoardScene());
  }
}

Routine LoadNextSceneTimed::GotoNextScene() {
  co_await LoadAfterWait(SceneManager::activeSceneIndex() + 1);
}

Routine LoadNextSceneTimed::GotoCardBoardScene() {
  for (const Ref<Node>& node : cardboardDestroy) Destroy(node);
  co_await LoadAfterWait(cardBoardSceneId);
}

Routine LoadNextSceneTimed::LoadAfterWait(int sceneIndex) {
  std::shared_ptr<SceneLoad> load = SceneManager::LoadSceneAsync(sceneIndex);
  // Loading starts at once but the scene is held back, so with the default waitTime it cannot
  // appear before 3 seconds have passed.
  load->allowSceneActivation = false;
  co_await WaitForSeconds(waitTime);
  load->allowSceneActivation = true;
}

}  // namespace cr
